#pragma once
#include <string>
#include <vector>

// Which sound device of a list (in device order) a stored default device name picks. Names
// are compared ignoring (ASCII) case.

// The device list's preselection: the last device of that name, else the first (0).
int PreselectDevice(const std::vector<std::string>& names, const std::string& defaultName);
// The device a recording plays on: the first device of that name, else device 0.
int FirstDeviceNamed(const std::vector<std::string>& names, const std::string& defaultName);
