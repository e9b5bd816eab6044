/*
 * Opens and closes the dialer's windows by simulated clicks and keys. Windows() pairs each
 * window's name with a function that opens it and one that closes it; most pairs come from
 * FromMenu and ByButton. Menu commands run from DropMenu through ChooseCommand, which steps down
 * to the item with the keyboard. WaitWizard finds an open wizard and WalkWizard then goes through
 * its pages. Steps that fail are reported as a null window or false.
 */
#include "dialer_tour.h"

#include <commctrl.h>

#include <algorithm>
#include <optional>

#include "resource.h"
#include "ui_driver.h"

namespace dialer_tour {

using namespace ui_driver;

namespace {

// The property sheet's own buttons.
constexpr int kBack = 0x3023, kNext = 0x3024, kFinish = 0x3025;
constexpr int kMostMenuPresses = 32;

bool Gone(HWND window) {
  return WaitUntil([&] { return !IsWindow(window); });
}

// Also holds for a destroyed window, so it suits those that may be either hidden or destroyed on
// closing; Gone insists on destruction.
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
  // In client coordinates: for a button 80 wide and 24 high the click lands at (77, 12).
  if (!Click(button, POINT{r.right - 3, r.bottom / 2}))
    return nullptr;
  return WaitPopupMenuWindow(dialer.pid);
}

// The buddy tree's popup menu, by a right-click on its last item's label (a contact in the
// demo lists; the tree has no menu away from its items).
HWND DropTreeMenu(const Dialer& dialer) {
  HWND tree = FindControl(dialer.main, IDC_BUDDY_TREE);
  // Despite its name, TVGN_LASTVISIBLE gives the last item not inside a collapsed parent, even if
  // it is scrolled out of view. An empty tree gives 0.
  const std::optional<LRESULT> last = Send(tree, TVM_GETNEXTITEM, TVGN_LASTVISIBLE, 0);
  if (!last || !*last)
    return nullptr;
  RECT r;
  try {
    r = TreeItemRect(tree, reinterpret_cast<HTREEITEM>(*last));
  } catch (const ReadError&) {
    return nullptr;
  }
  // Ten pixels into the label, or its middle when it is narrower than 20: a label 12 wide is
  // clicked at 6.
  if (!RightClick(tree, POINT{r.left + std::min(10L, (r.right - r.left) / 2), (r.top + r.bottom) / 2}))
    return nullptr;
  return WaitPopupMenuWindow(dialer.pid);
}

// The returned function keeps the caption pointer, not a copy, so the text must outlive it; the
// table below passes literals.
std::function<HWND(const Dialer&)> FromMenu(UINT command, const char* caption) {
  return [command, caption](const Dialer& d) { return OpenFromMenu(d, command, caption); };
}

std::function<bool(const Dialer&, HWND)> ByButton(int id) {
  return [id](const Dialer&, HWND w) { return CloseByButton(w, id); };
}

}  // namespace

bool ChooseCommand(HWND popup, UINT command) {
  // ChooseFromMenu already holds a DesktopLock when it calls this, so the lock has to allow
  // nesting.
  DesktopLock lock;
  // A null popup is accepted, so that DropMenu's result can be passed on unchecked.
  HMENU menu = popup ? PopupMenu(popup) : nullptr;
  if (!menu)
    return false;
  // Down until the item is the highlighted one, from wherever the menu starts (with nothing
  // highlighted, or an item under the cursor); more presses than the menu has items.
  const auto highlighted = [&] {
    const int state = MenuItemState(popup, menu, command);
    // -1 stands for an item that was not found. It has all bits set, so the MF_HILITE test alone
    // would take it for highlighted.
    return state != -1 && (state & MF_HILITE);
  };
  // Ends after 33 presses at the latest, so a command that never gets highlighted gives false
  // instead of an endless loop.
  for (int presses = 0; !highlighted(); ++presses)
    if (presses > kMostMenuPresses || !PressKey(nullptr, VK_DOWN))
      return false;
  return PressKey(nullptr, VK_RETURN);
}

bool ChooseFromMenu(const Dialer& dialer, UINT command) {
  // Held from the drop to the pick, so that no other holder of the lock can come between them with
  // input that closes the menu.
  DesktopLock lock;
  return ChooseCommand(DropMenu(dialer), command);
}

