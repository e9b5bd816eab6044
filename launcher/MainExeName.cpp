/*
 * Works out the dialer's path from the path of the running launcher.
 */
#include "MainExeName.h"

#include <windows.h>

#include <vector>

namespace {
constexpr wchar_t kMainSuffix[] = L"Main.exe";
}

std::wstring BuildMainExeName(const std::wstring& launcherPath)
{
    const size_t slash = launcherPath.find_last_of(L"\\/");
    const size_t fileStart = slash == std::wstring::npos ? 0 : slash + 1;
    // The search starts after the last slash, so dots in folder names do not count:
    // C:\App.v2\jack.exe gives C:\App.v2\jackMain.exe.
    const size_t dot = launcherPath.find(L'.', fileStart);
    const size_t baseEnd = dot == std::wstring::npos ? launcherPath.size() : dot;
    return launcherPath.substr(0, baseEnd) + kMainSuffix;
}

std::wstring LauncherPath()
{
    // Paths may be longer than MAX_PATH; grow until the whole path fits.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return std::wstring();
        // A truncated path returns the full buffer size, so only a smaller length is complete.
        if (length < buffer.size())
            return std::wstring(buffer.data(), length);
        // Doubling from 260 ends at 33280; a path that does not fit there counts as unreadable.
        if (buffer.size() >= 32768)
            return std::wstring();
        buffer.resize(buffer.size() * 2);
    }
}
