#pragma once
#include <windows.h>

#include "MappedWindow.h"
#include "WindowMessage.h"
#include "SkinButtonRules.h"

// An owner-drawn push or check button whose face is one of four bitmaps (normal, pressed,
// disabled, focus), each stretched to the button by a nine-part copy and drawn with
// magenta transparent. The host reflects WM_CTLCOLORBTN, WM_DRAWITEM and WM_COMMAND back
// to it.
class SkinButton : public MappedWindow {
public:
  SkinButton() = default;
  ~SkinButton() override;

  bool SubclassWindow(HWND hwnd);

  // Bitmap resource ids in this order; 0 gives the slot a copy of the normal image.
  // False as soon as one does not load or cannot be built; the slots built so far stay.
  bool LoadImages(UINT normal, UINT pressed = 0, UINT disabled = 0, UINT focus = 0);
  // Only a check button takes a state; false otherwise.
  bool SetCheck(int state);
  bool GetCheck() const { return m_checked; }
  void DrawItem(const DRAWITEMSTRUCT& item);

  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

protected:
  const char* BaseClassName() const override { return "BUTTON"; }

private:
  static constexpr COLORREF kKeyColor = RGB(255, 0, 255);
  static constexpr int kSlots = 4;  // in ButtonFace order

  void Init();
  bool MakeStateImage(int slot, HBITMAP source);
  void FreeImages();

  LRESULT OnCreate(WindowMessage& m);
  LRESULT OnCtlColorButton(WindowMessage& m);
  LRESULT OnDrawItem(WindowMessage& m);
  LRESULT OnClicked(WindowMessage& m);
  LRESULT OnDoubleClick(WindowMessage& m);
  LRESULT OnGetCheck(WindowMessage& m);

  HBITMAP m_images[kSlots] = {};
  bool m_checkMode = false;
  bool m_checked = false;
};
