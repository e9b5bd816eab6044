#pragma once
#include <string>

// Names derived from the running program's path (Windows separators).

// The folder: the path cut before its last "\" ("D:\dialer.exe" gives "D:"); empty
// without a "\".
std::string DirectoryOfPath(const std::string& path);

// The log file beside the program: everything from the last "." replaced by "_log.txt",
// or "_log.txt" appended when there is no ".".
std::string LogFileNameOf(const std::string& path);
