/*
 * Restyles a static control and paints it: the background bitmap first, then the optional shadow,
 * then the text. SetLook builds the font and brush, which the label owns until the next SetLook or
 * its destruction. WM_PAINT and WM_PRINTCLIENT share Paint, which reads the style, the text and
 * the bitmap afresh each time, so only the look is kept between paints.
 */
#include "SkinLabel.h"

#include <string>

#include "BlendColor.h"
#include "MessageMap.h"
#include "PaintWindow.h"
#include "SkinBitmap.h"
#include "SkinLabelRules.h"

// The rules header repeats the system's values as plain numbers to do without windows.h; a number
// that differs stops the build here.
static_assert(skin_label::kClipSiblings == WS_CLIPSIBLINGS &&
              skin_label::kClipChildren == WS_CLIPCHILDREN && skin_label::kNotify == SS_NOTIFY &&
              skin_label::kCenter == SS_CENTER && skin_label::kRight == SS_RIGHT &&
              skin_label::kCenterImage == SS_CENTERIMAGE &&
              skin_label::kStaticEdge == WS_EX_STATICEDGE);
static_assert(skin_label::kDtCenter == DT_CENTER && skin_label::kDtRight == DT_RIGHT &&
              skin_label::kDtVCenter == DT_VCENTER && skin_label::kDtSingleLine == DT_SINGLELINE &&
              skin_label::kDtNoPrefix == DT_NOPREFIX);

namespace {
constexpr float kShadowBlend = 0.8f;

}  // namespace

SkinLabel::~SkinLabel() {
  FreeLook();
}

void SkinLabel::FreeLook() {
  if (m_font)
    DeleteObject(m_font);
  if (m_brush)
    DeleteObject(m_brush);
  // Cleared because SetLook may leave the brush unset when its bitmap does not load, and the
  // destructor comes through here again; a stale handle would be deleted twice.
  m_font = nullptr;
  m_brush = nullptr;
}

// Runs from OnSubclassed for a control that already exists and from OnCreate for one being
// created. It only adds style bits and removes the static edge, so a second run changes nothing.
void SkinLabel::ApplyLabelStyle() {
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(m_hwnd, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrA(m_hwnd, GWL_EXSTYLE));
  SetWindowLongPtrA(m_hwnd, GWL_STYLE, static_cast<LONG_PTR>(SkinLabelStyle(style)));
  SetWindowLongPtrA(m_hwnd, GWL_EXSTYLE, static_cast<LONG_PTR>(SkinLabelExStyle(exStyle)));
}

void SkinLabel::SetLook(const char* faceName, int height, int weight, int italic, bool shadow,
                        UINT brushBitmapId, COLORREF shadowColor, COLORREF textColor) {
  // The old font and brush go first, since their handles are overwritten below.
  FreeLook();
  LOGFONTA lf = {};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  // Only 1 gives italics; another nonzero value gives upright text.
  lf.lfItalic = italic == 1;
  lstrcpynA(lf.lfFaceName, faceName, LF_FACESIZE);
  m_font = CreateFontIndirectA(&lf);
  m_shadow = shadow;
  m_shadowColor = shadowColor;
  m_textColor = textColor;
  if (HBITMAP pattern = LoadSkinBitmap(LOWORD(brushBitmapId))) {
    m_brush = CreatePatternBrush(pattern);
    // The brush keeps its own copy of the pattern, so the bitmap can go at once.
    DeleteObject(pattern);
  }
  // Moves and resizes nothing: SWP_FRAMECHANGED makes the system work out the frame again, which a
  // style changed through SetWindowLongPtrA needs before it takes effect.
  SetWindowPos(m_hwnd, nullptr, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void SkinLabel::Paint(HDC dc) {
  RECT window = {};
  GetWindowRect(m_hwnd, &window);
  if (HBITMAP back = LoadSkinBitmap(m_bitmapId)) {
    BlitBitmap(dc, back, 0, 0, window.right - window.left, window.bottom - window.top);
    DeleteObject(back);
  }

  const UINT format = LabelTextFormat(static_cast<DWORD>(GetWindowLongPtrA(m_hwnd, GWL_STYLE)));
  // One character more than the length, for the terminating null: a text of 4 needs 5. The resize
  // then cuts the string to what was really copied, which also leaves an empty text valid.
  std::string text(static_cast<size_t>(GetWindowTextLengthA(m_hwnd)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(m_hwnd, &text[0], static_cast<int>(text.size()))));

  // The mode, font and colour are put back at the end, because with WM_PRINTCLIENT the device
  // context belongs to the sender.
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  // Without a font of its own the label uses the one already selected, and there is none to
  // restore.
  HGDIOBJ oldFont = m_font ? SelectObject(dc, m_font) : nullptr;
  const COLORREF oldColor = GetTextColor(dc);
  RECT client = {};
  GetClientRect(m_hwnd, &client);
  // Drawn before the text, one pixel right and down, so that the text covers it where they
  // overlap.
  if (m_shadow) {
    RECT shadow = client;
    shadow.left += 1;
    shadow.top += 1;
    SetTextColor(dc, BlendColor(kShadowBlend, m_shadowColor, m_textColor));
    DrawTextA(dc, text.c_str(), -1, &shadow, format);
  }
  SetTextColor(dc, m_textColor);
  DrawTextA(dc, text.c_str(), -1, &client, format);
  SetTextColor(dc, oldColor);
  if (oldFont)
    SelectObject(dc, oldFont);
  SetBkMode(dc, oldMode);
}

bool SkinLabel::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                     LRESULT& result) {
  using Map = MessageMap<SkinLabel>;
  static const Map map = {
      Map::OnMessage(WM_CREATE, &SkinLabel::OnCreate),
      Map::OnMessage(WM_PAINT, &SkinLabel::OnPaint),
      Map::OnMessage(WM_PRINTCLIENT, &SkinLabel::OnPrintClient),
      Map::OnMessage(WM_ERASEBKGND, &SkinLabel::OnEraseBackground),
  };
  return map.Process(*this, hwnd, msg, wParam, lParam, result);
}

LRESULT SkinLabel::OnCreate(WindowMessage& m) {
  ApplyLabelStyle();
  m.claimed = false;
  return 0;
}

LRESULT SkinLabel::OnPaint(WindowMessage& m) {
  PaintWindow(m_hwnd, m.wParam, [this](HDC dc) { Paint(dc); });
  return 0;
}

LRESULT SkinLabel::OnPrintClient(WindowMessage& m) {
  Paint(reinterpret_cast<HDC>(m.wParam));
  return 0;
}

LRESULT SkinLabel::OnEraseBackground(WindowMessage& m) {
  if (m_brush) {
    RECT client = {};
    GetClientRect(m_hwnd, &client);
    FillRect(reinterpret_cast<HDC>(m.wParam), &client, m_brush);
  }
  // Nonzero tells the system that the background is dealt with, also when there is no brush and
  // Paint alone covers the label.
  return 1;
}
