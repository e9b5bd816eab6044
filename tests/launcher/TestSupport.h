#pragma once

#include <windows.h>

#include <functional>
#include <string>

// A build-tree path (as CMake knows it) in the form the Windows side can open.
std::wstring WindowsPath(const char* hostPath);

// A fresh folder under the temporary folder; removed with everything in it on destruction.
// Its name holds a dot so that dots in folders are exercised too.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder's path with a trailing "\".
    const std::wstring& Path() const { return m_path; }
    std::wstring Sub(const std::wstring& name) const;

private:
    std::wstring m_path;
};

bool FileExists(const std::wstring& path);
// The whole file as UTF-16 text; empty when it cannot be read.
std::wstring ReadWideFile(const std::wstring& path);
// Polls `done` until it holds or `seconds` have passed; returns its last result.
bool WaitUntil(const std::function<bool()>& done, int seconds);
