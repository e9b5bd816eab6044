#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "ContactStore.h"
#include "GroupStore.h"
#include "RecentCallList.h"
#include "WipeSecret.h"

TEST(RecentCallList, EleventhEntryPushesOutTheOldest) {
  RecentCallList list;
  for (char c = 'A'; c <= 'K'; ++c)
    list.Add(std::string(1, c));
  ASSERT_EQ(list.Count(), 10);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(list.Get(i), std::string(1, static_cast<char>('B' + i))) << "slot " << i;
}

TEST(RecentCallList, ResetStartsOverAtSlotZero) {
  RecentCallList list;
  list.Add("old1");
  list.Add("old2");
  list.Reset();
  list.Add("new");
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Get(0), "new");
  // An index past the count names no entry, even where an old text still lies.
  EXPECT_EQ(list.Get(1), "");
  EXPECT_EQ(list.Get(-1), "");
}

namespace {
constexpr char kPin[] = "4826";

bool HoldsPin(const void* bytes, size_t size) {
  const char* begin = static_cast<const char*>(bytes);
  const char* end = begin + size;
  return std::search(begin, end, kPin, kPin + std::strlen(kPin)) != end;
}
}  // namespace

// A short dial string lies inside the list object itself (the string's own small buffer),
// so the object's bytes show whether it is still there.
TEST(RecentCallList, ResetWipesTheDialStrings) {
  RecentCallList list;
  list.Add("1:4826@h/6");
  list.Add("1:4826@h/7");
  ASSERT_TRUE(HoldsPin(&list, sizeof list));
  list.Reset();
  EXPECT_FALSE(HoldsPin(&list, sizeof list));
  EXPECT_EQ(list.Count(), 0);
}

TEST(WipeSecret, OverwritesEveryByteOfTheBuffer) {
  char pin[16] = "4826";
  std::memcpy(pin + 5, "4826", 4);  // an older, longer text behind the terminator
  WipeSecret(pin, sizeof pin);
  EXPECT_FALSE(HoldsPin(pin, sizeof pin));

  std::string dial = "1001:4826@voice.example.com/6005551234";
  const char* buffer = dial.data();
  const size_t capacity = dial.capacity();
  dial = "1:4826";  // shorter: the longer text's tail stays in the buffer
  WipeSecret(dial);
  EXPECT_TRUE(dial.empty());
  ASSERT_EQ(dial.data(), buffer);  // the same buffer, still ours to read
  EXPECT_FALSE(HoldsPin(buffer, capacity + 1));
}

namespace {
void AddContact(ContactStore& store, int n) {
  std::string s = std::to_string(n);
  store.Add("nick" + s, "acc" + s, "group" + s, "p1" + s, "p2" + s, "p3" + s, "1", "id" + s);
}
}  // namespace

TEST(ContactStore, KeepsTheFirstFiftyInOrder) {
  ContactStore store;
  for (int i = 0; i < 52; ++i)
    AddContact(store, i);
  ASSERT_EQ(store.Count(), 50);
  EXPECT_EQ(store.Nick(0), "nick0");
  EXPECT_EQ(store.UsrConId(49), "id49");
  EXPECT_EQ(store.Nick(50), "");
}

TEST(ContactStore, UpdateOverwritesSevenFieldsAndKeepsTheId) {
  ContactStore store;
  AddContact(store, 0);
  AddContact(store, 1);
  store.Update(1, "N", "A", "G", "H", "O", "M", "3");
  EXPECT_EQ(store.Nick(1), "N");
  EXPECT_EQ(store.BuddyAcc(1), "A");
  EXPECT_EQ(store.GroupName(1), "G");
  EXPECT_EQ(store.Pstn1(1), "H");
  EXPECT_EQ(store.Pstn2(1), "O");
  EXPECT_EQ(store.Pstn3(1), "M");
  EXPECT_EQ(store.DefTel(1), "3");
  EXPECT_EQ(store.UsrConId(1), "id1");
  EXPECT_EQ(store.Nick(0), "nick0");
}

TEST(ContactStore, IndexesThatNameNoRecordChangeNothing) {
  ContactStore store;
  AddContact(store, 0);
  for (int bad : {-1, 1, 50}) {
    store.Update(bad, "X", "X", "X", "X", "X", "X", "X");
    store.SetGroupName(bad, "X");
    EXPECT_EQ(store.Nick(bad), "");
    EXPECT_EQ(store.UsrConId(bad), "");
  }
  EXPECT_EQ(store.Nick(0), "nick0");
  EXPECT_EQ(store.GroupName(0), "group0");
  store.SetGroupName(0, "Friends");
  EXPECT_EQ(store.GroupName(0), "Friends");
  store.Clear();
  EXPECT_EQ(store.Count(), 0);
  EXPECT_EQ(store.Nick(0), "");
}

TEST(GroupStore, LimitClearAndSlotReuse) {
  GroupStore groups;
  int marker = 0;
  for (int i = 0; i < 51; ++i)
    groups.Add("g" + std::to_string(i));
  ASSERT_EQ(groups.Count(), 50);
  EXPECT_EQ(groups.Name(49), "g49");
  EXPECT_EQ(groups.Name(50), "");
  groups.SetItem(0, reinterpret_cast<GroupTreeItem>(&marker));

  groups.Clear();
  EXPECT_EQ(groups.Count(), 0);
  EXPECT_EQ(groups.Name(0), "");  // a slot not in use reads empty
  groups.Rename(0, "ignored");
  groups.Add("Family");
  EXPECT_EQ(groups.Count(), 1);
  EXPECT_EQ(groups.Name(0), "Family");
  // Add leaves the slot's tree item for the tree to replace.
  EXPECT_EQ(groups.GetItem(0), reinterpret_cast<GroupTreeItem>(&marker));
  groups.Rename(0, "Kin");
  EXPECT_EQ(groups.Name(0), "Kin");
  EXPECT_EQ(groups.GetItem(1), nullptr);
}
