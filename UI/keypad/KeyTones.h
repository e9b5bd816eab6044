#pragma once

// Key tones are WAVE resources: "0" to "9" are 288 to 297, "#" 298, "*" 299; any other
// key sounds like "0".
constexpr int kKeyToneZero = 288;
int KeyToneResource(unsigned c);

// The characters a call carries as DTMF: 0-9, *, # and A-D.
bool IsDtmfDigit(unsigned c);

// What a character typed into the number field does.
struct TypedKeyPlan {
  bool swallowed;  // carriage return: no tone, nothing inserted; any other key plays its tone
  bool dtmf;       // in a call, a DTMF character goes to the call (given a connection)
};
TypedKeyPlan PlanTypedKey(unsigned c, bool inCall);
