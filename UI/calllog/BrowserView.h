#pragma once
#include <windows.h>
#include <exdisp.h>

#include <string>

#include "AxHostWindow.h"
#include "BrowserRules.h"
#include "EventSink.h"
#include "MessageLoop.h"
#include "WindowMessage.h"

// The call-log frame's client area: the system's web-browser control hosted in a window of
// our own, its events to the frame's status bar. It stays on the host of the address the
// program gave it, or the host the service redirected that navigation to: a page's way to
// another web address is cancelled (or, when it was not seen coming, left for the empty
// page) and the address handed to the user's default browser, once per user input in the
// browser. It watches the thread's message loop for that input.
class BrowserView : public AxHostWindow, private EventHandler, private MessageFilter {
public:
  // Hands an address to the user's default browser.
  using Opener = void (*)(const wchar_t* url);
  // The millisecond tick count the user's input is timed by.
  using Clock = DWORD(WINAPI*)();
  explicit BrowserView(Opener opener = &OpenInDefaultBrowser, Clock clock = &GetTickCount)
      : m_opener(opener), m_clock(clock) {}
  ~BrowserView() override;

  // The child window with the browser showing an empty page; its events go to the panes of
  // statusBar. None on failure; a browser that could not be made leaves the window empty.
  HWND Create(HWND parent, HWND statusBar);

  // Texts in the system code page. Post data goes only with a length. The browser's result,
  // E_OUTOFMEMORY when the post data could not be copied, E_NOINTERFACE without a browser.
  HRESULT Navigate(const char* url, DWORD flags = 0, const char* targetFrame = nullptr,
                   const void* postData = nullptr, DWORD postLength = 0,
                   const char* headers = nullptr);
  void Quit();

  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

  static void OpenInDefaultBrowser(const wchar_t* url);

private:
  LRESULT OnCreate(WindowMessage& m);
  LRESULT OnDestroy(WindowMessage& m);
  void OnEvent(DISPID id, DISPPARAMS& params) override;
  bool PreTranslateMessage(MSG* msg) override;
  void SetPane(int index, const std::string& text);
  // Whether an event's window argument is the browser itself rather than a frame of its page.
  bool IsTopLevel(VARIANT* window) const;
  // The address of the page an event's window shows (the browser's when it names none).
  std::string PageOf(VARIANT* window) const;
  void BeforeNavigate(DISPPARAMS& params);
  void NavigationComplete(DISPPARAMS& params);
  void NewWindow(DISPPARAMS& params, const wchar_t* url);
  void HandOutside(const wchar_t* url);

  Opener m_opener;
  Clock m_clock;
  IWebBrowser2* m_browser = nullptr;
  EventSink* m_sink = nullptr;
  HWND m_statusBar = nullptr;
  std::string m_home;  // the call-log address: the program's last but the empty page
  // The address the program is navigating to until the browser lands, empty when none.
  std::wstring m_ownNavigation;
  OutsideHandOuts m_handOuts;
  MessageLoop* m_loop = nullptr;  // the loop the view watches, while it does
};
