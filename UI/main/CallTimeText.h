#pragma once
#include <string>

// The call-time label during an answered call: hours and the minute in progress,
// counted from 1 ("00:01" in the first minute). The sixtieth minute carries into the
// hours and reads "01:00", so the label never shows a minute of 60.
std::string FormatCallTime(int seconds);
