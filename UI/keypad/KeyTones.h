#pragma once

// Key tones are WAVE resources in a run from the tone of "0": "0" to "9", then "#", then
// "*"; any other key sounds like "0".
int KeyToneResource(unsigned c, int zeroTone);

// The characters a call carries as DTMF: 0-9, *, # and A-D.
bool IsDtmfDigit(unsigned c);

// What a character typed into the number field does.
struct TypedKeyPlan {
  bool swallowed;  // carriage return: no tone, nothing inserted; any other key plays its tone
  bool dtmf;       // in a call, a DTMF character goes to the call (given a connection)
};
TypedKeyPlan PlanTypedKey(unsigned c, bool inCall);
