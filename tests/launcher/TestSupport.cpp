/*
 * Gives the launcher tests their path mapping, temporary folders, file reads and polling. Folder
 * paths here end in a backslash, so names are appended to them directly. Cleaning up is best
 * effort: failed deletions are not reported.
 */
#include "TestSupport.h"

#include <vector>

std::wstring WindowsPath(const char* hostPath)
{
    // Under Wine, ask it to map the host path; otherwise assume the host root is drive Z:.
    using ToDos = wchar_t*(CDECL*)(const char*);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    // Wine's kernel32 exports this function and the one in Windows does not, so a null result
    // means there is nobody to ask.
    auto toDos = reinterpret_cast<ToDos>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_dos_file_name")));
    if (toDos) {
        if (wchar_t* dos = toDos(hostPath)) {
            std::wstring result(dos);
            // Wine allocates the text on the process heap and leaves freeing it to the caller,
            // hence the copy first.
            HeapFree(GetProcessHeap(), 0, dos);
            return result;
        }
    }
    std::wstring result = L"Z:";
    // "/home/a" becomes "Z:\home\a". Going through unsigned char keeps a byte such as 0xC3 from
    // turning into 0xFFC3.
    for (const char* p = hostPath; *p; ++p)
        result += *p == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(*p));
    return result;
}

namespace {

void RemoveTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            // Following these two entries would recurse without end or climb out of the folder.
            if (name == L"." || name == L"..")
                continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(folder + name + L"\\");
            else
                DeleteFileW((folder + name).c_str());
        } while (FindNextFileW(search, &found));
        // Closed before the removal below, since an open search keeps the folder in use.
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

} // namespace

TempFolder::TempFolder()
{
    static unsigned counter;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id separates test programs, the counter the folders within one.
    m_path = std::wstring(temp) + L"jackselect.test-" + std::to_wstring(GetCurrentProcessId()) +
             L"-" + std::to_wstring(++counter) + L"\\";
    CreateDirectoryW(m_path.c_str(), nullptr);
}

TempFolder::~TempFolder()
{
    RemoveTree(m_path);
}

std::wstring TempFolder::Sub(const std::wstring& name) const
{
    const std::wstring folder = m_path + name + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

bool FileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring ReadWideFile(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::wstring();
    std::vector<wchar_t> buffer(4096);
    DWORD read = 0;
    ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size() * sizeof(wchar_t)), &read, nullptr);
    CloseHandle(file);
    // ReadFile counts bytes: 20 bytes read make 10 characters.
    return std::wstring(buffer.data(), read / sizeof(wchar_t));
}

bool WaitUntil(const std::function<bool()>& done, int seconds)
{
    // Twenty polls a second, so 30 seconds make 600; time spent in done() comes on top.
    for (int i = 0; i < seconds * 20; ++i) {
        if (done())
            return true;
        Sleep(50);
    }
    // Catches a condition that came true during the last sleep, and is the only check when seconds
    // is 0.
    return done();
}
