// A stand-in for the system's web-browser control, registered in the test's process under
// the control's class id: it records what its host and the browser view ask of it and fires
// browser events at whatever sink is connected.
#pragma once
#include <windows.h>
#include <exdisp.h>
#include <ole2.h>

#include <map>
#include <string>
#include <vector>

struct FakeNavigation {
  std::wstring url;
  VARTYPE flagsType = VT_EMPTY;
  LONG flags = -1;
  std::wstring target, headers;
  VARTYPE postType = VT_EMPTY;
  std::string post;
};

// What the fake saw; one record per test, shared by every fake made while it is set.
struct FakeBrowserLog {
  LONG verb = 1;
  HWND verbParent = nullptr;
  HWND frameWindow = nullptr;  // from the site's window context
  RECT objectRect = {};        // the last SetObjectRects
  HWND window = nullptr;       // the fake's own child window
  std::vector<FakeNavigation> navigations;
  int quits = 0;
  int closes = 0;
  bool siteCleared = false;
  int advised = 0, unadvised = 0;
  bool destroyed = false;
  IDispatch* sink = nullptr;   // while advised
  IUnknown* self = nullptr;    // the fake's identity, the top-level window of its events
  // The page each fake shows (its LocationURL), by its identity; none shows "".
  std::map<IUnknown*, std::wstring> pages;
};

// Registers the fake's class factory for CLSID_WebBrowser in this process (REGCLS_MULTIPLEUSE)
// with log as its record, until the object ends.
class FakeBrowserRegistration {
public:
  explicit FakeBrowserRegistration(FakeBrowserLog* log);
  ~FakeBrowserRegistration();
  bool Registered() const { return m_cookie != 0; }

private:
  DWORD m_cookie = 0;
};

// Calls the connected sink with the arguments in the event's order; false without a sink.
bool FireEvent(FakeBrowserLog& log, DISPID id, std::vector<VARIANT> args);
