#pragma once

#include <string>

// The dialer's full path: the launcher's own folder, the launcher's file name up to its
// first ".", then "Main.exe". Starting it by full path keeps a program of the same name
// in the current folder from being started in its place.
std::wstring BuildMainExeName(const std::wstring& launcherPath);

// The running launcher's full path; empty when it cannot be read.
std::wstring LauncherPath();
