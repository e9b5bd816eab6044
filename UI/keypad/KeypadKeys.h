#pragma once

// What a key of the on-screen keypad does with the number field and the call.
struct KeypadKeyPlan {
  bool append;    // the character goes into the field (and its tone sounds)
  bool sendDtmf;  // first, as a DTMF digit to the call
};

// A disabled field takes nothing, and neither does a full one: the key's character would
// pass the field's limit, and what the field then holds could not be typed, stored or read
// back whole.
KeypadKeyPlan PlanKeypadKey(bool fieldEnabled, int fieldLength, int fieldLimit, bool inCall);
