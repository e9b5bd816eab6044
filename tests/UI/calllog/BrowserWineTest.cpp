// The call-log window in the test's own process: the frame, its status bar and the browser
// view hosting a stand-in for the web-browser control (registered under the control's class
// id), so that the hosting, the navigation calls and the events are seen from both sides;
// then the same view hosting Wine's own control, which has no HTML engine here.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <exdispid.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "AppModule.h"
#include "BrowserFrame.h"
#include "BrowserView.h"
#include "FakeBrowser.h"
#include "MessageLoop.h"
#include "ui_driver.h"

namespace {

std::vector<std::wstring> g_opened;
void RecordOpened(const wchar_t* url) {
  g_opened.push_back(url);
}

// The address the dialer opens in the call-log tests, in either width.
constexpr char kCallLog[] = "http://calls.example:7878/user_calllog.php?accnumber=1001";
constexpr wchar_t kCallLogW[] = L"http://calls.example:7878/user_calllog.php?accnumber=1001";

// The thread's loop, as the program's: the view watches it for the user's input.
MessageLoop g_loop;

// The tick count the frames time the user's input by: it stands still unless a test moves
// it, so a slow machine lets no click lapse.
DWORD g_now;
DWORD WINAPI Now() {
  return g_now;
}

void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (g_loop.PreTranslateMessage(&msg))
      continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// Pumps this thread's messages until cond holds (bounded).
bool PumpUntil(const std::function<bool()>& cond) {
  DWORD start = GetTickCount();
  while (!cond()) {
    if (GetTickCount() - start > ui_driver::kWait)
      return false;
    Pump();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return true;
}

// A user's real click on a window of this thread. The driver waits until the click is taken
// from the queue, so it runs on a thread of its own while this one pumps.
bool UserClick(HWND window) {
  std::atomic<int> result{0};  // 1 clicked, 2 failed
  std::thread user([&] { result = ui_driver::Click(window) ? 1 : 2; });
  PumpUntil([&] { return result != 0; });
  user.join();
  return result == 1;
}

std::string PaneText(HWND bar, int pane) {
  char text[256] = "";
  SendMessageA(bar, SB_GETTEXTA, pane, reinterpret_cast<LPARAM>(text));
  return text;
}

// Event arguments as a browser passes them.
template <class Set>
VARIANT Argument(VARTYPE type, Set set) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = type;
  set(v);
  return v;
}
VARIANT Text(BSTR text) {
  return Argument(VT_BSTR, [&](VARIANT& v) { V_BSTR(&v) = text; });
}
VARIANT Long(LONG n) {
  return Argument(VT_I4, [&](VARIANT& v) { V_I4(&v) = n; });
}
VARIANT ByRef(VARIANT* inner) {
  return Argument(VT_VARIANT | VT_BYREF, [&](VARIANT& v) { V_VARIANTREF(&v) = inner; });
}
VARIANT BoolRef(VARIANT_BOOL* b) {
  return Argument(VT_BOOL | VT_BYREF, [&](VARIANT& v) { V_BOOLREF(&v) = b; });
}
// The window an event comes from (with a reference the caller releases), or none.
VARIANT Window(IUnknown* window) {
  return Argument(VT_DISPATCH, [&](VARIANT& v) {
    V_DISPATCH(&v) = nullptr;
    if (window)
      window->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&V_DISPATCH(&v)));
  });
}

