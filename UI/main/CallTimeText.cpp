/*
 * Formats call seconds as hours and minutes: 3540 gives minute 60, shown as "01:00".
 */
#include "CallTimeText.h"

#include <cstdio>

std::string FormatCallTime(int seconds) {
  if (seconds < 0)
    seconds = 0;
  int minutes = seconds / 60 + 1;
  char text[32];
  std::snprintf(text, sizeof text, "%02i:%02i", minutes / 60, minutes % 60);
  return text;
}
