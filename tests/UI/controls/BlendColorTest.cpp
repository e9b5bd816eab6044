#include <gtest/gtest.h>

#include "BlendColor.h"

TEST(BlendColor, MixesEachChannel) {
  struct Case { float f; uint32_t a, b, expected; };
  const Case cases[] = {
      {0.8f, 0xD0DFE0, 0x000000, 0xA6B2B3},  // the labels' shadow on black text
      {0.8f, 0x000000, 0x000000, 0x000000},
      {1.0f, 0x123456, 0xABCDEF, 0x123456},
      {0.0f, 0x123456, 0xABCDEF, 0xABCDEF},
      {0.5f, 0x0000FF, 0xFF0000, 0x7F007F},  // channels stay apart: no carry
  };
  for (const Case& c : cases)
    EXPECT_EQ(BlendColor(c.f, c.a, c.b), c.expected)
        << std::hex << c.f << " 0x" << c.a << " 0x" << c.b;
}