class Browser : public ::testing::Test {
protected:
  // COM from before a fixture's members to after them: they register and make controls.
  Browser() : m_com(CoInitialize(nullptr)) {}
  ~Browser() override {
    if (SUCCEEDED(m_com))
      CoUninitialize();
  }

  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(m_com));
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    g_opened.clear();
    g_now = 1000;
    g_AppModule.AddMessageLoop(&g_loop);
  }
  void TearDown() override { g_AppModule.RemoveMessageLoop(); }

  // The status bar: the frame's only child besides the view.
  static HWND StatusBar(HWND frame) { return GetDlgItem(frame, 59393); }
  static HWND View(HWND frame) {
    for (HWND c = GetWindow(frame, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (c != StatusBar(frame))
        return c;
    return nullptr;
  }

  // A frame inside the page: another stand-in, the window of its events; the caller releases
  // it.
  static IUnknown* NewFrame() {
    IUnknown* frame = nullptr;
    EXPECT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER,
                                           IID_IUnknown, reinterpret_cast<void**>(&frame))));
    return frame;
  }

  // BeforeNavigate2 from the browser itself (top) or from a frame of its page; true when
  // the view cancelled it.
  static bool BeforeNavigate(FakeBrowserLog& log, const wchar_t* url, IUnknown* window) {
    BSTR address = SysAllocString(url);
    VARIANT inner = Text(address);
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT empty;
    VariantInit(&empty);
    std::vector<VARIANT> args = {Window(window), ByRef(&inner), ByRef(&empty), ByRef(&empty),
                                 ByRef(&empty), ByRef(&empty), BoolRef(&cancel)};
    EXPECT_TRUE(FireEvent(log, DISPID_BEFORENAVIGATE2, args));
    if (V_DISPATCH(&args[0]))
      V_DISPATCH(&args[0])->Release();
    SysFreeString(address);
    return cancel == VARIANT_TRUE;
  }

  // A navigation's end as the browser tells it (NavigateComplete2 or DocumentComplete), from
  // the browser itself (top) or from a frame of its page.
  static void Completed(FakeBrowserLog& log, DISPID event, const wchar_t* url,
                        IUnknown* window) {
    BSTR address = SysAllocString(url);
    VARIANT inner = Text(address);
    std::vector<VARIANT> args = {Window(window), ByRef(&inner)};
    EXPECT_TRUE(FireEvent(log, event, args));
    if (V_DISPATCH(&args[0]))
      V_DISPATCH(&args[0])->Release();
    SysFreeString(address);
  }

private:
  HRESULT m_com;
};

// The frame over a stand-in, shown (without taking the foreground) and sent to the call log.
class CallLogPage : public Browser {
protected:
  void SetUp() override {
    Browser::SetUp();
    ASSERT_TRUE(fake.Registered());
    ASSERT_NE(frame.Create(nullptr), nullptr);
    ShowWindow(frame.hwnd(), SW_SHOWNOACTIVATE);
    frame.ShowUrl(kCallLog);
    shown = log.navigations.size();
  }
  void TearDown() override {
    DestroyWindow(frame.hwnd());
    Browser::TearDown();
  }

  FakeBrowserLog log;
  FakeBrowserRegistration fake{&log};
  BrowserFrame frame{&RecordOpened, &Now};
  size_t shown = 0;  // the stand-in's navigations so far
};

