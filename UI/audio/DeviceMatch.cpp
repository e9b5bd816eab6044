/*
 * Searches device names from either end and returns an index; 0 also stands for no match and for
 * an empty list, so callers cannot tell these apart.
 */
#include "DeviceMatch.h"

#include <cctype>

namespace {

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace

int PreselectDevice(const std::vector<std::string>& names, const std::string& defaultName) {
  // The test comes before the decrement, so three names are visited as 2, 1, 0.
  for (size_t i = names.size(); i-- > 0;) {
    if (SameName(names[i], defaultName))
      return static_cast<int>(i);
  }
  return 0;
}

int FirstDeviceNamed(const std::vector<std::string>& names, const std::string& defaultName) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (SameName(names[i], defaultName))
      return static_cast<int>(i);
  }
  return 0;
}
