/*
 * Works on plain numbers alone: the style a button gets on becoming owner-drawn, whether a click
 * flips it, and the face it shows.
 */
#include "SkinButtonRules.h"

using namespace skin_button;

ButtonInit SkinButtonInitStyle(uint32_t style) {
  const uint32_t type = style & kTypeMask;
  ButtonInit init{type == kCheckBox || type == kAutoCheckBox, style};
  // The marker lies outside the type bits, so it survives their replacement below: 0x50010003
  // becomes 0x5001200B.
  if (type == kAutoCheckBox) init.style |= kOwnerSetsCheck;
  init.style = (init.style & ~kTypeMask) | kOwnerDraw;
  return init;
}

bool ClickFlipsCheck(bool checkMode, uint32_t style) {
  return checkMode && !(style & kOwnerSetsCheck);
}

FaceChoice ChooseButtonFace(const ButtonDrawState& s) {
  // Tested first, so a blinking button shows its ring frame even while pressed or disabled.
  if (s.ringFrame != -1 && s.blinks)
    return {s.ringFrame == 1 ? ButtonFace::Pressed : ButtonFace::Focus, false};
  if ((s.itemState & kSelected) || (s.checkMode && s.checked)) return {ButtonFace::Pressed, true};
  if (s.itemState & kDisabled) return {ButtonFace::Disabled, false};
  if (s.haveFocusImage && (s.itemState & kFocus)) return {ButtonFace::Focus, false};
  return {ButtonFace::Normal, false};
}