TEST_F(Browser, FrameHostsTheControlInPlaceWithThreePanesAndAnEmptyPage) {
  FakeBrowserLog log;
  FakeBrowserRegistration fake(&log);
  ASSERT_TRUE(fake.Registered());
  BrowserFrame frame(&RecordOpened, &Now);
  ASSERT_NE(frame.Create(nullptr), nullptr);
  EXPECT_EQ(frame.Created(), frame.hwnd());
  HWND bar = StatusBar(frame.hwnd());
  HWND view = View(frame.hwnd());
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(view, nullptr);

  // Active in place in the view, inside the frame, showing the empty page, events connected.
  EXPECT_EQ(log.verb, OLEIVERB_INPLACEACTIVATE);
  EXPECT_EQ(log.verbParent, view);
  EXPECT_EQ(log.frameWindow, frame.hwnd());
  EXPECT_EQ(GetParent(log.window), view);
  ASSERT_EQ(log.navigations.size(), 1u);
  EXPECT_EQ(log.navigations[0].url, L"about:blank");
  EXPECT_EQ(log.advised, 1);
  EXPECT_EQ(PaneText(bar, 0), "Ready");

  // Resized: the control fills the view, the view the frame above the bar; the panes are
  // the rest, 30 and 50 pixels.
  SetWindowPos(frame.hwnd(), nullptr, 0, 0, 640, 420, SWP_NOZORDER | SWP_NOMOVE);
  ShowWindow(frame.hwnd(), SW_SHOWNOACTIVATE);  // the foreground is for tests of real input
  frame.SetCaption("Account Balance");
  RECT viewClient, frameClient, barRect, viewRect;
  GetClientRect(view, &viewClient);
  GetClientRect(frame.hwnd(), &frameClient);
  GetWindowRect(bar, &barRect);
  GetWindowRect(view, &viewRect);
  EXPECT_EQ(log.objectRect.right, viewClient.right);
  EXPECT_EQ(log.objectRect.bottom, viewClient.bottom);
  EXPECT_EQ(viewRect.bottom - viewRect.top + barRect.bottom - barRect.top, frameClient.bottom);
  int parts[3] = {};
  ASSERT_EQ(SendMessageA(bar, SB_GETPARTS, 3, reinterpret_cast<LPARAM>(parts)), 3);
  EXPECT_EQ(parts[1] - parts[0], 30);
  EXPECT_EQ(parts[2], -1);
  EXPECT_EQ(parts[0], frameClient.right - 80);
  char caption[64] = "";
  GetWindowTextA(frame.hwnd(), caption, sizeof caption);
  EXPECT_STREQ(caption, "Account Balance");
  Pump();
  ui_driver::SaveScreenshot(ui_driver::CaptureWindow(frame.hwnd()), "Browser",
                            "frame-with-stand-in");

  // Ended with its owner: Quit, then the events disconnected and the control closed and let
  // go.
  DestroyWindow(frame.hwnd());
  EXPECT_EQ(log.quits, 1);
  EXPECT_EQ(log.unadvised, 1);
  EXPECT_EQ(log.closes, 1);
  EXPECT_TRUE(log.siteCleared);
  EXPECT_TRUE(log.destroyed);
  EXPECT_EQ(frame.Created(), nullptr);
}

TEST_F(Browser, ShowUrlCentresOnTheOwnerAndNavigatesWithItsArguments) {
  FakeBrowserLog log;
  FakeBrowserRegistration fake(&log);
  HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, 100, 80, 300, 200,
                               nullptr, nullptr, nullptr, nullptr);
  BrowserFrame frame(&RecordOpened, &Now);
  ASSERT_NE(frame.Create(owner), nullptr);
  SetWindowPos(frame.hwnd(), nullptr, 0, 0, 400, 300, SWP_NOZORDER);
  ASSERT_TRUE(SUCCEEDED(frame.ShowUrl("http://calls.example/log.php?accnumber=1001")));
  RECT r;
  GetWindowRect(frame.hwnd(), &r);
  EXPECT_EQ((r.left + r.right) / 2, 250);
  EXPECT_EQ((r.top + r.bottom) / 2, 180);
  ASSERT_EQ(log.navigations.size(), 2u);
  const FakeNavigation& n = log.navigations[1];
  EXPECT_EQ(n.url, L"http://calls.example/log.php?accnumber=1001");
  EXPECT_EQ(n.flagsType, VT_I4);
  EXPECT_EQ(n.flags, 0);
  EXPECT_EQ(n.target, L"");
  EXPECT_EQ(n.headers, L"");
  EXPECT_EQ(n.postType, VT_EMPTY);

  // Closing hides the frame and empties the page; the window stays.
  SendMessageA(frame.hwnd(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(frame.hwnd()));
  EXPECT_FALSE(IsWindowVisible(frame.hwnd()));
  EXPECT_EQ(log.navigations.back().url, L"about:blank");
  EXPECT_EQ(log.quits, 0);
  DestroyWindow(owner);  // takes the owned frame with it
  EXPECT_FALSE(IsWindow(frame.hwnd()));
  EXPECT_EQ(log.quits, 1);
}

