#pragma once
#include <string>

// The About box's name of the program: the file name of its path cut before the first
// "Main.exe" (case as written), then " Dialer". A file without "Main.exe" in its name
// gives " Dialer" alone.
std::string AboutNameFromPath(const std::string& path);
