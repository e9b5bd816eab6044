/*
 * Checks the rules that tie tree items to stored contacts and groups, place a contact under a
 * group, and turn a stored number into what is dialled. Each rule is a plain function run over a
 * table of inputs, with no window or service involved.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BuddyRules.h"
#include "ContactStore.h"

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

// Contacts take 1 to 50 and groups 10000 to 10049, so 50 is index 49 and 10049 is index 49 too.
// The values next to each range, 0, 51, 9999 and 10050, name nothing and give -1.
INSTANTIATE_TEST_SUITE_P(
    Values, ItemValues,
    testing::Values(ItemCase{0, BuddyItemKind::None, -1}, ItemCase{-1, BuddyItemKind::None, -1},
                    ItemCase{1, BuddyItemKind::Contact, 0}, ItemCase{50, BuddyItemKind::Contact, 49},
                    ItemCase{51, BuddyItemKind::None, -1}, ItemCase{9999, BuddyItemKind::None, -1},
                    ItemCase{10000, BuddyItemKind::Group, 0},
                    ItemCase{10049, BuddyItemKind::Group, 49},
                    ItemCase{10050, BuddyItemKind::None, -1}));

// The opposite direction to the table above: contacts count from 1, which leaves 0 free to mean no
// entry.
TEST(ItemValues, AreTheStoreIndexPlusTheirBase) {
  EXPECT_EQ(ContactItemValue(0), 1);
  EXPECT_EQ(ContactItemValue(49), 50);
  EXPECT_EQ(GroupItemValue(0), 10000);
  EXPECT_EQ(GroupItemValue(49), 10049);
}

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

// With Work at 0 and 2 the answer is 2, as the last match wins; Family matches nothing and falls
// back to 0.
INSTANTIATE_TEST_SUITE_P(
    Groups, Placement,
    testing::Values(PlacementCase{{"Friends", "Work"}, "Work", 1},
                    PlacementCase{{"Friends", "Work"}, "Family", 0},
                    // Case counts: "work" is not "Work".
                    PlacementCase{{"Friends", "Work"}, "work", 0},
                    PlacementCase{{"Work", "work"}, "work", 1},
                    PlacementCase{{"Work", "Friends", "Work"}, "Work", 2},
                    PlacementCase{{"A", ""}, "", 1}, PlacementCase{{"Friends"}, "", 0}));

// An empty string differs from nullptr: "011" is accepted and leaves nothing to dial, while "abc"
// is refused.
struct TargetCase {
  const char* stored;
  const char* called;     // what Call dials of it as a default number; nullptr: refused
  const char* connected;  // what Connect dials of it as an account; nullptr: refused
};

class ContactTarget : public testing::TestWithParam<TargetCase> {};

TEST_P(ContactTarget, CallCleansTheNumberAndConnectTakesTheAccountAsStored) {
  const TargetCase& c = GetParam();
  // A marker no case produces, which shows that a refusal leaves the output string alone.
  std::string dialled = "untouched";
  EXPECT_EQ(ContactDialNumber(c.stored, dialled), c.called != nullptr);
  EXPECT_EQ(dialled, c.called ? c.called : "untouched");
  dialled = "untouched";
  EXPECT_EQ(ContactAccountTarget(c.stored, dialled), c.connected != nullptr);
  EXPECT_EQ(dialled, c.connected ? c.connected : "untouched");
}

// The prefix is looked for before other characters are dropped: "~0114" does not start with 011,
// so 0114 remains. Only one prefix goes, so "0011" loses 00 and keeps 11.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ContactTarget,
    testing::Values(
        // Call drops an international prefix at the very start; Connect never does.
        TargetCase{"0114420", "4420", "0114420"}, TargetCase{"004420", "4420", "004420"},
        TargetCase{"04420", "04420", "04420"}, TargetCase{"0011", "11", "0011"},
        TargetCase{"~55~5~", "555", "~55~5~"}, TargetCase{"~0114", "0114", "~0114"},
        TargetCase{"011", "", "011"},
        // Separators go; what they leave is dialled.
        TargetCase{"(600) ", "600", "(600) "}, TargetCase{"+44 (20) 7.1-2", "+4420712", "+44 (20) 7.1-2"},
        TargetCase{"00 44 20", "4420", "00 44 20"}, TargetCase{"*98#", "*98#", "*98#"},
        TargetCase{" - ", "", " - "},
        // Letters cannot be dialled as meant: nothing is dialled rather than a cut number.
        TargetCase{"1-800-FLOWERS", nullptr, "1-800-FLOWERS"},
        TargetCase{"6A0B0", nullptr, "6A0B0"}, TargetCase{"abc", nullptr, "abc"},
        TargetCase{"600,1", nullptr, "600,1"},
        // Nothing reaches into the dial string's server part.
        TargetCase{"600@other", nullptr, nullptr}, TargetCase{"600/601", nullptr, nullptr},
        TargetCase{"1:2", nullptr, nullptr}));