TEST_F(Browser, ViewNavigatesWithPostDataOnlyWhenGivenALength) {
  FakeBrowserLog log;
  FakeBrowserRegistration fake(&log);
  HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr,
                                nullptr, nullptr);
  BrowserView view(&RecordOpened);
  ASSERT_NE(view.Create(parent, nullptr), nullptr);
  ASSERT_TRUE(SUCCEEDED(view.Navigate("http://h/x", 4, "frame", "a=1", 3, "X-Y: z\r\n")));
  ASSERT_TRUE(SUCCEEDED(view.Navigate("http://h/y", 0, nullptr, "ignored", 0)));
  ASSERT_EQ(log.navigations.size(), 3u);
  EXPECT_EQ(log.navigations[1].postType, VT_ARRAY | VT_UI1);
  EXPECT_EQ(log.navigations[1].post, "a=1");
  EXPECT_EQ(log.navigations[1].flags, 4);
  EXPECT_EQ(log.navigations[1].target, L"frame");
  EXPECT_EQ(log.navigations[1].headers, L"X-Y: z\r\n");
  EXPECT_EQ(log.navigations[2].postType, VT_EMPTY);
  DestroyWindow(parent);
}

TEST_F(Browser, EventsWriteTheStatusAndProgressPanes) {
  FakeBrowserLog log;
  FakeBrowserRegistration fake(&log);
  BrowserFrame frame(&RecordOpened, &Now);
  ASSERT_NE(frame.Create(nullptr), nullptr);
  HWND bar = StatusBar(frame.hwnd());

  BSTR status = SysAllocString(L"Opening page caf\u00e9...");
  EXPECT_TRUE(FireEvent(log, DISPID_STATUSTEXTCHANGE, {Text(status)}));
  SysFreeString(status);
  EXPECT_EQ(PaneText(bar, 0), "Opening page caf\xe9...");  // the system code page (1252)

  struct Case {
    LONG progress, maximum;
    const char* text;
  } cases[] = {{50, 200, "25%"}, {-1, 1000, "0%"}, {10, 0, ""}, {300, 200, ""}};
  for (const Case& c : cases) {
    SendMessageA(bar, SB_SETTEXTA, 2, reinterpret_cast<LPARAM>("before"));
    EXPECT_TRUE(FireEvent(log, DISPID_PROGRESSCHANGE, {Long(c.progress), Long(c.maximum)}));
    EXPECT_EQ(PaneText(bar, 2), c.text) << c.progress << "/" << c.maximum;
  }
  EXPECT_TRUE(FireEvent(log, DISPID_NAVIGATECOMPLETE2, {Window(nullptr), Long(0)}));
  EXPECT_EQ(PaneText(bar, 2), "Done");
  // Events that show nothing leave the panes alone, the title the caption.
  frame.SetCaption("Account Balance");
  BSTR title = SysAllocString(L"Call log");
  EXPECT_TRUE(FireEvent(log, DISPID_TITLECHANGE, {Text(title)}));
  SysFreeString(title);
  char caption[64] = "";
  GetWindowTextA(frame.hwnd(), caption, sizeof caption);
  EXPECT_STREQ(caption, "Account Balance");
  EXPECT_EQ(PaneText(bar, 2), "Done");
  EXPECT_EQ(PaneText(bar, 1), "");
  DestroyWindow(frame.hwnd());
}

