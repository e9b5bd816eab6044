#pragma once
#include <windows.h>

#include "MessageMap.h"

// Dialog mix-in: the dialog's background is a bitmap tiled, and static controls draw with a
// transparent background over it. Chain it before the host's own entries, so no later handler
// (nor a child's reflected one) sees the two colour messages.
class BackgroundSkin {
public:
  // The owner's bitmap resource for the tile, loaded when the dialog initialises.
  explicit BackgroundSkin(UINT bitmapId) : m_bitmapId(bitmapId) {}
  ~BackgroundSkin();
  BackgroundSkin(const BackgroundSkin&) = delete;
  BackgroundSkin& operator=(const BackgroundSkin&) = delete;

  // The brush becomes a tile of bitmap resource bitmapId; none when the bitmap does not load.
  void Init(UINT bitmapId);
  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

private:
  LRESULT OnInitDialog(WindowMessage& m);
  LRESULT OnCtlColorDlg(WindowMessage& m);
  LRESULT OnCtlColorStatic(WindowMessage& m);
  void FreeBrush();

  UINT m_bitmapId;
  HBRUSH m_brush = nullptr;
};