HWND OpenFromMenu(const Dialer& dialer, UINT command, const char* caption) {
  if (!ChooseFromMenu(dialer, command))
    return nullptr;
  HWND window = nullptr;
  // A window can exist before it is shown, so the wait asks for both.
  WaitUntil([&] {
    window = FindTopWindow(dialer.pid, caption);
    return window && Visible(window);
  });
  return window;
}

HWND VisibleKeypad(const Dialer& dialer) {
  // Known by two of its keys and not by a caption; the main window is passed over even if it has
  // such controls.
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

// Succeeds only when the window is destroyed, so a dialog that merely hides needs a closing
// function of its own.
bool CloseByButton(HWND dialog, int id) {
  HWND button = FindControl(dialog, id);
  return button && Click(button) && Gone(dialog);
}

const std::vector<Window>& Windows() {
  // Built once at the first call and not changed after, so the pointers that FindWindowNamed
  // returns stay valid.
  static const std::vector<Window> windows = {
      {"menu",
       [](const Dialer& d) {
         // DropMenu takes no lock itself, so its callers do.
         DesktopLock lock;
         return DropMenu(d);
       },
       [](const Dialer&, HWND menu) { return PressKey(nullptr, VK_ESCAPE) && Hidden(menu); }},
      {"keypad", ShowKeypad,
       // Escape hides it.
       [](const Dialer&, HWND keypad) {
         return PressKey(FindControl(keypad, IDC_KEY_5), VK_ESCAPE) && Hidden(keypad);
       }},
      {"tree-menu",
       [](const Dialer& d) {
         DesktopLock lock;
         return DropTreeMenu(d);
       },
       [](const Dialer&, HWND menu) { return PressKey(nullptr, VK_ESCAPE) && Hidden(menu); }},
      {"contact", FromMenu(ID_ADD_CONTACT, "Add / Edit Contact"), ByButton(IDCANCEL)},
      {"group", FromMenu(ID_ADD_GROUP, "Add / Edit Group"), ByButton(IDCANCEL)},
      {"options", FromMenu(ID_OPTIONS, "Audio"), ByButton(IDCANCEL)},
      {"recent-calls", FromMenu(ID_RECENT_CALLS, "Recent List"), ByButton(IDOK)},
      {"call-log", FromMenu(ID_CALL_LOG, "Account Balance"),
       // Closing hides it: the same window comes back at the next opening.
       [](const Dialer&, HWND frame) { return PressAltKey(frame, VK_F4) && Hidden(frame); }},
      {"wizard", FromMenu(ID_AUDIO_WIZARD, "Audio Settings"), ByButton(IDCANCEL)},
      {"about", FromMenu(ID_ABOUT, "About"), ByButton(IDOK)},
  };
  return windows;
}

// Null for a name that is not in the table.
const Window* FindWindowNamed(const std::string& name) {
  for (const Window& w : Windows())
    if (name == w.name)
      return &w;
  return nullptr;
}

HWND WaitWizard(DWORD pid) {
  HWND sheet = nullptr;
  WaitUntil([&] {
    // The sheet is known by its Next and Finish buttons, whichever page it shows.
    for (HWND w : TopWindows(pid))
      if (FindControl(w, kNext) && FindControl(w, kFinish))
        sheet = w;
    return sheet != nullptr;
  });
  return sheet;
}

// Calls shot once for each page, after the page has appeared. Read *failed only when the result is
// false: it is set to "finish" on success too.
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
  // The sheet's window stays the same throughout, so each page is told by the controls it shows or
  // enables. On the intro page that is a disabled Back button.
  const Page pages[] = {
      {"intro", [&] { return Enabled(FindControl(sheet, kNext)) && !Enabled(FindControl(sheet, kBack)); }},
      {"speaker", [&] { return visible(IDC_WIZARD_TEST); }},
      {"microphone", [&] { return visible(IDC_WIZARD_RECORD); }},
      {"finish", [&] { return visible(kFinish) && Enabled(FindControl(sheet, kFinish)); }},
  };
  for (const Page& page : pages) {
    // Compares pointers, not text. The first page is already open and needs no click on Next.
    if (page.name != pages[0].name && !Click(FindControl(sheet, kNext))) {
      *failed = page.name;
      return false;
    }
    // Without this wait the shot could still catch the page before.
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
