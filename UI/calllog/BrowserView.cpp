/*
 * Hosts the web-browser control and applies the rules of BrowserRules to its events. OnCreate
 * makes the control, connects the event sink and only then loads the empty page; from there
 * OnEvent passes each navigation to BeforeNavigate on the way out and to NavigationComplete on
 * landing. Both compare against m_home, which Navigate sets and a redirect of the program's own
 * navigation may replace. PreTranslateMessage records user input, which HandOutside later spends.
 * OnDestroy undoes the setup and nulls the pointers, so the destructor finds nothing left to
 * release.
 */
#include "BrowserView.h"

#include <commctrl.h>
#include <exdispid.h>
#include <shellapi.h>

#include <cstring>
#include <vector>

#include "AppModule.h"
#include "BrowserRules.h"
#include "MessageMap.h"

namespace {
constexpr char kEmptyPage[] = "about:blank";
constexpr int kStatusPane = 0;
constexpr int kProgressPane = 2;
constexpr char kDone[] = "Done";

// The length of -1 makes the count include the terminator. A count of 0 is a failure and 1 is an
// empty text; both give "". Otherwise the terminator is cut off again at the end.
std::string Narrow(const wchar_t* text, UINT codePage) {
  int n = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1)
    return "";
  std::string out(n, '\0');
  WideCharToMultiByte(codePage, 0, text, -1, &out[0], n, nullptr, nullptr);
  out.resize(n - 1);
  return out;
}

// A BSTR variant of an 8-bit text, or VT_EMPTY for none.
void SetText(VARIANT& v, const char* text) {
  VariantInit(&v);
  if (!text)
    return;
  // On a failed conversion the buffer still holds one zero character, so the variant becomes an
  // empty BSTR rather than reading past the end.
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::vector<wchar_t> wide(n > 0 ? n : 1, L'\0');
  if (n > 0)
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), n);
  V_VT(&v) = VT_BSTR;
  V_BSTR(&v) = SysAllocString(wide.data());
}

// Reads an event argument as a number whatever type it arrives in; a missing or unconvertible one
// counts as 0. For the progress event a maximum of 0 then leads to an empty pane.
long ArgumentLong(DISPPARAMS& params, UINT index) {
  VARIANT* v = EventArgument(params, index);
  VARIANT value;
  VariantInit(&value);
  long result = 0;
  if (v && SUCCEEDED(VariantChangeType(&value, v, 0, VT_I4)))
    result = V_I4(&value);
  VariantClear(&value);
  return result;
}

// What a user does and a page's script cannot: a button or a key pressed.
bool IsUserInput(UINT msg) {
  switch (msg) {
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK:
  case WM_MBUTTONDOWN:
  case WM_MBUTTONDBLCLK:
  case WM_RBUTTONDOWN:
  case WM_RBUTTONDBLCLK:
  case WM_XBUTTONDOWN:
  case WM_XBUTTONDBLCLK:
  case WM_KEYDOWN:
  case WM_SYSKEYDOWN:
    return true;
  default:
    return false;
  }
}
}  // namespace

BrowserView::~BrowserView() {
  // The window normally ends first; this covers an object that goes without it.
  if (m_loop)
    m_loop->RemoveMessageFilter(this);
  if (m_sink) {
    m_sink->Disconnect();
    m_sink->Release();
  }
  if (m_browser)
    m_browser->Release();
}

bool BrowserView::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                       LRESULT& result) {
  using Map = MessageMap<BrowserView>;
  // Built once and shared by all views, so it holds member pointers and no object. The view's own
  // handlers stand before the chained host's.
  static const Map map = {
      Map::OnMessage(WM_CREATE, &BrowserView::OnCreate),
      Map::OnMessage(WM_DESTROY, &BrowserView::OnDestroy),
      Map::Chain<AxHostWindow>(),
  };
  return map.Process(*this, hwnd, msg, wParam, lParam, result);
}

HWND BrowserView::Create(HWND parent, HWND statusBar) {
  m_statusBar = statusBar;
  RECT rect = {0, 0, 0, 0};
  return MappedWindow::Create(parent, rect, kEmptyPage,
                              WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN |
                                  WS_HSCROLL | WS_VSCROLL,
                              WS_EX_CLIENTEDGE);
}

LRESULT BrowserView::OnCreate(WindowMessage& m) {
  m.claimed = false;
  if ((m_loop = g_AppModule.GetMessageLoop()))
    m_loop->AddMessageFilter(this);
  // Returning 0 keeps the window alive without a browser; -1 from WM_CREATE would destroy it. The
  // methods that use m_browser therefore check it for null.
  if (FAILED(CreateControl(CLSID_WebBrowser)) ||
      FAILED(QueryControl(IID_IWebBrowser2, reinterpret_cast<void**>(&m_browser))))
    return 0;
  m_sink = EventSink::New(DIID_DWebBrowserEvents2, this);
  // A browser whose events cannot be heard could not be held to the call log's host, so it is
  // given up as well. This also keeps a rule OnDestroy relies on: when m_sink is set, m_browser is
  // set too.
  if (FAILED(m_sink->Connect(m_browser))) {
    m_sink->Release();
    m_sink = nullptr;
    m_browser->Release();
    m_browser = nullptr;
    return 0;
  }
  Navigate(kEmptyPage);
  return 0;
}

