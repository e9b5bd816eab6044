#pragma once
#include <windows.h>

#include <functional>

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

  // Bitmap resource ids in this order; 0 gives the slot a copy of the normal image.
  // False as soon as one does not load or cannot be built; the slots built so far stay.
  bool LoadImages(UINT normal, UINT pressed = 0, UINT disabled = 0, UINT focus = 0);
  // Only a check button takes a state; false otherwise.
  bool SetCheck(int state);
  bool GetCheck() const { return m_checked; }
  // Makes the button blink whatever its state: the source gives 1 for the pressed face, 2
  // for the focus face, -1 for none (the button's own state). Read at each drawing.
  void SetBlinkSource(std::function<int()> frame) { m_blinkFrame = std::move(frame); }
  void DrawItem(const DRAWITEMSTRUCT& item);

  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

protected:
  const char* BaseClassName() const override { return "BUTTON"; }
  void OnSubclassed() override { Init(); }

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
  std::function<int()> m_blinkFrame;
};
