/*
 * Checks that the About name is the part of the file name before "Main.exe", followed by "
 * Dialer". Each case is a path with its expected text, run through one parameterised test.
 */
#include <gtest/gtest.h>

#include "AboutName.h"

namespace {

struct NameCase {
  const char* path;
  // The leading space stays even when nothing comes before it, as for "x.exe".
  const char* shown;
};

class AboutName : public testing::TestWithParam<NameCase> {};

TEST_P(AboutName, NamesTheProgramAfterItsFile) {
  EXPECT_EQ(AboutNameFromPath(GetParam().path), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, AboutName,
    testing::Values(NameCase{"C:\\Program Files\\quillora\\quilloraMain.exe", "quillora Dialer"},
                    NameCase{"C:\\x.exe", " Dialer"},
                    // The cut is case-sensitive.
                    NameCase{"C:\\q\\quilloramain.exe", " Dialer"},
                    NameCase{"C:\\q\\QUILLORAMAIN.EXE", " Dialer"},
                    // Only the file name counts, and the first "Main.exe" in it.
                    NameCase{"C:\\oldMain.exe\\newMain.exe", "new Dialer"},
                    NameCase{"C:\\aMain.exeMain.exe", "a Dialer"},
                    NameCase{"Main.exe", " Dialer"},
                    NameCase{"", " Dialer"}));

}  // namespace
