/*
 * Table-driven checks of the contact form's rules, run on plain values with no window open: which
 * group is selected at first, what a field sends, which digit the default buttons give and which
 * field is refused. Each table row becomes a test of its own, handed through GetParam to one short
 * body that calls the rule and compares. The rows share no state, so they can run in any order,
 * and a new case needs only a new row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ContactFormRules.h"

// The selected value is a zero-based index into groups, with -1 for no selection.
struct SelectionCase {
  std::vector<std::string> groups;
  const char* wanted;
  bool editing;
  int selected;
};

class GroupSelection : public testing::TestWithParam<SelectionCase> {};

// When editing, an exact match wins over an earlier name that differs only in case: "work" in
// {"Work", "work"} gives 1, not 0. When adding, a name without an exact match falls back to index
// 0 instead of -1.
TEST_P(GroupSelection, ExactFirstThenIgnoringCaseWhenEditing) {
  const SelectionCase& c = GetParam();
  EXPECT_EQ(InitialGroupSelection(c.groups, c.wanted, c.editing), c.selected);
}

// Of two equal names the later is taken, so "Work" in {"Work", "Friends", "Work"} gives 2. An
// empty name matches an empty group only when editing; when adding it gives the first group. With
// no groups both modes give -1.
INSTANTIATE_TEST_SUITE_P(
    Groups, GroupSelection,
    testing::Values(
        // An unchanged edit keeps the contact in its own group of the two.
        SelectionCase{{"Work", "work"}, "Work", true, 0},
        SelectionCase{{"Work", "work"}, "work", true, 1},
        SelectionCase{{"Friends", "Work"}, "WORK", true, 1},
        // A contact whose group the list does not hold shows none.
        SelectionCase{{"Friends", "Work"}, "Gone", true, -1},
        SelectionCase{{"Work", "Friends", "Work"}, "Work", true, 2},
        SelectionCase{{"Friends", ""}, "", true, 1},
        // Adding matches exactly only.
        SelectionCase{{"Friends", "Work"}, "Work", false, 1},
        SelectionCase{{"Friends", "Work"}, "work", false, 0},
        SelectionCase{{"Friends", "Work"}, "Ann", false, 0},
        SelectionCase{{"Friends", ""}, "", false, 0},
        SelectionCase{{}, "Work", true, -1}, SelectionCase{{}, "", false, -1}));

// A tab counts as a blank, and blanks before or inside the text stay. Text of blanks alone becomes
// empty, which is how the check below comes to see it as missing.
TEST(ContactFields, LoseTrailingBlanksOnly) {
  EXPECT_EQ(TrimTrailingBlanks("Ann  \t"), "Ann");
  EXPECT_EQ(TrimTrailingBlanks("  Ann"), "  Ann");
  EXPECT_EQ(TrimTrailingBlanks("   "), "");
  EXPECT_EQ(TrimTrailingBlanks(""), "");
  EXPECT_EQ(TrimTrailingBlanks("a b "), "a b");
}

// The stored text is what the contact held before, shown is what the field holds at OK, and sent
// is the expected result.
struct SendCase {
  const char* stored;
  const char* shown;
  const char* sent;
};

class FieldSent : public testing::TestWithParam<SendCase> {};

// The name field sends 25 characters.
TEST_P(FieldSent, AsStoredUntilTheUserChangesIt) {
  EXPECT_EQ(FieldToSend(GetParam().stored, GetParam().shown, 25), GetParam().sent);
}

// Equality of stored and shown decides: the equal 33-character name goes out whole although the
// limit is 25. Once shortened to 27 characters it counts as changed and is cut to 25, ending in
// "Alexand".
INSTANTIATE_TEST_SUITE_P(
    Fields, FieldSent,
    testing::Values(
        // Left as shown: whole, blanks and all.
        SendCase{"Konstantinopoulou Alexandra Maria", "Konstantinopoulou Alexandra Maria",
                 "Konstantinopoulou Alexandra Maria"},
        SendCase{"Ann  ", "Ann  ", "Ann  "}, SendCase{"", "", ""},
        // Changed: the form's own limit and trimming.
        SendCase{"Konstantinopoulou Alexandra Maria", "Konstantinopoulou Alexandra",
                 "Konstantinopoulou Alexand"},
        SendCase{"Ann", "Anna ", "Anna"},
        // Added: nothing stored.
        SendCase{"", "Cy  ", "Cy"}, SendCase{"", "   ", ""}));

// The digits are those CheckContact takes as deftel: "1" asks for the home number, "2" for the
// office, "3" for the mobile and "0" for none.
TEST(ContactFields, DefaultSelectorFollowsTheFirstCheckedButton) {
  EXPECT_EQ(DefTelOf(true, false, false), "1");
  EXPECT_EQ(DefTelOf(false, true, false), "2");
  EXPECT_EQ(DefTelOf(false, false, true), "3");
  EXPECT_EQ(DefTelOf(false, false, false), "0");
}

struct CheckCase {
  const char* nick;
  const char* deftel;
  const char* home;
  const char* office;
  const char* mobile;
  ContactField field;
};

class ContactCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(ContactCheck, NamesTheFieldToMend) {
  const CheckCase& c = GetParam();
  // Every text field is trimmed before the check, so "   " arrives as an empty string.
  ContactProblem p = CheckContact(TrimTrailingBlanks(c.nick), c.deftel,
                                  TrimTrailingBlanks(c.home), TrimTrailingBlanks(c.office),
                                  TrimTrailingBlanks(c.mobile));
  EXPECT_EQ(p.field, c.field);
  // The message is null exactly when no field is at fault, so the two members must change
  // together.
  EXPECT_EQ(p.text == nullptr, c.field == ContactField::None);
}

// The name is checked before the numbers: with both the name and the chosen office number empty,
// the answer is Name. Only the number deftel picks matters, so "1" with a blank home number fails
// although office and mobile are filled.
INSTANTIATE_TEST_SUITE_P(
    Fields, ContactCheck,
    testing::Values(CheckCase{"Ann", "1", "5", "", "", ContactField::None},
                    CheckCase{"", "1", "5", "", "", ContactField::Name},
                    // Blanks alone are no name and no number.
                    CheckCase{"   ", "0", "", "", "", ContactField::Name},
                    CheckCase{"Ann", "1", "  ", "5", "5", ContactField::Home},
                    CheckCase{"Ann", "2", "5", "", "5", ContactField::Office},
                    CheckCase{"Ann", "3", "5", "5", " ", ContactField::Mobile},
                    CheckCase{"Ann", "0", "", "", "", ContactField::None},
                    CheckCase{"", "2", "", "", "", ContactField::Name}));
