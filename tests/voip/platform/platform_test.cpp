#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "platform.h"

// A lock that is not recursive would hang on its second taking; the thread that takes it
// twice has to be done within a bound.
TEST(Platform, RecursiveLockCanBeTakenTwiceByOneThread) {
  static PlatMutex m;  // outlives the test: a hung thread would still be waiting on it
  static std::atomic<int> done{0};
  plat_mutex_init(&m);
  PlatThread t{};
  ASSERT_EQ(0, plat_thread_start(
                   &t,
                   [](void *) {
                     plat_mutex_lock(&m);
                     plat_mutex_lock(&m);
                     plat_mutex_unlock(&m);
                     plat_mutex_unlock(&m);
                     done = 1;
                   },
                   nullptr, 0));
  ASSERT_EQ(0, plat_thread_join(&t, 10000)) << "the second lock did not return";
  EXPECT_EQ(1, done.load());
  plat_mutex_destroy(&m);
}

TEST(Platform, JoinWaitsForTheThreadAndGivesUpAfterItsBound) {
  static std::atomic<int> release{0}, ran{0};
  PlatThread t{};
  ASSERT_EQ(0, plat_thread_start(
                   &t,
                   [](void *) {
                     while (!release.load()) plat_sleep_ms(1);
                     ran = 1;
                   },
                   nullptr, 1));
  EXPECT_EQ(-1, plat_thread_join(&t, 20));
  release = 1;
  EXPECT_EQ(0, plat_thread_join(&t, 5000));
  EXPECT_EQ(1, ran.load());
  EXPECT_EQ(0, plat_thread_join(&t, 0));
}

TEST(Platform, MonotonicClockAdvancesWithSleep) {
  int64_t a = plat_monotonic_us();
  plat_sleep_ms(20);
  int64_t b = plat_monotonic_us();
  EXPECT_GE(b - a, 15000);
}

TEST(Platform, RandomBytesDiffer) {
  unsigned char a[32], b[32];
  ASSERT_EQ(0, plat_random_bytes(a, sizeof a));
  ASSERT_EQ(0, plat_random_bytes(b, sizeof b));
  EXPECT_NE(0, memcmp(a, b, sizeof a));
}

TEST(Platform, ResolvesDottedAndRejectsEmpty) {
  struct in_addr a;
  ASSERT_EQ(0, plat_resolve_ipv4("127.0.0.1", &a));
  EXPECT_EQ(htonl(0x7f000001), a.s_addr);
  EXPECT_EQ(-1, plat_resolve_ipv4("", &a));
}
