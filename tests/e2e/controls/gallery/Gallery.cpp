/*
 * Runs a dialog that hosts the skinned controls and reports what happens to them as text other
 * programs can read. One message map routes its messages; the dialog's initialization binds each
 * wrapper member to its child window and gives it its look. Presses of Dial and finished cycles
 * are written to the events control. A cycle request opens and destroys further galleries one at a
 * time, carrying its progress in the posted messages themselves.
 */
#include "Gallery.h"

#include <commctrl.h>

#include <string>

#include "AppState.h"
#include "KeyPress.h"
#include "GalleryIds.h"
#include "MessageMap.h"
#include "RegionFromBitmap.h"
#include "resource.h"

namespace {
constexpr int kNumberLimit = 34;
constexpr COLORREF kMagenta = RGB(255, 0, 255);
}  // namespace

Gallery::Gallery(bool main, bool shaped)
    : MappedDialog(IDD_GALLERY), TooltipRelay(TTS_NOPREFIX | TTS_BALLOON, TTF_IDISHWND),
      BackgroundSkin(IDB_BACKGROUND), m_main(main), m_shaped(shaped) {}

Gallery::~Gallery() {
  // The body runs before the members are destroyed, so the window goes while the control wrappers
  // bound to its children still exist.
  DestroyWindow();
}

bool Gallery::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                   LRESULT& result) {
  using Map = MessageMap<Gallery>;
  // Built on the first message and shared by all galleries: it holds member pointers, and the
  // instance is passed to Process each time.
  static const Map map = {
      Map::Chain<TooltipRelay>(),
      Map::Chain<BackgroundSkin>(),
      Map::OnMessage(WM_INITDIALOG, &Gallery::OnInitDialog),
      Map::OnCommand(IDC_DIAL, &Gallery::OnDial),
      Map::OnMessage(WM_GALLERY_CYCLE, &Gallery::OnCycle),
      Map::OnMessage(WM_CLOSE, &Gallery::OnClose),
      Map::Chain<FrameSkin<Gallery>>(),
      Map::Reflect(),
  };
  return map.Process(*this, hwnd, msg, wParam, lParam, result);
}

