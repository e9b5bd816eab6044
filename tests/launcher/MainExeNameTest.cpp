/*
 * Checks by a table of paths that BuildMainExeName keeps the launcher's folder and derives the
 * dialer's file name from the launcher's.
 */
#include "MainExeName.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
    const wchar_t* launcher;
    const wchar_t* dialer;
};

class MainExeNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(MainExeNameTest, DialerLiesBesideLauncherNamedBeforeFirstDot)
{
    EXPECT_EQ(BuildMainExeName(GetParam().launcher), GetParam().dialer);
}

// The name is cut at the first dot after the last backslash, then "Main.exe" is added:
// "quillora.v2.exe" becomes "quilloraMain.exe". A name without a dot is kept whole.
INSTANTIATE_TEST_SUITE_P(
    Names, MainExeNameTest,
    testing::Values(
        NameCase{L"C:\\Program Files\\Corvane\\quillora.exe", L"C:\\Program Files\\Corvane\\quilloraMain.exe"},
        NameCase{L"C:\\apps\\quillora.v2.exe", L"C:\\apps\\quilloraMain.exe"},
        // Dots in folders do not cut the name.
        NameCase{L"C:\\my.apps\\v1.2\\quillora.exe", L"C:\\my.apps\\v1.2\\quilloraMain.exe"},
        NameCase{L"C:\\my.apps\\quillora", L"C:\\my.apps\\quilloraMain.exe"},
        NameCase{L"\\\\server\\share\\phone\\quillora.exe", L"\\\\server\\share\\phone\\quilloraMain.exe"}));

} // namespace
