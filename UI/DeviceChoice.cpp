/*
 * Writes only the devices that differ from the opened ones; false means either nothing changed or
 * a write failed.
 */
#include "DeviceChoice.h"

bool ApplyDeviceChoice(const DeviceChoice& choice, DeviceChangeSteps& steps) {
  const bool inputChanged = choice.input != choice.openedInput;
  const bool outputChanged = choice.output != choice.openedOutput;
  if (!inputChanged && !outputChanged)
    return false;
  bool written = true;
  if (inputChanged)
    written = steps.WriteDefaultDevice("Record", choice.inputName) && written;
  // The call stands before "&& written", so it runs even after the input write has failed.
  if (outputChanged)
    written = steps.WriteDefaultDevice("Playback", choice.outputName) && written;
  if (!written)
    return false;
  steps.TellRelaunch();
  steps.SetDeviceChangeFlag();
  return true;
}
