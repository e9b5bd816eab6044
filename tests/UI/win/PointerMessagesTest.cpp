#include <gtest/gtest.h>

#include "PointerMessages.h"

namespace {

// Values of the system's messages, so the table runs natively as well.
TEST(PointerMessages, NotificationsAndOwnerDrawCarryAddressesHandlesAndNumbersDoNot) {
  const struct {
    unsigned msg;
    const char* name;
    bool pointer;
  } kCases[] = {
      {0x004E, "WM_NOTIFY", true},          {0x204E, "OCM_NOTIFY", true},
      {0x002B, "WM_DRAWITEM", true},        {0x202B, "OCM_DRAWITEM", true},
      {0x002C, "WM_MEASUREITEM", true},     {0x202C, "OCM_MEASUREITEM", true},
      {0x002D, "WM_DELETEITEM", true},      {0x202D, "OCM_DELETEITEM", true},
      {0x0039, "WM_COMPAREITEM", true},     {0x2039, "OCM_COMPAREITEM", true},
      // Numbers and handles, or records the system copies between processes.
      {0x0111, "WM_COMMAND", false},        {0x2111, "OCM_COMMAND", false},
      {0x0138, "WM_CTLCOLORSTATIC", false}, {0x2138, "OCM_CTLCOLORSTATIC", false},
      {0x004A, "WM_COPYDATA", false},       {0x0053, "WM_HELP", false},
      {0x000C, "WM_SETTEXT", false},        {0x0403, "WM_USER+3", false},
      {0x0000, "WM_NULL", false},           {0x404E, "OCM_NOTIFY+0x2000", false},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(IsPointerMessage(c.msg), c.pointer) << c.name;
}

}  // namespace
