/*
 * Tiles a bitmap behind a dialog by answering its colour messages with a pattern brush.
 * WM_INITDIALOG builds the brush, and it stays owned here until the next Init or the destructor,
 * because Windows keeps using the handle it is given without taking it over.
 */
#include "BackgroundSkin.h"

#include "AppModule.h"

BackgroundSkin::~BackgroundSkin() {
  FreeBrush();
}

void BackgroundSkin::Init(UINT bitmapId) {
  HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(g_AppModule.ResourceInstance(),
                                                   MAKEINTRESOURCEA(bitmapId), IMAGE_BITMAP, 0,
                                                   0, LR_CREATEDIBSECTION));
  FreeBrush();
  // The former brush is already gone, so a failed load leaves m_brush null.
  if (!bitmap)
    return;
  m_brush = CreatePatternBrush(bitmap);  // the brush keeps a copy of its own
  DeleteObject(bitmap);
}

bool BackgroundSkin::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                          LRESULT& result) {
  using Map = MessageMap<BackgroundSkin>;
  static const Map map = {
      Map::OnMessage(WM_INITDIALOG, &BackgroundSkin::OnInitDialog),
      Map::OnMessage(WM_CTLCOLORDLG, &BackgroundSkin::OnCtlColorDlg),
      Map::OnMessage(WM_CTLCOLORSTATIC, &BackgroundSkin::OnCtlColorStatic),
  };
  return map.Process(*this, hwnd, msg, wParam, lParam, result);
}

LRESULT BackgroundSkin::OnInitDialog(WindowMessage& m) {
  Init(m_bitmapId);
  m.claimed = false;  // the host initialises itself too
  return 0;
}

LRESULT BackgroundSkin::OnCtlColorDlg(WindowMessage&) {
  return reinterpret_cast<LRESULT>(m_brush);
}

LRESULT BackgroundSkin::OnCtlColorStatic(WindowMessage& m) {
  // The null brush fills nothing and the text draws no background, so the tiles show through.
  // Stock objects need no deleting.
  SetBkMode(reinterpret_cast<HDC>(m.wParam), TRANSPARENT);
  return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
}

void BackgroundSkin::FreeBrush() {
  if (m_brush)
    DeleteObject(m_brush);
  // Init and the destructor both come through here; the reset keeps a handle from being deleted
  // twice.
  m_brush = nullptr;
}