LRESULT Gallery::OnInitDialog(WindowMessage& m) {
  FrameSkin<Gallery>::Init(GALLERY_TITLE, 25, 25, 0xD0A7A0, 3, 3);
  m_user.SubclassWindow(GetDlgItem(IDC_USERNAME));
  m_user.SetBitmap(IDB_USERNAME_BACK);
  m_user.SetLook("Tahoma", 14, FW_BOLD, 0, false, 0, 0, RGB(0x20, 0x30, 0x40));
  m_status.SubclassWindow(GetDlgItem(IDC_STATUS));
  m_status.SetBitmap(IDB_STATUS_BACK);
  m_status.SetLook("Tahoma", 14, FW_NORMAL, 0, true, 0xD0DFE0, 0xD0DFE0, 0);
  m_menu.SetFaces(IDB_MENU_CLOSED, IDB_MENU_OPEN);
  m_menu.Attach(GetDlgItem(IDC_MENU));
  m_menu.SetMenu(IDR_MAIN_MENU);
  m_number.SubclassWindow(GetDlgItem(IDC_NUMBER));
  m_number.SetColors(0, 0xD1D1D1);
  // Wired as the main window wires its number field.
  m_number.SetOnKey([](unsigned c) { PressNumberKey(c, g_bInCall); });
  // Enter goes through the button's own click, so it reaches OnDial and is counted like a mouse
  // press. The handle is read when the key comes, so m_dial may be bound further down.
  m_number.SetOnEnter([this] { SendMessageA(m_dial.hwnd(), BM_CLICK, 0, 0); });
  SendMessageA(m_number.hwnd(), EM_SETLIMITTEXT, kNumberLimit, 0);
  m_dial.SubclassWindow(GetDlgItem(IDC_DIAL));
  m_dial.LoadImages(IDB_DIAL_NORMAL, IDB_DIAL_PRESSED, IDB_DIAL_DISABLED, 0);
  m_clear.SubclassWindow(GetDlgItem(IDC_CLEAR));
  m_clear.LoadImages(IDB_CLEAR_NORMAL, IDB_CLEAR_PRESSED, IDB_CLEAR_DISABLED, 0);
  m_muteMic.SubclassWindow(GetDlgItem(IDC_MUTE_MIC));
  m_muteMic.LoadImages(IDB_MIC_NORMAL, IDB_MIC_MUTED, 0, 0);
  m_slider.SubclassWindow(GetDlgItem(IDC_GALLERY_SLIDER));
  m_slider.SetBitmaps(IDB_SLIDER_TRACK, IDB_SLIDER_THUMB);
  m_slider.SetRange(0, 255);
  m_slider.SetPos(169, true);
  m_note.SubclassWindow(GetDlgItem(IDC_GALLERY_NOTE));
  m_note.SetNormalColors(RGB(0x10, 0x30, 0x60), RGB(0xF4, 0xF8, 0xFF));
  SetWindowTextA(m_note.hwnd(), "a note in a colour field");
  m_recent.SubclassWindow(GetDlgItem(IDC_GALLERY_RECENT));
  HWND list = m_recent.hwnd();
  LVCOLUMNA column = {};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.cx = 140;
  // The structure's text pointer is not const, though inserting a column only reads it.
  column.pszText = const_cast<char*>("Number");
  ListView_InsertColumn(list, 0, &column);
  column.cx = 100;
  column.pszText = const_cast<char*>("When");
  ListView_InsertColumn(list, 1, &column);
  const char* calls[][2] = {{"600", "10:02"}, {"18005550100", "09:40"}, {"601", "yesterday"}};
  for (const auto& call : calls) {
    const int item = m_recent.InsertItem(-1, call[0], 0);
    ListView_SetItemText(list, item, 1, const_cast<char*>(call[1]));
  }
  if (m_shaped)
    SetWindowRegionFromBitmap(m.hwnd, IDB_MAIN_SHAPE, true, kMagenta);
  return TRUE;
}

LRESULT Gallery::OnDial(WindowMessage&) {
  // The running count makes each press change the text, so a second press reads "dial 2" and can
  // be told from the first.
  SetDlgItemTextA(m_hwnd, IDC_GALLERY_EVENTS, ("dial " + std::to_string(++m_dials)).c_str());
  return 0;
}

// One gallery per message, the rest posted after it: a window that handles no message for
// seconds (hundreds of galleries on a loaded machine) reads as hung to whoever asks it.
LRESULT Gallery::OnCycle(WindowMessage& m) {
  // wParam is how many are left, lParam how many have opened. From (3, 0) it posts (2, 1), then
  // (1, 2), then shows "cycled 3". A gallery that fails to open still uses up its turn, so the
  // total may be lower; zero shows "cycled 0".
  const int left = static_cast<int>(m.wParam);
  const int opened = static_cast<int>(m.lParam) + (left > 0 ? CycleGalleries(1) : 0);
  if (left > 1)
    PostMessageA(m_hwnd, WM_GALLERY_CYCLE, left - 1, opened);
  else
    SetDlgItemTextA(m_hwnd, IDC_GALLERY_EVENTS, ("cycled " + std::to_string(opened)).c_str());
  return 0;
}

LRESULT Gallery::OnClose(WindowMessage&) {
  DestroyWindow();
  // Only the main gallery may end the message loop; another one closing leaves the program
  // running.
  if (m_main)
    PostQuitMessage(0);
  return 0;
}

int CycleGalleries(int count) {
  int opened = 0;
  for (int i = 0; i < count; ++i) {
    // Scoped to one turn of the loop: its destructor closes the window before the next gallery is
    // made.
    Gallery gallery(false, false);
    if (HWND hwnd = gallery.Create(nullptr)) {
      ShowWindow(hwnd, SW_SHOWNOACTIVATE);
      // Paints at once, children included; no message loop runs before the window is destroyed, so
      // a queued paint would never come.
      RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      ++opened;
    }
  }
  return opened;
}
