/*
 * Hosts a browser view above a status bar and keeps both fitted to the frame. Creation builds the
 * bar, then the view that receives its handle, then lays them out; later size messages repeat the
 * layout. Closing only hides the frame, so the same window and view can be shown again until
 * destruction quits the view.
 */
#include "BrowserFrame.h"

#include <commctrl.h>

#include "AppModule.h"
#include "CentreOnOwner.h"
#include "MessageMap.h"
#include "resource.h"

namespace {
constexpr UINT kStatusBarId = 59393;
// Right to left: the progress pane (1099) and an empty one (1100); the status text takes
// the rest.
constexpr int kProgressWidth = 50;
constexpr int kEmptyWidth = 30;
constexpr int kWidth = 800;
constexpr int kHeight = 600;
}  // namespace

bool BrowserFrame::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                        LRESULT& result) {
  using Map = MessageMap<BrowserFrame>;
  static const Map map = {
      Map::OnMessage(WM_CREATE, &BrowserFrame::OnCreate),
      Map::OnMessage(WM_SIZE, &BrowserFrame::OnSize),
      Map::OnMessage(WM_CLOSE, &BrowserFrame::OnClose),
      Map::OnMessage(WM_DESTROY, &BrowserFrame::OnDestroy),
  };
  return map.Process(*this, hwnd, msg, wParam, lParam, result);
}

HWND BrowserFrame::Create(HWND parent) {
  RECT rect = {0, 0, kWidth, kHeight};
  return MappedWindow::Create(parent, rect, "",
                              WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
}

// Does nothing before WM_CREATE has been handled or after WM_DESTROY, since m_created is null
// then.
void BrowserFrame::SetCaption(const char* text) {
  if (m_created)
    SetWindowTextA(m_created, text);
}

HRESULT BrowserFrame::ShowUrl(const char* url, DWORD flags, const char* targetFrame) {
  ::CentreOnOwner(m_hwnd);
  return m_view.Navigate(url, flags, targetFrame);
}

LRESULT BrowserFrame::OnCreate(WindowMessage& m) {
  char ready[64] = "";
  LoadStringA(g_AppModule.ResourceInstance(), IDS_READY, ready, sizeof ready);
  m_statusBar = CreateStatusWindowA(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | SBARS_SIZEGRIP,
                                    ready, m.hwnd, kStatusBarId);
  m_view.Create(m.hwnd, m_statusBar);
  m_created = m.hwnd;
  Layout();
  return 0;
}

LRESULT BrowserFrame::OnSize(WindowMessage&) {
  Layout();
  return 0;
}

void BrowserFrame::Layout() {
  // A size message can arrive before OnCreate has made the bar.
  if (!m_statusBar)
    return;
  // The bar repositions itself on WM_SIZE, so this must precede reading its rectangle for the
  // view's height.
  SendMessageA(m_statusBar, WM_SIZE, 0, 0);
  RECT client, bar;
  GetClientRect(m_hwnd, &client);
  GetWindowRect(m_statusBar, &bar);
  int right = client.right;
  // Values are the panes' right edges, with -1 reaching the bar's end: a client width of 784 gives
  // 704, 734 and -1.
  int parts[3] = {right - kEmptyWidth - kProgressWidth, right - kProgressWidth, -1};
  // Keeps the edges from going negative or out of order in a narrow frame: a width of 40 gives -40
  // and -10, both raised to 0.
  if (parts[0] < 0)
    parts[0] = 0;
  if (parts[1] < parts[0])
    parts[1] = parts[0];
  SendMessageA(m_statusBar, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(parts));
  int viewHeight = client.bottom - (bar.bottom - bar.top);
  if (m_view.hwnd())
    MoveWindow(m_view.hwnd(), 0, 0, client.right, viewHeight > 0 ? viewHeight : 0, TRUE);
}

// Navigating to a blank page unloads the current one, which would otherwise stay loaded in the
// hidden window.
LRESULT BrowserFrame::OnClose(WindowMessage&) {
  ShowWindow(m_hwnd, SW_HIDE);
  m_view.Navigate("about:blank");
  return 0;
}

LRESULT BrowserFrame::OnDestroy(WindowMessage& m) {
  m.claimed = false;
  m_view.Quit();
  m_created = nullptr;
  return 0;
}
