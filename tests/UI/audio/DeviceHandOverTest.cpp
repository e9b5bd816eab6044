#include <gtest/gtest.h>

#include <string>

#include "DeviceHandOver.h"

namespace {
bool Read(const std::string& block, DeviceHandOver& out) {
  return ReadDeviceHandOver(block.data(), block.size(), out);
}
}  // namespace

struct HandOverCase {
  std::string block;  // the bytes as sent, terminator included when there is one
  bool taken;
  const char* playback;
  const char* record;
};

class HandOver : public testing::TestWithParam<HandOverCase> {};

TEST_P(HandOver, Names) {
  const HandOverCase& c = GetParam();
  DeviceHandOver out;
  out.playback = "old playback";
  out.record = "old record";
  ASSERT_EQ(Read(c.block, out), c.taken);
  if (!c.taken)
    return;
  EXPECT_EQ(out.playback, c.playback);
  EXPECT_EQ(out.record, c.record);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, HandOver,
    testing::Values(HandOverCase{std::string("Speakers*Microphone\0", 20), true, "Speakers",
                                 "Microphone"},
                    HandOverCase{std::string("A*B\0", 4), true, "A", "B"},
                    HandOverCase{std::string("B\0", 2), true, "", "B"},
                    HandOverCase{std::string("\0", 1), true, "", ""},
                    HandOverCase{std::string("*Mic\0", 5), true, "", "Mic"},
                    // Only the first "*" separates.
                    HandOverCase{std::string("A*B*C\0", 6), true, "A", "B*C"},
                    // Bytes after the terminator are not looked at.
                    HandOverCase{std::string("A*B\0junk", 8), true, "A", "B"},
                    HandOverCase{"A*B", false, "", ""},
                    HandOverCase{"", false, "", ""},
                    HandOverCase{std::string(260, 'x') + '\0', false, "", ""}));

TEST(HandOver, LongestTextIsTakenWhole) {
  DeviceHandOver out;
  std::string block = std::string(100, 'p') + "*" + std::string(158, 'r') + '\0';
  ASSERT_TRUE(Read(block, out));
  EXPECT_EQ(out.playback, std::string(100, 'p'));
  EXPECT_EQ(out.record, std::string(158, 'r'));
}

TEST(HandOver, NeverReadsPastTheBlock) {
  // A block with no terminator in an allocation of exactly its size: the sanitizers of
  // the native build catch a read past it.
  char* block = new char[3]{'A', '*', 'B'};
  DeviceHandOver out;
  EXPECT_FALSE(ReadDeviceHandOver(block, 3, out));
  delete[] block;
  EXPECT_FALSE(ReadDeviceHandOver(nullptr, 10, out));
}
