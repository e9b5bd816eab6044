/*
 * Maps key characters to tone resources and decides which of them go to a call. With a zeroTone of
 * 100, '7' gives 107, '#' 110 and '*' 111.
 */
#include "KeyTones.h"

int KeyToneResource(unsigned c, int zeroTone) {
  if (c >= '0' && c <= '9') return zeroTone + static_cast<int>(c - '0');
  if (c == '#') return zeroTone + 10;
  if (c == '*') return zeroTone + 11;
  return zeroTone;
}

bool IsDtmfDigit(unsigned c) {
  return (c >= '0' && c <= '9') || c == '*' || c == '#' || (c >= 'A' && c <= 'D');
}

TypedKeyPlan PlanTypedKey(unsigned c, bool inCall) {
  if (c == '\r') return {true, false};
  return {false, inCall && IsDtmfDigit(c)};
}
