// Test stand-in for the dialer. On start it writes "<its own path>.started" holding its current
// folder; while a file "hold" lies beside it, it keeps running; then it writes "<path>.finished".
#include <windows.h>

#include <string>

namespace {

// Written under another name and renamed, so that a test polling for the marker never reads
// it before its text is there.
void WriteMarker(const std::wstring& path, const std::wstring& text)
{
    const std::wstring partial = path + L".partial";
    HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    const BOOL wrote =
        WriteFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
    if (wrote && written == text.size() * sizeof(wchar_t))
        MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
    else
        DeleteFileW(partial.c_str());
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return 2;
    wchar_t cwd[MAX_PATH];
    const DWORD cwdLength = GetCurrentDirectoryW(MAX_PATH, cwd);
    if (cwdLength == 0 || cwdLength >= MAX_PATH)
        return 2;

    const std::wstring path(self, length);
    WriteMarker(path + L".started", std::wstring(cwd, cwdLength));

    const std::wstring hold = path.substr(0, path.find_last_of(L'\\') + 1) + L"hold";
    for (int i = 0; i < 1200 && GetFileAttributesW(hold.c_str()) != INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(50);

    WriteMarker(path + L".finished", L"");
    return 0;
}
