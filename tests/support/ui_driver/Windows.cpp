// Finding windows and controls of another process and reading their state, menus and shape.
#include "Agent.h"

#include <algorithm>
#include <cstdio>

namespace ui_driver {

namespace {

// Finds windows of another process and reads them through window messages, system queries and,
// where a message needs a pointer, memory allocated in that process. Send is the base of the
// message traffic: it bounds the wait and returns no value if the window is gone or silent. Read,
// Text and similar readers turn such a failure into a ReadError, while TryText and the searches
// pass it over, since windows may close at any moment. Menu states that cannot be read from
// outside go through an AgentSession.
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

// For enumerations: a window that closed meanwhile has no class and is passed over.
std::string ClassOrEmpty(HWND w) {
  char name[256] = "";
  GetClassNameA(w, name, sizeof name);
  return name;
}

BOOL CALLBACK FindChildById(HWND w, LPARAM lp) {
  auto* q = reinterpret_cast<ChildQuery*>(lp);
  // Returning TRUE goes on with the enumeration and FALSE ends it, so the first match wins when an
  // id occurs twice.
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
  // A window may close between the enumeration and the reads: it is simply not the one.
  for (HWND w : TopWindows(pid)) {
    // The class is compared first because reading it sends no message, whereas TryText may wait
    // for a slow program. A null class or title matches any window.
    if (className && ClassOrEmpty(w) != className) continue;
    if (title && TryText(w) != title) continue;
    return w;
  }
  return nullptr;
}

HWND FindControl(HWND parent, int id) {
  // GetDlgItem looks at direct children only; controls nested in panels or pages need the full
  // walk below.
  if (HWND direct = GetDlgItem(parent, id)) return direct;
  ChildQuery q{id, nullptr};
  EnumChildWindows(parent, FindChildById, reinterpret_cast<LPARAM>(&q));  // every descendant
  return q.found;
}

HWND WaitControl(HWND parent, int id, DWORD timeoutMs) {
  HWND found = nullptr;
  // Also stops when the parent is destroyed, since the control can no longer appear.
  WaitUntil([&] { return (found = FindControl(parent, id)) != nullptr || !IsWindow(parent); },
            timeoutMs);
  return found;
}

// Not SMTO_ABORTIFHUNG: a program that a loaded machine kept from its queue for a few seconds
// counts as hung to the system, yet answers well within the bound.
std::optional<LRESULT> Send(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  DWORD_PTR result = 0;
  if (!IsWindow(window) ||
      !SendMessageTimeoutA(window, msg, wp, lp, SMTO_NORMAL, kWait, &result))
    return std::nullopt;
  // A reply of 0 is still an answer; callers must test the optional itself to notice a failure.
  return LRESULT(result);
}

namespace {

std::string Describe(HWND window, const char* what) {
  char text[128];
  std::snprintf(text, sizeof text, "%s of window %p failed: %s", what,
                static_cast<void*>(window),
                IsWindow(window) ? "it did not answer" : "no such window");
  return text;
}

LRESULT Read(HWND window, UINT msg, const char* what, WPARAM wp = 0, LPARAM lp = 0) {
  const std::optional<LRESULT> r = Send(window, msg, wp, lp);
  if (!r) throw ReadError(Describe(window, what));
  return *r;
}

}  // namespace

std::optional<std::string> TryText(HWND window) {
  // One message, so the text read is the one shown at one moment: between a length and a
  // text message the program may change it (a status shown for a second, then emptied).
  for (size_t room = 4096;; room *= 16) {
    std::string text(room, '\0');
    const std::optional<LRESULT> got =
        Send(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    if (!got) return std::nullopt;
    // A reply that fills the buffer may have been cut: 4095 characters in 4096 bytes cause another
    // round, 4094 do not. At the largest size the text is returned even if cut.
    if (size_t(*got) + 1 < room || room >= (size_t(1) << 24)) {
      text.resize(std::min(size_t(*got), room));
      return text;
    }
  }
}

std::string Text(HWND window) {
  std::optional<std::string> text = TryText(window);
  if (!text) throw ReadError(Describe(window, "WM_GETTEXT"));
  return *text;
}

std::string ClassName(HWND window) {
  char name[256] = "";
  if (!GetClassNameA(window, name, sizeof name)) throw ReadError(Describe(window, "GetClassName"));
  return name;
}

bool Enabled(HWND window) {
  // For a destroyed window IsWindowEnabled would return FALSE, which could not be told from a
  // disabled control.
  if (!IsWindow(window)) throw ReadError(Describe(window, "IsWindowEnabled"));
  return IsWindowEnabled(window) != FALSE;
}

bool Visible(HWND window) {
  if (!IsWindow(window)) throw ReadError(Describe(window, "IsWindowVisible"));
  return IsWindowVisible(window) != FALSE;
}

// Memory inside the window's process, for messages whose pointer arguments the system does not
// carry across processes. If opening or allocating fails, Write and Read report false.
RemoteBlock::RemoteBlock(HWND window, size_t size) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (process_)
    at_ = static_cast<char*>(
        VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
}

RemoteBlock::~RemoteBlock() {
  // Must come before the handle is closed, as it works through it; MEM_RELEASE requires a size of
  // 0 and frees the whole block.
  if (at_) VirtualFreeEx(process_, at_, 0, MEM_RELEASE);
  if (process_) CloseHandle(process_);
}

bool RemoteBlock::Write(size_t offset, const void* data, size_t n) {
  return at_ && WriteProcessMemory(process_, at_ + offset, data, n, nullptr);
}

bool RemoteBlock::Read(size_t offset, void* data, size_t n) const {
  return at_ && ReadProcessMemory(process_, at_ + offset, data, n, nullptr);
}

RECT TreeItemRect(HWND tree, HTREEITEM item) {
  RECT r{};
  RemoteBlock block(tree, sizeof(RECT));
  // The message takes the item handle from the start of the RECT and then overwrites it with the
  // rectangle, so one block serves both ways. TRUE asks for the text's rectangle rather than the
  // whole line.
  if (!block.Write(0, &item, sizeof item) ||
      !Send(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(block.At())) ||
      !block.Read(0, &r, sizeof r))
    throw ReadError("the tree did not give an item's place");
  return r;
}

int CheckState(HWND button) { return int(Read(button, BM_GETCHECK, "BM_GETCHECK")); }
UINT ButtonState(HWND button) { return UINT(Read(button, BM_GETSTATE, "BM_GETSTATE")); }

HWND FocusedWindow(HWND anyWindowOfThread) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  // GetFocus would tell only about the calling thread's queue, so the other thread is asked by its
  // id. Null means no focus there or a failed query.
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(anyWindowOfThread, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

// Waits until the edit's thread has worked through the messages posted to it before this call. The
// marker is posted and so queues behind them, while the query is sent and overtakes the queue;
// once the query returns the marker, the earlier ones have been taken.
bool Barrier(HWND edit) {
  // A limit no field here uses, new on each call, so that an earlier marker cannot pass.
  static LRESULT s_marker = 0x5A000;
  const LRESULT marker = ++s_marker;
  const std::optional<LRESULT> old = Send(edit, EM_GETLIMITTEXT);
  if (!old || !PostMessageA(edit, EM_SETLIMITTEXT, WPARAM(marker), 0)) return false;
  const bool back = WaitUntil([&] { return Send(edit, EM_GETLIMITTEXT) == marker; });
  // The old limit is sent before back is looked at, so it is put back even if the marker never
  // showed.
  return Send(edit, EM_SETLIMITTEXT, WPARAM(*old)).has_value() && back;
}

int MenuItemState(HWND window, HMENU menu, UINT item, UINT byFlag) {
  const UINT state = GetMenuState(menu, item, byFlag);
  // -1 means that the item, or the menu as seen from this process, was not found; the agent then
  // asks from inside the program.
  if (state != UINT(-1)) return int(state);
  return AgentSession(window).MenuState(menu, item, byFlag);
}

bool SetProgramSpeakersVolume(HWND window, DWORD value) {
  // The result is the number of controls set, so true means at least one took the value.
  return AgentSession(window).SetSpeakersVolume(value) > 0;
}

HMENU WindowMenu(HWND top) { return GetMenu(top); }

HWND WaitPopupMenuWindow(DWORD pid, DWORD timeoutMs) {
  HWND found = nullptr;
  WaitUntil([&] {
    for (HWND w : TopWindows(pid))
      if (ClassOrEmpty(w) == "#32768") return (found = w) != nullptr;
    return false;
  }, timeoutMs);
  return found;
}

HMENU PopupMenu(HWND popupWindow) {
  return reinterpret_cast<HMENU>(Send(popupWindow, MN_GETHMENU).value_or(0));
}

bool Region::Contains(int x, int y) const {
  for (const RECT& r : rects)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

Region WindowRegion(HWND window) {
  Region region;
  // GetWindowRgn copies into a region that must already exist, and the copy is the caller's to
  // delete. A window without a region gives ERROR and leaves rects empty.
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  region.type = GetWindowRgn(window, rgn);
  if (region.type != ERROR) {
    // Called without a buffer, this returns the bytes needed for the header and its rectangles.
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
