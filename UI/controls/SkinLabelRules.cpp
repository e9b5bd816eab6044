/*
 * Computes the label's window styles and, from the resulting style, its DrawText flags.
 */
#include "SkinLabelRules.h"

using namespace skin_label;

uint32_t SkinLabelStyle(uint32_t style) {
  return style | kClipSiblings | kClipChildren | kNotify | 0x0D;
}

uint32_t SkinLabelExStyle(uint32_t exStyle) { return exStyle & ~kStaticEdge; }

uint32_t LabelTextFormat(uint32_t style) {
  uint32_t format = kDtSingleLine | kDtNoPrefix;
  // Right is tested first: SkinLabelStyle sets the centre bit on every label, so the other order
  // would never reach right.
  if (style & kRight)
    format |= kDtRight;
  else if (style & kCenter)
    format |= kDtCenter;
  if (style & kCenterImage) format |= kDtVCenter;
  return format;
}
