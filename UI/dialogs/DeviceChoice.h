#pragma once
#include <string>

#include "DeviceMatch.h"

// The sound devices of the options dialog: which one is chosen when it opens
// (PreselectDevice), and what its OK does when the user picked others.

struct DeviceChoice {
  int openedInput;
  int openedOutput;
  int input;
  int output;
  std::string inputName;   // the names of the chosen ones
  std::string outputName;
};

// What applying a choice does outside: the registry and the user.
class DeviceChangeSteps {
public:
  // "Record" under the Sound Mapper key, "" when there is none: what a failed change of
  // both defaults writes back.
  virtual std::string ReadDefaultRecord() = 0;
  // "Record" or "Playback" under the Sound Mapper key; false when it was not written.
  virtual bool WriteDefaultDevice(const char* value, const std::string& name) = 0;
  // The notice that the change takes effect at the next start.
  virtual void TellRelaunch() = 0;
  // "DEVICE_CHANGE" 1, so the launcher leaves the new defaults alone.
  virtual void SetDeviceChangeFlag() = 0;
  // The message that the defaults were left as they were.
  virtual void TellNotChanged() = 0;

protected:
  ~DeviceChangeSteps() = default;
};

// Writes the changed defaults first; the notice and the flag follow only when every write
// held. The two defaults change together or not at all: when the second write fails the
// first is written back, and the user is told that nothing changed. Nothing chosen:
// nothing happens. True when a change was written.
bool ApplyDeviceChoice(const DeviceChoice& choice, DeviceChangeSteps& steps);