TEST_F(CallLogPage, ForeignAddressesAreCancelledAndOneOpensOutsidePerUserClick) {
  EXPECT_FALSE(BeforeNavigate(log, kCallLogW, log.self));
  EXPECT_FALSE(BeforeNavigate(log, L"http://calls.example/other.php", log.self));
  EXPECT_TRUE(g_opened.empty());

  // A page going elsewhere by itself: cancelled, nothing opened.
  EXPECT_TRUE(BeforeNavigate(log, L"http://www.example.org/offer", log.self));
  EXPECT_TRUE(g_opened.empty());
  // After the user's click one address goes outside; the page's next is only cancelled.
  ASSERT_TRUE(UserClick(log.window));
  EXPECT_TRUE(BeforeNavigate(log, L"http://www.example.org/offer", log.self));
  EXPECT_TRUE(BeforeNavigate(log, L"http://www.example.org/more", log.self));
  ASSERT_EQ(g_opened.size(), 1u);
  EXPECT_EQ(g_opened[0], L"http://www.example.org/offer");

  // A frame of the page going elsewhere, a program's path or a script: cancelled, nothing
  // opened, also just after a click.
  ASSERT_TRUE(UserClick(log.window));
  IUnknown* other = NewFrame();
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(BeforeNavigate(log, L"http://ads.example.net/", other));
  EXPECT_TRUE(BeforeNavigate(log, L"javascript:window.open('http://ads.example.net/')", other));
  EXPECT_TRUE(BeforeNavigate(log, L"res://ieframe.dll/navcancl.htm", other));
  other->Release();
  EXPECT_TRUE(BeforeNavigate(log, L"file:///C:/windows/system32/calc.exe", log.self));
  EXPECT_TRUE(BeforeNavigate(log, L"javascript:location='http://www.example.org/'", log.self));
  EXPECT_EQ(g_opened.size(), 1u);

  // Pop-ups: cancelled; the one whose address is told opens outside, with the click still
  // unused; the next without a click does not.
  VARIANT_BOOL cancel = VARIANT_FALSE;
  IDispatch* none = nullptr;
  VARIANT window;
  VariantInit(&window);
  V_VT(&window) = VT_DISPATCH | VT_BYREF;
  V_DISPATCHREF(&window) = &none;
  EXPECT_TRUE(FireEvent(log, DISPID_NEWWINDOW2, {window, BoolRef(&cancel)}));
  EXPECT_EQ(cancel, VARIANT_TRUE);
  EXPECT_EQ(g_opened.size(), 1u);
  BSTR referrer = SysAllocString(L"http://calls.example:7878/user_calllog.php");
  BSTR popup = SysAllocString(L"http://www.example.org/popup");
  auto newWindow3 = [&] {
    cancel = VARIANT_FALSE;
    EXPECT_TRUE(FireEvent(log, DISPID_NEWWINDOW3,
                          {window, BoolRef(&cancel), Long(0), Text(referrer), Text(popup)}));
    EXPECT_EQ(cancel, VARIANT_TRUE);
  };
  newWindow3();
  ASSERT_EQ(g_opened.size(), 2u);
  EXPECT_EQ(g_opened[1], L"http://www.example.org/popup");
  newWindow3();
  EXPECT_EQ(g_opened.size(), 2u);
  SysFreeString(referrer);
  SysFreeString(popup);
}

TEST_F(CallLogPage, AClickLeftUnusedLapses) {
  // A page's script going elsewhere long after the user's click: cancelled, nothing opened.
  ASSERT_TRUE(UserClick(log.window));
  g_now += kHandOutLifetime + 1;
  EXPECT_TRUE(BeforeNavigate(log, L"http://www.example.org/offer", log.self));
  EXPECT_TRUE(g_opened.empty());
  // Within the time after a click, the address goes outside.
  ASSERT_TRUE(UserClick(log.window));
  g_now += kHandOutLifetime;
  EXPECT_TRUE(BeforeNavigate(log, L"http://www.example.org/offer", log.self));
  ASSERT_EQ(g_opened.size(), 1u);
  EXPECT_EQ(g_opened[0], L"http://www.example.org/offer");
}