LRESULT BrowserView::OnDestroy(WindowMessage& m) {
  m.claimed = false;  // the host closes the control after us
  if (m_loop) {
    m_loop->RemoveMessageFilter(this);
    m_loop = nullptr;
  }
  if (m_sink) {
    // Disconnected before the release, so that no event reaches the view while it is being taken
    // down.
    m_sink->Disconnect();
    m_sink->Release();
    m_sink = nullptr;
    m_browser->Release();
    m_browser = nullptr;
  }
  return 0;
}

// Packs the arguments into the variants IWebBrowser2 expects and records the navigation as the
// program's own. A null url is sent as an empty address and leaves m_home as it was, as does the
// empty page.
HRESULT BrowserView::Navigate(const char* url, DWORD flags, const char* targetFrame,
                              const void* postData, DWORD postLength, const char* headers) {
  if (!m_browser)
    return E_NOINTERFACE;
  VARIANT post;
  VariantInit(&post);
  if (postData && postLength) {
    SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, postLength);
    void* data = nullptr;
    if (!bytes || FAILED(SafeArrayAccessData(bytes, &data))) {
      if (bytes)
        SafeArrayDestroy(bytes);
      return E_OUTOFMEMORY;
    }
    std::memcpy(data, postData, postLength);
    SafeArrayUnaccessData(bytes);
    // From here the variant owns the array, and VariantClear at the end frees it. The early return
    // above has to destroy it by hand.
    V_VT(&post) = VT_ARRAY | VT_UI1;
    V_ARRAY(&post) = bytes;
  }
  VARIANT address, flagsArg, target, headerArg;
  SetText(address, url ? url : "");
  VariantInit(&flagsArg);
  V_VT(&flagsArg) = VT_I4;
  V_I4(&flagsArg) = static_cast<LONG>(flags);
  SetText(target, targetFrame ? targetFrame : "");
  SetText(headerArg, headers ? headers : "");
  // Set before the browser is called, because BeforeNavigate may run during that call and reads
  // both members. The wide text is taken from the converted address, so it can be compared with
  // the one the event reports. Going to the empty page only clears the mark: m_home must survive
  // for later judgements.
  m_ownNavigation.clear();
  if (url && std::string(url) != kEmptyPage) {
    m_home = url;
    m_ownNavigation = VariantText(&address);
  }
  HRESULT hr = m_browser->Navigate(V_BSTR(&address), &flagsArg, &target, &post, &headerArg);
  VariantClear(&address);
  VariantClear(&target);
  VariantClear(&headerArg);
  VariantClear(&post);
  return hr;
}

void BrowserView::Quit() {
  if (m_browser)
    m_browser->Quit();
}

void BrowserView::OpenInDefaultBrowser(const wchar_t* url) {
  ShellExecuteW(nullptr, L"open", url, nullptr, nullptr, SW_SHOWNORMAL);
}

void BrowserView::SetPane(int index, const std::string& text) {
  if (m_statusBar)
    SendMessageA(m_statusBar, SB_SETTEXTA, index, reinterpret_cast<LPARAM>(text.c_str()));
}

// Runs for each event the sink passes on. NavigateComplete2 and DocumentComplete both lead to
// NavigationComplete; the first of them for the browser itself uses up m_ownNavigation, so the
// second cannot change m_home again.
void BrowserView::OnEvent(DISPID id, DISPPARAMS& params) {
  switch (id) {
  case DISPID_STATUSTEXTCHANGE:
    SetPane(kStatusPane, Narrow(VariantText(EventArgument(params, 0)), CP_ACP));
    break;
  case DISPID_PROGRESSCHANGE:
    SetPane(kProgressPane, ProgressText(ArgumentLong(params, 0), ArgumentLong(params, 1)));
    break;
  case DISPID_NAVIGATECOMPLETE2:
    SetPane(kProgressPane, kDone);
    NavigationComplete(params);
    break;
  case DISPID_DOCUMENTCOMPLETE:
    NavigationComplete(params);
    break;
  case DISPID_BEFORENAVIGATE2:
    BeforeNavigate(params);
    break;
  case DISPID_NEWWINDOW2:  // (window, cancel): the address is not told
    NewWindow(params, nullptr);
    break;
  case DISPID_NEWWINDOW3:  // (window, cancel, flags, referrer, address)
    NewWindow(params, VariantText(EventArgument(params, 4)));
    break;
  default:
    break;
  }
}

