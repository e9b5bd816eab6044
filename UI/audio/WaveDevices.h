#pragma once
#include <string>
#include <vector>

// The names of the system's wave devices in device order, each from its own capabilities.
std::vector<std::string> OutputDeviceNames();
std::vector<std::string> InputDeviceNames();