TEST_F(CallLogPage, ACompletedNavigationOffTheCallLogHostGivesWayToTheEmptyPage) {
  // The call-log page, its host and the empty page stay, in either event.
  for (DISPID event : {DISPID_NAVIGATECOMPLETE2, DISPID_DOCUMENTCOMPLETE}) {
    Completed(log, event, kCallLogW, log.self);
    Completed(log, event, L"http://calls.example/other.php", log.self);
    Completed(log, event, L"about:blank", log.self);
  }
  EXPECT_EQ(log.navigations.size(), shown);

  // Landed elsewhere with no BeforeNavigate2 before (a server's redirect): the empty page
  // instead, and nothing opened without a click.
  struct Case {
    DISPID event;
    const wchar_t* url;
  } cases[] = {
      {DISPID_NAVIGATECOMPLETE2, L"http://www.example.org/landing"},
      {DISPID_DOCUMENTCOMPLETE, L"https://calls.example.evil.net/"},
      {DISPID_DOCUMENTCOMPLETE, L"javascript:'<h1>x</h1>'"},
      {DISPID_NAVIGATECOMPLETE2, L"file:///C:/windows/win.ini"},
  };
  for (const Case& c : cases) {
    size_t before = log.navigations.size();
    Completed(log, c.event, c.url, log.self);
    ASSERT_EQ(log.navigations.size(), before + 1) << c.event;
    EXPECT_EQ(log.navigations.back().url, L"about:blank");
  }
  EXPECT_TRUE(g_opened.empty());

  // After the user's click (a link on the call-log host that the server redirects), the
  // address where it landed goes outside once.
  ASSERT_TRUE(UserClick(log.window));
  Completed(log, DISPID_NAVIGATECOMPLETE2, L"http://www.example.org/landing", log.self);
  Completed(log, DISPID_DOCUMENTCOMPLETE, L"http://www.example.org/landing", log.self);
  EXPECT_EQ(log.navigations.back().url, L"about:blank");
  ASSERT_EQ(g_opened.size(), 1u);
  EXPECT_EQ(g_opened[0], L"http://www.example.org/landing");

  // A frame of the page is judged before it navigates only.
  IUnknown* other = NewFrame();
  ASSERT_NE(other, nullptr);
  size_t before = log.navigations.size();
  Completed(log, DISPID_DOCUMENTCOMPLETE, L"http://ads.example.net/", other);
  other->Release();
  EXPECT_EQ(log.navigations.size(), before);
}

TEST_F(CallLogPage, TheServicesRedirectOfTheProgramsOwnNavigationIsShown) {
  // The service sends the dialer's address to its www host's https: that page shows, and its
  // host is the call log's.
  EXPECT_FALSE(BeforeNavigate(log, kCallLogW, log.self));
  const wchar_t settled[] = L"https://www.calls.example/user_calllog.php?accnumber=1001";
  Completed(log, DISPID_NAVIGATECOMPLETE2, settled, log.self);
  Completed(log, DISPID_DOCUMENTCOMPLETE, settled, log.self);
  EXPECT_EQ(log.navigations.size(), shown);
  EXPECT_FALSE(BeforeNavigate(log, L"https://www.calls.example/details.php?month=3", log.self));
  log.pages[log.self] = settled;
  EXPECT_FALSE(BeforeNavigate(log, L"javascript:showMonth(3)", log.self));

  // Other hosts still go outside only after a click, and the page's own landing elsewhere
  // gives way to the empty page.
  EXPECT_TRUE(BeforeNavigate(log, L"http://www.example.org/offer", log.self));
  Completed(log, DISPID_NAVIGATECOMPLETE2, L"http://www.example.org/landing", log.self);
  ASSERT_EQ(log.navigations.size(), shown + 1);
  EXPECT_EQ(log.navigations.back().url, L"about:blank");

  // Opened again, and the page's own navigation begins before the program's has landed:
  // where that one is redirected is not followed.
  frame.ShowUrl(kCallLog);
  EXPECT_FALSE(BeforeNavigate(log, L"http://calls.example/out.php?to=offer", log.self));
  Completed(log, DISPID_NAVIGATECOMPLETE2, L"http://www.example.org/landing", log.self);
  ASSERT_EQ(log.navigations.size(), shown + 3);
  EXPECT_EQ(log.navigations.back().url, L"about:blank");
  EXPECT_TRUE(g_opened.empty());
}

