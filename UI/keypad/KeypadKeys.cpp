/*
 * Refuses keys for a disabled or full field; otherwise accepts them.
 */
#include "KeypadKeys.h"

KeypadKeyPlan PlanKeypadKey(bool fieldEnabled, int fieldLength, int fieldLimit, bool inCall) {
  if (!fieldEnabled || fieldLength >= fieldLimit)
    return {false, false};
  return {true, inCall};
}
