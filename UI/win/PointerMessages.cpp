/*
 * Tests a message number after bringing a reflected one back to its base: 0x204E becomes 0x004E.
 */
#include "PointerMessages.h"

using namespace pointer_messages;

bool IsPointerMessage(unsigned msg) {
  if (msg >= kReflectionBase)
    msg -= kReflectionBase;
  switch (msg) {
  case kDrawItem:
  case kMeasureItem:
  case kDeleteItem:
  case kCompareItem:
  case kNotify:
    return true;
  default:
    return false;
  }
}