TEST_F(CallLogPage, ErrorPagesAndTheCallLogPagesOwnScriptsStay) {
  // The page could not be loaded: the browser shows its own error page, from start to end.
  const wchar_t error[] =
      L"res://ieframe.dll/dnserror.htm#http://calls.example:7878/user_calllog.php";
  EXPECT_FALSE(BeforeNavigate(log, error, log.self));
  log.pages[log.self] = error;
  Completed(log, DISPID_NAVIGATECOMPLETE2, error, log.self);
  Completed(log, DISPID_DOCUMENTCOMPLETE, error, log.self);
  EXPECT_EQ(log.navigations.size(), shown);

  // The call-log page's own script links run, also in a frame of the call-log host; those of
  // a frame from another host do not.
  log.pages[log.self] = kCallLogW;
  EXPECT_FALSE(BeforeNavigate(log, L"javascript:showMonth(3)", log.self));
  IUnknown* other = NewFrame();
  ASSERT_NE(other, nullptr);
  log.pages[other] = L"http://calls.example/calls_frame.php";
  EXPECT_FALSE(BeforeNavigate(log, L"javascript:showMonth(3)", other));
  log.pages[other] = L"http://ads.example.net/banner";
  EXPECT_TRUE(BeforeNavigate(log, L"javascript:showMonth(3)", other));
  other->Release();
  EXPECT_EQ(log.navigations.size(), shown);
  EXPECT_TRUE(g_opened.empty());
}

// Wine's own control without an HTML engine: what it gives of the hosting and navigation.
TEST_F(Browser, WinesControlIsHostedAndItsNavigationsAreJudged) {
  BrowserFrame frame(&RecordOpened, &Now);
  ASSERT_NE(frame.Create(nullptr), nullptr);
  HWND view = View(frame.hwnd());
  ASSERT_NE(view, nullptr);
  IWebBrowser2* browser = nullptr;
  // The view's host window holds the control; reach it as the host's own caller would.
  AxHostWindow* host = static_cast<AxHostWindow*>(MappedWindow::FromHandle(view));
  ASSERT_NE(host, nullptr);
  ASSERT_TRUE(SUCCEEDED(host->QueryControl(IID_IWebBrowser2, reinterpret_cast<void**>(&browser))));
  // The control made its window inside the view.
  EXPECT_NE(GetWindow(view, GW_CHILD), nullptr);

  frame.SetCaption("Account Balance");
  ShowWindow(frame.hwnd(), SW_SHOWNOACTIVATE);
  EXPECT_TRUE(SUCCEEDED(frame.ShowUrl("http://127.0.0.1:9/user_calllog.php?accnumber=1001")));
  // A page's way elsewhere after the user's click, as the control reports it.
  ASSERT_TRUE(UserClick(view));
  BSTR foreign = SysAllocString(L"http://www.example.org/");
  VARIANT empty;
  VariantInit(&empty);
  browser->Navigate(foreign, &empty, &empty, &empty, &empty);
  SysFreeString(foreign);
  EXPECT_TRUE(PumpUntil([] { return !g_opened.empty(); }));
  ASSERT_FALSE(g_opened.empty());
  EXPECT_EQ(g_opened[0], L"http://www.example.org/");
  ui_driver::SaveScreenshot(ui_driver::CaptureWindow(frame.hwnd()), "Browser", "frame-wine-control");
  browser->Release();
  SendMessageA(frame.hwnd(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(frame.hwnd()));
  DestroyWindow(frame.hwnd());
}

}  // namespace
