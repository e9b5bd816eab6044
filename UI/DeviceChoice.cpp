#include "DeviceChoice.h"

#include <cctype>

namespace {
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}
}  // namespace

int PreselectDevice(const std::vector<std::string>& names, const std::string& defaultName) {
  int chosen = 0;
  for (size_t i = 0; i < names.size(); ++i)
    if (SameIgnoringCase(names[i], defaultName))
      chosen = static_cast<int>(i);
  return chosen;
}

bool ApplyDeviceChoice(const DeviceChoice& choice, DeviceChangeSteps& steps) {
  const bool inputChanged = choice.input != choice.openedInput;
  const bool outputChanged = choice.output != choice.openedOutput;
  if (!inputChanged && !outputChanged)
    return false;
  bool written = true;
  if (inputChanged)
    written = steps.WriteDefaultDevice("Record", choice.inputName) && written;
  if (outputChanged)
    written = steps.WriteDefaultDevice("Playback", choice.outputName) && written;
  if (!written)
    return false;
  steps.TellRelaunch();
  steps.SetDeviceChangeFlag();
  return true;
}