// Only watches: returning false lets the message go on to its normal handling. Input in child
// windows counts too, since the control's own windows lie below m_hwnd.
bool BrowserView::PreTranslateMessage(MSG* msg) {
  if (m_hwnd && IsUserInput(msg->message) &&
      (msg->hwnd == m_hwnd || IsChild(m_hwnd, msg->hwnd)))
    NoteUserInput(m_handOuts, m_clock());
  return false;
}

bool BrowserView::IsTopLevel(VARIANT* window) const {
  if (!window || V_VT(window) != VT_DISPATCH || !V_DISPATCH(window) || !m_browser)
    return true;
  // COM promises a stable pointer only for IUnknown, so two interfaces belong to the same object
  // exactly when their IUnknown pointers match. Comparing the IDispatch and IWebBrowser2 pointers
  // directly could tell one object apart from itself.
  IUnknown* a = nullptr;
  IUnknown* b = nullptr;
  V_DISPATCH(window)->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
  m_browser->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
  bool same = a == b;
  if (a)
    a->Release();
  if (b)
    b->Release();
  return same;
}

// A frame's window answers for its own page, so a script address in a foreign frame is judged by
// that frame's host and not by the outer page's. Any failure gives "", which matches no host.
std::string BrowserView::PageOf(VARIANT* window) const {
  IDispatch* named = window && V_VT(window) == VT_DISPATCH ? V_DISPATCH(window) : nullptr;
  IDispatch* shown = named ? named : m_browser;
  IWebBrowser2* browser = nullptr;
  if (!shown ||
      FAILED(shown->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser))))
    return "";
  BSTR location = nullptr;
  std::string page;
  if (SUCCEEDED(browser->get_LocationURL(&location)) && location)
    page = Narrow(location, CP_UTF8);
  // SysFreeString accepts null, so this also covers a call that gave no address.
  SysFreeString(location);
  browser->Release();
  return page;
}

void BrowserView::BeforeNavigate(DISPPARAMS& params) {
  // (window, address, flags, target frame, post data, headers, cancel)
  const wchar_t* url = VariantText(EventArgument(params, 1));
  VARIANT* window = EventArgument(params, 0);
  bool topLevel = IsTopLevel(window);
  // Only the browser itself can displace the program's navigation; a frame loading meanwhile
  // leaves the mark alone. The program's own address equals the stored one and keeps it until the
  // landing.
  if (topLevel && m_ownNavigation != url)
    m_ownNavigation.clear();  // another navigation takes the program's place
  NavigationVerdict verdict =
      JudgeNavigation(Narrow(url, CP_UTF8), m_home, topLevel, PageOf(window));
  if (verdict == NavigationVerdict::kStay)
    return;
  SetByRefBool(EventArgument(params, 6), true);
  if (verdict == NavigationVerdict::kOpenOutside)
    HandOutside(url);
}

void BrowserView::NavigationComplete(DISPPARAMS& params) {
  // (window, address). A server's redirect raises no BeforeNavigate2: where the browser
  // landed is judged again, and a page it may not show gives way to the empty page. The
  // program's own navigation goes where the service sent it, and that host is the call
  // log's from then on.
  VARIANT* window = EventArgument(params, 0);
  if (!IsTopLevel(window))
    return;
  // Copied because Navigate runs before HandOutside needs the text, and may raise events of its
  // own.
  std::wstring url = VariantText(EventArgument(params, 1));
  std::string landed = Narrow(url.c_str(), CP_UTF8);
  // Say the program asked for host "a" and the server redirected to "b": m_home becomes the
  // address on "b", and the verdict below is kStay. Without this step the landing would be thrown
  // out as foreign. A landing without a web host, such as an error page, uses up the mark but
  // keeps the old m_home.
  if (!m_ownNavigation.empty()) {
    m_ownNavigation.clear();
    if (!WebHostOf(landed).empty())
      m_home = landed;
  }
  NavigationVerdict verdict = JudgeNavigation(landed, m_home, true, PageOf(window));
  if (verdict == NavigationVerdict::kStay)
    return;
  // This cannot loop: the landing on the empty page is judged kStay, and the call leaves m_home
  // unchanged.
  Navigate(kEmptyPage);
  if (verdict == NavigationVerdict::kOpenOutside)
    HandOutside(url.c_str());
}

// The new window is cancelled in every case, and only an http or https address with a host may go
// outside instead. NewWindow2 brings no address, so there the cancel is all that happens.
void BrowserView::NewWindow(DISPPARAMS& params, const wchar_t* url) {
  SetByRefBool(EventArgument(params, 1), true);
  if (url && *url && !WebHostOf(Narrow(url, CP_UTF8)).empty())
    HandOutside(url);
}

// The input is spent by the first address that asks: after one click that opens two windows, the
// first address goes out and the second is dropped.
void BrowserView::HandOutside(const wchar_t* url) {
  if (TakeHandOut(m_handOuts, m_clock()))
    m_opener(url);
}
