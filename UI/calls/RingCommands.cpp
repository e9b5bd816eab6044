/*
 * Holds the ring tone's command strings; play, stop and close reach the device by open's alias.
 */
#include "RingCommands.h"

const char kRingPlayCommand[] = "play corvane repeat ";
const char kRingStopCommand[] = "stop corvane";
const char kRingCloseCommand[] = "close corvane";

std::string RingOpenCommand(const std::string& path, unsigned long window) {
  return "open \"" + path + "\" type MPEGVideo alias corvane parent " + std::to_string(window);
}
