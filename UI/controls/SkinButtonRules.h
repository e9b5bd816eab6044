#pragma once
#include <cstdint>

// The decisions of the skinned button, kept apart from the window so they can be tested
// anywhere. Style and state values are the system's (BS_*, ODS_*).
namespace skin_button {
constexpr uint32_t kTypeMask = 0x0F;
constexpr uint32_t kCheckBox = 2;         // BS_CHECKBOX
constexpr uint32_t kAutoCheckBox = 3;     // BS_AUTOCHECKBOX
constexpr uint32_t kOwnerDraw = 11;       // BS_OWNERDRAW
// Set on a former auto check box: its owner sets the state, a click does not.
constexpr uint32_t kOwnerSetsCheck = 0x2000;
constexpr uint32_t kSelected = 0x01;      // ODS_SELECTED
constexpr uint32_t kDisabled = 0x04;      // ODS_DISABLED
constexpr uint32_t kFocus = 0x10;         // ODS_FOCUS
}  // namespace skin_button

struct ButtonInit {
  bool checkMode;
  uint32_t style;  // the style the button gets: owner-drawn, marker added where it applies
};
ButtonInit SkinButtonInitStyle(uint32_t style);

// A click flips a check button unless its owner sets the state.
bool ClickFlipsCheck(bool checkMode, uint32_t style);

// The slots in the order their resources are given.
enum class ButtonFace { Normal, Pressed, Disabled, Focus };

struct ButtonDrawState {
  int ringFrame;      // the blink source's frame: -1 none, 1 pressed face, 2 focus face
  bool blinks;        // the button has a blink source (the Dial/Answer button while a call rings)
  uint32_t itemState; // ODS_* bits of the draw request
  bool checkMode;
  bool checked;
  bool haveFocusImage;
};

struct FaceChoice {
  ButtonFace face;
  bool textPressed;  // the caption moves 2 pixels right and down
};
FaceChoice ChooseButtonFace(const ButtonDrawState& s);
