/*
 * Checks the rules that tie the buddy tree to the contact store: how an item's value encodes its
 * kind and store index, which group a contact is shown under, and what remains of a stored number
 * when it is dialled. Each rule is a parameterized test over a table of cases, most of them at the
 * edges of a range or rule.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BuddyRules.h"
#include "ContactStore.h"

// Contacts take the values 1 to 50 and groups 10000 to 10049, each for indexes 0 to 49. A value
// outside both ranges, such as 51 or 9999, has kind None and index -1.
struct ItemCase {
  long value;
  BuddyItemKind kind;
  int index;
};

class ItemValues : public testing::TestWithParam<ItemCase> {};

TEST_P(ItemValues, NameTheirStoreEntry) {
  const ItemCase& c = GetParam();
  EXPECT_EQ(KindOfItem(c.value), c.kind);
  EXPECT_EQ(StoreIndexOfItem(c.value), c.index);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ItemValues,
    testing::Values(ItemCase{0, BuddyItemKind::None, -1}, ItemCase{-1, BuddyItemKind::None, -1},
                    ItemCase{1, BuddyItemKind::Contact, 0}, ItemCase{50, BuddyItemKind::Contact, 49},
                    ItemCase{51, BuddyItemKind::None, -1}, ItemCase{9999, BuddyItemKind::None, -1},
                    ItemCase{10000, BuddyItemKind::Group, 0},
                    ItemCase{10049, BuddyItemKind::Group, 49},
                    ItemCase{10050, BuddyItemKind::None, -1}));

// The opposite direction, from index to value, checked at both ends of each range.
TEST(ItemValues, AreTheStoreIndexPlusTheirBase) {
  EXPECT_EQ(ContactItemValue(0), 1);
  EXPECT_EQ(ContactItemValue(49), 50);
  EXPECT_EQ(GroupItemValue(0), 10000);
  EXPECT_EQ(GroupItemValue(49), 10049);
}

// When a name occurs twice the later group wins: "Work" in Work, Friends, Work gives 2. An empty
// name is compared like any other, so it finds a group with an empty name and otherwise falls back
// to group 0.
struct PlacementCase {
  std::vector<std::string> groups;
  const char* groupName;
  int group;
};

class Placement : public testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, UnderTheLastExactMatchElseTheFirstGroup) {
  const PlacementCase& c = GetParam();
  EXPECT_EQ(GroupOfContact(c.groups, c.groupName), c.group);
}

INSTANTIATE_TEST_SUITE_P(
    Groups, Placement,
    testing::Values(PlacementCase{{"Friends", "Work"}, "Work", 1},
                    PlacementCase{{"Friends", "Work"}, "Family", 0},
                    // Case counts: "work" is not "Work".
                    PlacementCase{{"Friends", "Work"}, "work", 0},
                    PlacementCase{{"Work", "work"}, "work", 1},
                    PlacementCase{{"Work", "Friends", "Work"}, "Work", 2},
                    PlacementCase{{"A", ""}, "", 1}, PlacementCase{{"Friends"}, "", 0}));

// Only one leading 011 or 00 is removed, so "0011" leaves "11". The prefix has to open the stored
// text: "~0114" loses its tilde but keeps 011. Digits, +, * and # remain, and a number with none
// of them becomes empty.
struct NumberCase {
  const char* stored;
  const char* dialled;
};

class ContactNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(ContactNumber, LosesItsPrefixAndAllButDialCharacters) {
  EXPECT_EQ(ContactDialNumber(GetParam().stored), GetParam().dialled);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, ContactNumber,
    testing::Values(NumberCase{"0114420", "4420"}, NumberCase{"004420", "4420"},
                    NumberCase{"04420", "04420"}, NumberCase{"0011", "11"},
                    NumberCase{"~55~5~", "555"}, NumberCase{"~0114", "0114"},
                    // Nothing of the server's part can be reached from a number.
                    NumberCase{"600@other", "600"}, NumberCase{"600/601", "600601"},
                    NumberCase{"1:2@h/600", "12600"},
                    // Letters are dropped, not mapped to keypad digits.
                    NumberCase{"1-800-FLOWERS", "1800"}, NumberCase{"+44 (20) 7", "+44207"},
                    NumberCase{"*98#", "*98#"}, NumberCase{"011", ""}, NumberCase{"abc", ""}));
