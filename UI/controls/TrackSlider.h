#pragma once
#include <windows.h>

#include <functional>
#include <optional>

#include "MappedWindow.h"
#include "WindowMessage.h"
#include "SliderGeometry.h"

// Moves a slider's thumb to wParam without applying the level to the system.
constexpr UINT WM_SET_SLIDER_POS = WM_USER + 7;

// A horizontal level slider drawn from a track and a thumb bitmap. What a level drives is
// the owner's: the slider tells it each value the thumb moves to.
class TrackSlider : public MappedWindow {
public:
  // value: the level the thumb now stands for; apply: false when the thumb only shows a
  // level set elsewhere (WM_SET_SLIDER_POS), true when the level is to be set.
  using LevelHandler = std::function<void(int value, bool apply)>;
  void SetOnLevel(LevelHandler onLevel) { m_onLevel = std::move(onLevel); }
  // Bitmap resources of the track and the thumb; the thumb's size is its bitmap's (none
  // when it does not load). Before SetPos, which places the thumb by that size.
  void SetBitmaps(UINT track, UINT thumb);
  // The minimum is kept but the mapping always runs from 0 to the maximum.
  void SetRange(int minimum, int maximum);
  // Moves the thumb to the value and hands it on to be applied.
  void SetPos(int value, bool redraw);

  int GetValue() const { return m_value; }
  int GetThumbPos() const { return m_thumb; }

  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

protected:
  void OnSubclassed() override;

private:
  SliderGeometry Geometry() const { return {m_width, m_thumbWidth, m_maximum}; }
  void MoveThumb(int x, bool apply, std::optional<int> value);
  void ApplyValue(int value, bool apply);
  void Paint(HDC dc);

  LRESULT OnHitTest(WindowMessage& m);
  LRESULT OnPaint(WindowMessage& m);
  LRESULT OnButtonDown(WindowMessage& m);
  LRESULT OnMouseMove(WindowMessage& m);
  LRESULT OnButtonUp(WindowMessage& m);
  LRESULT OnSetSliderPos(WindowMessage& m);

  LevelHandler m_onLevel;
  UINT m_trackBitmap = 0;
  UINT m_thumbBitmap = 0;
  int m_minimum = 0;
  int m_maximum = 0;
  int m_height = 0;
  int m_width = 0;
  int m_thumbHeight = 0;
  int m_thumbWidth = 0;
  bool m_dragging = false;
  int m_thumb = 0;
  int m_value = 0;
};
