// MD5 against the test suite published with RFC 1321.
#include <gtest/gtest.h>

#include <string>

#include "iax_internal.h"
#include "md5.h"

// Each vector pairs an input with its expected lowercase hex digest, and Digest runs the whole
// init, update, final and hex sequence on a fresh context. The parameterised test repeats every
// vector with several piece sizes, so bytes carried over between updates are covered too.
struct Md5Case {
  const char *input;
  const char *digest;
};

static std::string Digest(const std::string &text, size_t piece) {
  Md5Context c;
  Md5Init(&c);
  // The last piece is cut to what remains: 26 bytes in sevens end with a call of 5. Empty text
  // skips the loop, so finalising directly after init is tested.
  for (size_t i = 0; i < text.size(); i += piece)
    Md5Update(&c, (const unsigned char *)text.data() + i, std::min(piece, text.size() - i));
  unsigned char d[16];
  Md5Final(d, &c);
  // 16 digest bytes give 32 hex digits, plus the terminator.
  char hex[33];
  IaxHexDigest(hex, d);
  return hex;
}

class Md5Vectors : public ::testing::TestWithParam<Md5Case> {};

TEST_P(Md5Vectors, MatchWhateverTheInputIsSplitInto) {
  const Md5Case &c = GetParam();
  std::string in = c.input;
  // With 63, the 80-byte vector's second update of 17 bytes straddles the 64-byte block boundary.
  for (size_t piece : {(size_t)1000, (size_t)1, (size_t)7, (size_t)64, (size_t)63})
    EXPECT_EQ(c.digest, Digest(in, piece)) << "pieces of " << piece;
}

INSTANTIATE_TEST_SUITE_P(
    Rfc1321, Md5Vectors,
    ::testing::Values(
        Md5Case{"", "d41d8cd98f00b204e9800998ecf8427e"},
        Md5Case{"a", "0cc175b9c0f1b6a831c399e269772661"},
        Md5Case{"abc", "900150983cd24fb0d6963f7d28e17f72"},
        Md5Case{"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        Md5Case{"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        Md5Case{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                "d174ab98d277d9f5a5611c2c9f419d9f"},
        Md5Case{"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
                "0",
                "57edf4a22be3c955ac49da2e2107b67a"}));

TEST(Md5, LengthsAroundTheBlockBoundary) {
  // 55, 56 and 64 bytes put the length field in this block, the next one, or after a full one.
  EXPECT_EQ("ef1772b6dff9a122358552954ad0df65", Digest(std::string(55, 'a'), 1000));
  // Padding needs one marker byte and eight length bytes: 55 + 9 fills 64 exactly, while 56 + 9
  // spills over.
  EXPECT_EQ("3b0c8ac703f828b04c6c197006d17218", Digest(std::string(56, 'a'), 1000));
  EXPECT_EQ("014842d480b571495a4a0363793f7367", Digest(std::string(64, 'a'), 1000));
}
