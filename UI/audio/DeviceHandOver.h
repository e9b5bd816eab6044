#pragma once
#include <cstddef>
#include <string>

// The text another program hands the main window by WM_COPYDATA: the playback device's
// name, "*", the recording device's name, zero-terminated, at most 259 characters.
constexpr size_t kMaxHandOverChars = 259;

struct DeviceHandOver {
  std::string playback;
  std::string record;
};

// Reads the block within its byte count. A block with no terminating zero within its
// bytes, or a text longer than the limit, is refused (false): a name cut short would be
// written back as a default device that does not exist. Without a "*" the whole text is
// the recording device.
bool ReadDeviceHandOver(const void* data, size_t bytes, DeviceHandOver& out);
