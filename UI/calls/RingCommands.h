#pragma once
#include <string>

// The media-control commands that play the ring tone file, repeated until stopped.

// "open" with the file's path in quotes: a path with blanks (a profile folder, or a system
// that keeps no short names) would otherwise end the file name at its first blank.
std::string RingOpenCommand(const std::string& path, unsigned long window);

extern const char kRingPlayCommand[];  // the trailing blank belongs to the command
extern const char kRingStopCommand[];
extern const char kRingCloseCommand[];
