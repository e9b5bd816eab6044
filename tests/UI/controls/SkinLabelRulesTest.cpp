/*
 * Checks the label's style rules without a window: SkinLabelStyle rewrites the template style, and
 * LabelTextFormat derives the text format from the result.
 */
#include <gtest/gtest.h>

#include "SkinLabelRules.h"

using namespace skin_label;

TEST(SkinLabelRules, TemplateAlignmentAfterTheStyleRewrite) {
  struct Case {
    const char* what;
    uint32_t templateStyle;
    uint32_t format;
  };
  // Every label shows outside text as it is: "&" is no mnemonic prefix.
  constexpr uint32_t kLine = kDtSingleLine | kDtNoPrefix;
  // Left and centred templates end alike. In Win32 SS_LEFT is 0 and SS_CENTER is 1, a bit that
  // 0x0D contains; SS_RIGHT is 2, which 0x0D leaves alone, so right alignment survives.
  const Case cases[] = {
      {"left-aligned template", 0, kLine | kDtCenter},
      {"centred", kCenter, kLine | kDtCenter},
      {"right-aligned", kRight, kLine | kDtRight},
      {"vertically centred", kCenterImage, kLine | kDtCenter | kDtVCenter},
      {"right and vertically centred", kRight | kCenterImage, kLine | kDtRight | kDtVCenter},
  };
  for (const Case& c : cases) {
    const uint32_t style = SkinLabelStyle(c.templateStyle);
    EXPECT_EQ(style & (kClipSiblings | kClipChildren | kNotify | 0x0D),
              kClipSiblings | kClipChildren | kNotify | 0x0D)
        << c.what;
    EXPECT_EQ(LabelTextFormat(style), c.format) << c.what;
  }
}

TEST(SkinLabelRules, StaticEdgeIsRemovedAndNothingElse) {
  EXPECT_EQ(SkinLabelExStyle(kStaticEdge | 0x4), 0x4u);
  EXPECT_EQ(SkinLabelExStyle(0), 0u);
}
