#include "KeyTones.h"

int KeyToneResource(unsigned c) {
  if (c >= '0' && c <= '9') return kKeyToneZero + static_cast<int>(c - '0');
  if (c == '#') return kKeyToneZero + 10;
  if (c == '*') return kKeyToneZero + 11;
  return kKeyToneZero;
}

bool IsDtmfDigit(unsigned c) {
  return (c >= '0' && c <= '9') || c == '*' || c == '#' || (c >= 'A' && c <= 'D');
}

TypedKeyPlan PlanTypedKey(unsigned c, bool inCall) {
  if (c == '\r') return {true, false};
  return {false, inCall && IsDtmfDigit(c)};
}
