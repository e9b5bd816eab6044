/*
 * Finds the terminator within bounds before building any string, then splits the text at its first
 * star.
 */
#include "DeviceHandOver.h"

#include <cstring>

bool ReadDeviceHandOver(const void* data, size_t bytes, DeviceHandOver& out) {
  if (!data)
    return false;
  const char* text = static_cast<const char*>(data);
  // Looks at 260 bytes at most: a zero at index 259 ends the longest accepted text, one at index
  // 260 is not seen.
  const void* end = std::memchr(text, '\0', bytes < kMaxHandOverChars + 1 ? bytes
                                                                           : kMaxHandOverChars + 1);
  if (!end)
    return false;
  std::string whole(text, static_cast<const char*>(end) - text);
  size_t star = whole.find('*');
  out.playback.clear();
  out.record.clear();
  if (star == std::string::npos) {
    out.record = whole;
  } else {
    out.playback = whole.substr(0, star);
    out.record = whole.substr(star + 1);
  }
  return true;
}
