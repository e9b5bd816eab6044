#include "dialer_tour.h"

#include <commctrl.h>

#include "resource.h"
#include "ui_driver.h"

namespace dialer_tour {

using namespace ui_driver;

namespace {

// The property sheet's own buttons.
constexpr int kBack = 0x3023, kNext = 0x3024, kFinish = 0x3025;

bool Gone(HWND window) {
  return WaitUntil([&] { return !IsWindow(window); });
}

bool Hidden(HWND window) {
  return WaitUntil([&] { return !IsWindow(window) || !Visible(window); });
}

// The menu button drops the menu from its arrow, at its right-hand end.
HWND DropMenu(const Dialer& dialer) {
  HWND button = FindControl(dialer.main, IDC_MENU);
  if (!button)
    return nullptr;
  RECT r;
  GetClientRect(button, &r);
  if (!Click(button, POINT{r.right - 3, r.bottom / 2}))
    return nullptr;
  return WaitPopupMenuWindow(dialer.pid);
}

// Menu 212 by keys: "Log&out" and "&Options" share a letter, as "&Audio Wizard" and
// "&About" do, so those go by the arrows (from nothing chosen, Up starts at the last item).
const std::vector<WORD> kOptionsKeys = {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN};
const std::vector<WORD> kRecentKeys = {'R'};
const std::vector<WORD> kCallLogKeys = {'G'};
const std::vector<WORD> kWizardKeys = {VK_UP, VK_UP, VK_RETURN};
const std::vector<WORD> kAboutKeys = {VK_UP, VK_RETURN};

std::function<HWND(const Dialer&)> FromMenu(const std::vector<WORD>& keys, const char* caption) {
  return [&keys, caption](const Dialer& d) { return OpenFromMenu(d, keys, caption); };
}

std::function<bool(const Dialer&, HWND)> ByButton(int id) {
  return [id](const Dialer&, HWND w) { return CloseByButton(w, id); };
}

}  // namespace

HWND OpenFromMenu(const Dialer& dialer, const std::vector<WORD>& keys, const char* caption) {
  {
    DesktopLock lock;
    if (!DropMenu(dialer))
      return nullptr;
    for (WORD vk : keys)
      if (!PressKey(nullptr, vk))
        return nullptr;
  }
  HWND window = nullptr;
  WaitUntil([&] {
    window = FindTopWindow(dialer.pid, caption);
    return window && Visible(window);
  });
  return window;
}

HWND VisibleKeypad(const Dialer& dialer) {
  for (HWND w : TopWindows(dialer.pid))
    if (w != dialer.main && FindControl(w, IDC_KEY_1) && FindControl(w, IDC_KEY_HASH))
      return w;
  return nullptr;
}

HWND ShowKeypad(const Dialer& dialer) {
  if (!Click(FindControl(dialer.main, IDC_SHOW_KEYPAD)))
    return nullptr;
  HWND keypad = nullptr;
  WaitUntil([&] { return (keypad = VisibleKeypad(dialer)) != nullptr; });
  return keypad;
}

bool CloseByButton(HWND dialog, int id) {
  HWND button = FindControl(dialog, id);
  return button && Click(button) && Gone(dialog);
}

const std::vector<Window>& Windows() {
  static const std::vector<Window> windows = {
      {"menu",
       [](const Dialer& d) {
         DesktopLock lock;
         return DropMenu(d);
       },
       [](const Dialer&, HWND menu) { return PressKey(nullptr, VK_ESCAPE) && Hidden(menu); }},
      {"keypad", ShowKeypad,
       // Escape hides it.
       [](const Dialer&, HWND keypad) {
         return PressKey(FindControl(keypad, IDC_KEY_5), VK_ESCAPE) && Hidden(keypad);
       }},
      {"options", FromMenu(kOptionsKeys, "Audio"), ByButton(IDCANCEL)},
      {"recent-calls", FromMenu(kRecentKeys, "Recent List"), ByButton(IDOK)},
      {"call-log", FromMenu(kCallLogKeys, "Account Balance"),
       // Closing hides it: the same window comes back at the next opening.
       [](const Dialer&, HWND frame) { return PressAltKey(frame, VK_F4) && Hidden(frame); }},
      {"wizard", FromMenu(kWizardKeys, "Audio Settings"), ByButton(IDCANCEL)},
      {"about", FromMenu(kAboutKeys, "About"), ByButton(IDOK)},
  };
  return windows;
}

const Window* FindWindowNamed(const std::string& name) {
  for (const Window& w : Windows())
    if (name == w.name)
      return &w;
  return nullptr;
}

HWND WaitWizard(DWORD pid) {
  HWND sheet = nullptr;
  WaitUntil([&] {
    for (HWND w : TopWindows(pid))
      if (FindControl(w, kNext) && FindControl(w, kFinish))
        sheet = w;
    return sheet != nullptr;
  });
  return sheet;
}

bool WalkWizard(HWND sheet, const std::function<void(HWND, const char*)>& shot,
                std::string* failed) {
  struct Page {
    const char* name;
    std::function<bool()> shown;
  };
  const auto visible = [sheet](int id) {
    HWND c = FindControl(sheet, id);
    return c && Visible(c);
  };
  const Page pages[] = {
      {"intro", [&] { return Enabled(FindControl(sheet, kNext)) && !Enabled(FindControl(sheet, kBack)); }},
      {"speaker", [&] { return visible(IDC_WIZARD_TEST); }},
      {"microphone", [&] { return visible(IDC_WIZARD_RECORD); }},
      {"finish", [&] { return visible(kFinish) && Enabled(FindControl(sheet, kFinish)); }},
  };
  for (const Page& page : pages) {
    if (page.name != pages[0].name && !Click(FindControl(sheet, kNext))) {
      *failed = page.name;
      return false;
    }
    if (!WaitUntil(page.shown)) {
      *failed = page.name;
      return false;
    }
    shot(sheet, page.name);
  }
  *failed = "finish";
  return Click(FindControl(sheet, kFinish)) && Gone(sheet);
}

}  // namespace dialer_tour
