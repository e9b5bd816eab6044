// Finding windows and controls of another process and reading their state, menus and shape.
#include "Agent.h"

#include <algorithm>

namespace ui_driver {

namespace {

struct TopQuery {
  DWORD pid;
  bool visibleOnly;
  std::vector<HWND>* found;
};

BOOL CALLBACK CollectTop(HWND w, LPARAM lp) {
  auto* q = reinterpret_cast<TopQuery*>(lp);
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  if (owner == q->pid && (!q->visibleOnly || IsWindowVisible(w))) q->found->push_back(w);
  return TRUE;
}

struct ChildQuery {
  int id;
  HWND found;
};

BOOL CALLBACK FindChildById(HWND w, LPARAM lp) {
  auto* q = reinterpret_cast<ChildQuery*>(lp);
  if (GetDlgCtrlID(w) != q->id) return TRUE;
  q->found = w;
  return FALSE;
}

}  // namespace

std::vector<HWND> TopWindows(DWORD pid, bool visibleOnly) {
  std::vector<HWND> found;
  TopQuery q{pid, visibleOnly, &found};
  EnumWindows(CollectTop, reinterpret_cast<LPARAM>(&q));
  return found;
}

HWND FindTopWindow(DWORD pid, const char* title, const char* className) {
  for (HWND w : TopWindows(pid)) {
    if (title && Text(w) != title) continue;
    if (className && ClassName(w) != className) continue;
    return w;
  }
  return nullptr;
}

HWND FindControl(HWND parent, int id) {
  if (HWND direct = GetDlgItem(parent, id)) return direct;
  ChildQuery q{id, nullptr};
  EnumChildWindows(parent, FindChildById, reinterpret_cast<LPARAM>(&q));  // every descendant
  return q.found;
}

HWND WaitControl(HWND parent, int id, DWORD timeoutMs) {
  HWND found = nullptr;
  WaitUntil([&] { return (found = FindControl(parent, id)) != nullptr || !IsWindow(parent); },
            timeoutMs);
  return found;
}

LRESULT Send(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutA(window, msg, wp, lp, SMTO_ABORTIFHUNG, kWait, &result)) return 0;
  return LRESULT(result);
}

std::string Text(HWND window) {
  // Room to spare: the text may grow between the two messages, and a cut one reads as
  // a text the window never showed.
  const LRESULT len = Send(window, WM_GETTEXTLENGTH);
  std::string text(std::max<size_t>(size_t(len) + 1, 4096), '\0');
  const LRESULT got = Send(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(size_t(got));
  return text;
}

std::string ClassName(HWND window) {
  char name[256] = "";
  GetClassNameA(window, name, sizeof name);
  return name;
}

bool Enabled(HWND window) { return IsWindowEnabled(window) != FALSE; }
bool Visible(HWND window) { return IsWindowVisible(window) != FALSE; }
int CheckState(HWND button) { return int(Send(button, BM_GETCHECK)); }
UINT ButtonState(HWND button) { return UINT(Send(button, BM_GETSTATE)); }

HWND FocusedWindow(HWND anyWindowOfThread) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(anyWindowOfThread, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

int MenuItemState(HWND window, HMENU menu, UINT item, UINT byFlag) {
  const UINT state = GetMenuState(menu, item, byFlag);
  if (state != UINT(-1)) return int(state);
  return AgentSession(window).MenuState(menu, item, byFlag);
}

HMENU WindowMenu(HWND top) { return GetMenu(top); }

HWND WaitPopupMenuWindow(DWORD pid, DWORD timeoutMs) {
  HWND found = nullptr;
  WaitUntil([&] {
    for (HWND w : TopWindows(pid))
      if (ClassName(w) == "#32768") return (found = w) != nullptr;
    return false;
  }, timeoutMs);
  return found;
}

HMENU PopupMenu(HWND popupWindow) {
  return reinterpret_cast<HMENU>(Send(popupWindow, MN_GETHMENU));
}

bool Region::Contains(int x, int y) const {
  for (const RECT& r : rects)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

Region WindowRegion(HWND window) {
  Region region;
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  region.type = GetWindowRgn(window, rgn);
  if (region.type != ERROR) {
    const DWORD size = GetRegionData(rgn, 0, nullptr);
    std::vector<char> buf(size);
    auto* data = reinterpret_cast<RGNDATA*>(buf.data());
    if (size && GetRegionData(rgn, size, data)) {
      const RECT* r = reinterpret_cast<const RECT*>(data->Buffer);
      region.rects.assign(r, r + data->rdh.nCount);
    }
  }
  DeleteObject(rgn);
  return region;
}

}  // namespace ui_driver
