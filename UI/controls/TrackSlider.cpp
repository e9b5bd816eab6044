/*
 * Runs a slider on a static control: pointer messages and SetPos become a thumb position and a
 * value, which go to the owner's handler, and Paint draws the result. Subclassing resets the
 * range, thumb and value, so SetRange and SetBitmaps come after it and before SetPos. All moves
 * pass through MoveThumb and ApplyValue, which keep m_thumb and m_value in step.
 */
#include "TrackSlider.h"

#include "MessageMap.h"
#include "PaintWindow.h"
#include "SkinBitmap.h"

void TrackSlider::OnSubclassed() {
  m_minimum = m_maximum = 0;
  m_dragging = false;
  m_thumb = m_value = 0;
  // The size is measured only here; the geometry and the drawing use it from then on.
  RECT window = {};
  GetWindowRect(m_hwnd, &window);
  m_width = window.right - window.left;
  m_height = window.bottom - window.top;
}

void TrackSlider::SetBitmaps(UINT track, UINT thumb) {
  m_trackBitmap = track;
  m_thumbBitmap = thumb;
  // Zeroed first, so a thumb that does not load leaves no size from the previous one.
  m_thumbWidth = m_thumbHeight = 0;
  if (HBITMAP bitmap = LoadSkinBitmap(m_thumbBitmap)) {
    BITMAP bm = {};
    GetObjectA(bitmap, sizeof bm, &bm);
    m_thumbWidth = bm.bmWidth;
    m_thumbHeight = bm.bmHeight;
    DeleteObject(bitmap);
  }
}

void TrackSlider::SetRange(int minimum, int maximum) {
  m_minimum = minimum;
  m_maximum = maximum;
}

void TrackSlider::SetPos(int value, bool redraw) {
  // The value is passed along with its position so that it is kept exactly: with a width of 100, a
  // thumb of 10 and a maximum of 100, value 50 gives x 47 and thumb 42, and m_value stays 50.
  MoveThumb(PosFromValue(Geometry(), value), true, value);
  if (redraw)
    InvalidateRect(m_hwnd, nullptr, TRUE);
}

void TrackSlider::MoveThumb(int x, bool apply, std::optional<int> value) {
  // The :: picks the free function of SliderGeometry, which this method's own name hides.
  const ThumbMove move = ::MoveThumb(Geometry(), x, value);
  m_thumb = move.thumb;
  ApplyValue(move.value, apply);
}

void TrackSlider::ApplyValue(int value, bool apply) {
  // Stored before the handler runs, so GetValue already gives the new level inside it.
  m_value = value;
  if (m_onLevel)
    m_onLevel(value, apply);
}

void TrackSlider::Paint(HDC dc) {
  // The track goes first, as it wipes the thumb's old place and the thumb is drawn over it.
  if (HBITMAP track = LoadSkinBitmap(m_trackBitmap)) {
    BlitBitmap(dc, track, 0, 0, m_width, m_height);
    DeleteObject(track);
  }
  if (HBITMAP thumb = LoadSkinBitmap(m_thumbBitmap)) {
    BlitBitmap(dc, thumb, m_thumb, 0, m_thumbWidth, m_thumbHeight);
    DeleteObject(thumb);
  }
}

bool TrackSlider::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                       LRESULT& result) {
  using Map = MessageMap<TrackSlider>;
  static const Map map = {
      Map::OnMessage(WM_NCHITTEST, &TrackSlider::OnHitTest),
      Map::OnMessage(WM_PAINT, &TrackSlider::OnPaint),
      Map::OnMessage(WM_LBUTTONDOWN, &TrackSlider::OnButtonDown),
      Map::OnMessage(WM_MOUSEMOVE, &TrackSlider::OnMouseMove),
      Map::OnMessage(WM_LBUTTONUP, &TrackSlider::OnButtonUp),
      Map::OnMessage(WM_SET_SLIDER_POS, &TrackSlider::OnSetSliderPos),
  };
  return map.Process(*this, hwnd, msg, wParam, lParam, result);
}

// A static answers HTTRANSPARENT unless its template says SS_NOTIFY: the press would go to
// the dialog beneath, which moves the window instead of the thumb.
LRESULT TrackSlider::OnHitTest(WindowMessage&) {
  return HTCLIENT;
}

LRESULT TrackSlider::OnPaint(WindowMessage& m) {
  PaintWindow(m_hwnd, m.wParam, [this](HDC dc) { Paint(dc); });
  return 0;
}

LRESULT TrackSlider::OnButtonDown(WindowMessage& m) {
  // With the capture, moves and the release still arrive when the pointer leaves the slider;
  // without it a release elsewhere would leave m_dragging set.
  SetCapture(m_hwnd);
  SetFocus(m_hwnd);
  // Set before the position is tested, so a press left of the track's first stop still starts a
  // drag.
  m_dragging = true;
  const int x = static_cast<short>(LOWORD(m.lParam));
  if (!ClickMovesThumb(Geometry(), x))
    return 0;
  MoveThumb(x, true, std::nullopt);
  InvalidateRect(m_hwnd, nullptr, TRUE);
  m.claimed = false;
  return 0;
}

LRESULT TrackSlider::OnMouseMove(WindowMessage& m) {
  // Signed, because a captured pointer can be left of the slider: -5 would otherwise read as
  // 65531.
  const int x = static_cast<short>(LOWORD(m.lParam));
  // Past the drag limits the thumb stays at the last accepted position: with a width of 100 and a
  // thumb of 10, x 90 still counts and x 91 does not.
  if (!m_dragging || !DragMovesThumb(Geometry(), x))
    return 0;
  MoveThumb(x, true, std::nullopt);
  InvalidateRect(m_hwnd, nullptr, TRUE);
  m.claimed = false;
  return 0;
}

LRESULT TrackSlider::OnButtonUp(WindowMessage& m) {
  ReleaseCapture();
  m_dragging = false;
  InvalidateRect(m_hwnd, nullptr, TRUE);
  m.claimed = false;
  return 0;
}

// The level changed outside the dialer: show it and keep it as it is, without applying it.
LRESULT TrackSlider::OnSetSliderPos(WindowMessage& m) {
  const int value = static_cast<int>(m.wParam);
  // The handler is called here too, with apply false, so the owner learns the value.
  MoveThumb(PosFromValue(Geometry(), value), false, value);
  InvalidateRect(m_hwnd, nullptr, TRUE);
  return 0;
}
