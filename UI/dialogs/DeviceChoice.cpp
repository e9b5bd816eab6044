/*
 * Compares the chosen devices with those the dialog opened with and carries out the change through
 * the caller's steps.
 */
#include "DeviceChoice.h"

bool ApplyDeviceChoice(const DeviceChoice& choice, DeviceChangeSteps& steps) {
  const bool inputChanged = choice.input != choice.openedInput;
  const bool outputChanged = choice.output != choice.openedOutput;
  if (!inputChanged && !outputChanged)
    return false;
  // Read before the first write replaces it, and only when both devices change, since only then
  // can a later failure require undoing the first write.
  const std::string oldRecord = inputChanged && outputChanged ? steps.ReadDefaultRecord() : "";
  bool written = true;
  if (inputChanged)
    written = steps.WriteDefaultDevice("Record", choice.inputName);
  if (written && outputChanged) {
    written = steps.WriteDefaultDevice("Playback", choice.outputName);
    if (!written && inputChanged)
      steps.WriteDefaultDevice("Record", oldRecord);
  }
  if (!written) {
    steps.TellNotChanged();
    return false;
  }
  steps.TellRelaunch();
  steps.SetDeviceChangeFlag();
  return true;
}
