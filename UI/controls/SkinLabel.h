#pragma once
#include <windows.h>

#include "MappedWindow.h"
#include "WindowMessage.h"

// A static text drawn over a background bitmap in its own font and colour, optionally with
// a one-pixel shadow. Every label is centred unless its template says SS_RIGHT.
class SkinLabel : public MappedWindow {
public:
  SkinLabel() = default;
  ~SkinLabel() override;

  // The background bitmap, from the next paint on.
  void SetBitmap(UINT bitmapId) { m_bitmapId = bitmapId; }
  // brushBitmapId's low 16 bits name the bitmap of the background brush; an id that names
  // none leaves the label without one.
  void SetLook(const char* faceName, int height, int weight, int italic, bool shadow,
               UINT brushBitmapId, COLORREF shadowColor, COLORREF textColor);

  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

protected:
  const char* BaseClassName() const override { return "STATIC"; }
  void OnSubclassed() override { ApplyLabelStyle(); }

private:
  void ApplyLabelStyle();
  void Paint(HDC dc);
  void FreeLook();

  LRESULT OnCreate(WindowMessage& m);
  LRESULT OnPaint(WindowMessage& m);
  LRESULT OnPrintClient(WindowMessage& m);
  LRESULT OnEraseBackground(WindowMessage& m);

  HFONT m_font = nullptr;
  HBRUSH m_brush = nullptr;
  COLORREF m_shadowColor = 0;
  COLORREF m_textColor = 0;
  bool m_shadow = false;
  UINT m_bitmapId = 0;
};
