// Real and posted mouse and keyboard input, and the lock that keeps test programs from
// mixing their real input on the shared display.
#include "Agent.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ui_driver {

namespace {

// Every program of the Wine prefix sees this name; a test that crashed while holding it
// leaves it abandoned, which the next waiter takes over.
constexpr char kDesktopLockName[] = "quillora-ui-driver-desktop";
// A holder keeps it for one sequence of input and screen reads, never for a whole test.
constexpr DWORD kDesktopLockWait = 4 * kWait;

HWND Root(HWND w) { return GetAncestor(w, GA_ROOT); }

thread_local std::string inputFault;

// Said on standard error too, where a window suite's log keeps it even when its test does not
// print InputFault().
bool Fault(const std::string& what) {
  inputFault = what;
  std::fprintf(stderr, "ui_driver: %s\n", what.c_str());
  return false;
}

std::string Point(LONG x, LONG y) {
  return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

std::string Describe(HWND w) {
  if (!w) return "no window";
  if (!IsWindow(w)) return "a window now gone";
  return ClassName(w) + " \"" + TryText(w).value_or("?") + "\" (id " +
         std::to_string(GetDlgCtrlID(w)) + ")";
}

POINT ToScreen(HWND window, POINT client) {
  ClientToScreen(window, &client);
  return client;
}

// The screen's size, waited for: a desktop that is not (or no longer) there has none, and an
// absolute position cannot be given on it.
bool ScreenSize(SIZE& size) {
  const ULONGLONG start = GetTickCount64();
  int reads = 0;
  if (WaitUntil([&] {
        ++reads;
        size = {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        return size.cx > 0 && size.cy > 0;
      })) {
    if (reads > 1)
      std::fprintf(stderr, "ui_driver: the screen had no size for %llu ms\n",
                   static_cast<unsigned long long>(GetTickCount64() - start));
    return true;
  }
  return Fault("the screen had no size (" + std::to_string(size.cx) + "x" +
               std::to_string(size.cy) + ") for " + std::to_string(kWait / 1000) + " s");
}

// The event carries its own position, so a late cursor move cannot send it elsewhere.
bool SendMouse(POINT screen, DWORD flags) {
  SIZE size{};
  if (!ScreenSize(size)) return false;
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dx = LONG((screen.x * 65536LL + 32768) / size.cx);
  in.mi.dy = LONG((screen.y * 65536LL + 32768) / size.cy);
  in.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  if (SendInput(1, &in, sizeof in) == 1) return true;
  return Fault("SendInput refused the mouse event (error " + std::to_string(GetLastError()) + ")");
}

bool SendKey(WORD vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.wScan = WORD(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return SendInput(1, &in, sizeof in) == 1;
}

bool SendUnicodeChar(wchar_t c) {
  INPUT in[2]{};
  for (int i = 0; i < 2; ++i) {
    in[i].type = INPUT_KEYBOARD;
    in[i].ki.wScan = c;
    in[i].ki.dwFlags = KEYEVENTF_UNICODE | (i ? KEYEVENTF_KEYUP : 0);
  }
  return SendInput(2, in, sizeof in[0]) == 2;
}

LPARAM KeyLParam(WORD vk, bool up) {
  const LPARAM scan = LPARAM(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC)) << 16;
  return 1 | scan | (up ? (LPARAM(3) << 30) : 0);
}

// The cursor moves there as a real mouse does, once the window is the one under that point.
bool MoveCursor(HWND window, POINT client) {
  const POINT p = ToScreen(window, client);
  HWND root = Root(window);
  return WaitUntil([&] {
    HWND at = WindowFromPoint(p);
    if (!at || Root(at) != root) {
      SetWindowPos(root, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
      return false;
    }
    POINT now{};
    return SetCursorPos(p.x, p.y) && GetCursorPos(&now) && now.x == p.x && now.y == p.y;
  });
}

// A program may still owe mouse moves to where the cursor was: the display tells a thread of
// a window appearing or going under the cursor with the position of that moment, and Wine
// turns that into a move only when the thread next reads its display, which a busy thread
// puts off. Taken between a press and its release, such a move outside the pressed button
// unpushes it and the click is lost. So before a press the thread reads its display: the
// moves it owed come before the press.
bool TakeOwedMoves(AgentSession& agent) {
  return agent.TakeDisplayEvents() || Fault("the program did not read its display's events");
}

// Waits until done() holds or the input the program took last has been handled: a message
// posted after it has been taken, or something else was (a loop inside the handling may
// take messages; a handling that blocks its thread has done what it reports first).
bool WaitHandled(AgentSession& agent, HWND window, const std::function<bool()>& done) {
  const LONG seen = agent.Box()->retrievals;
  PostMessageA(window, WM_NULL, 0, 0);
  return WaitUntil([&] { return done() || agent.Box()->retrievals != seen; });
}

}  // namespace

DesktopLock::DesktopLock() {
  mutex_ = CreateMutexA(nullptr, FALSE, kDesktopLockName);
  if (!mutex_) return;
  const DWORD r = WaitForSingleObject(mutex_, kDesktopLockWait);
  held_ = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
}

DesktopLock::~DesktopLock() {
  if (held_) ReleaseMutex(mutex_);
  if (mutex_) CloseHandle(mutex_);
}

bool BringToFront(HWND top) {
  top = Root(top);
  DesktopLock lock;
  if (!lock.Held()) return false;
  SetWindowPos(top, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  return WaitUntil([&] {
           if (GetForegroundWindow() == top) return true;
           SetForegroundWindow(top);
           return false;
         }) ||
         Fault(Describe(top) + " did not come to the front: the foreground window is " +
               Describe(GetForegroundWindow()));
}

bool Focus(HWND control) {
  DesktopLock lock;
  if (!lock.Held()) return false;
  if (!BringToFront(control)) return false;
  // Asked again while it does not hold: a window the program shows just before (an owned
  // popup that activates itself late) can take the activation and the focus back.
  HWND top = Root(control);
  const DWORD target = GetWindowThreadProcessId(control, nullptr);
  const DWORD self = GetCurrentThreadId();
  return WaitUntil([&] {
           if (FocusedWindow(control) == control && GetForegroundWindow() == top) return true;
           if (GetForegroundWindow() != top) SetForegroundWindow(top);
           AttachThreadInput(self, target, TRUE);
           SetFocus(control);
           AttachThreadInput(self, target, FALSE);
           return false;
         }) ||
         Fault(Describe(control) + " did not take the focus: it is on " +
               Describe(FocusedWindow(control)) + ", the foreground window is " +
               Describe(GetForegroundWindow()));
}

POINT Centre(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

bool MouseMove(HWND window, POINT client) {
  DesktopLock lock;
  if (!lock.Held()) return false;
  return BringToFront(window) && MoveCursor(window, client);
}

// The button event goes in once the cursor is there, and the lock is kept until the program
// has taken it from its queue, so that nobody else's window or focus gets it meanwhile.
bool MouseButton(HWND window, POINT client, bool down, bool right = false) {
  DesktopLock lock;
  if (!lock.Held()) return false;
  AgentSession agent(window);
  if (!agent.Box() || !MouseMove(window, client)) return false;
  if (down && !TakeOwedMoves(agent)) return false;
  volatile LONG AgentMailbox::*counter = down ? &AgentMailbox::buttonDowns : &AgentMailbox::buttonUps;
  const LONG before = agent.Box()->*counter;
  const DWORD flags = right ? (down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP)
                            : (down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP);
  return SendMouse(ToScreen(window, client), flags) && agent.WaitCount(counter, before, 1);
}

bool MouseDown(HWND window, POINT client) { return MouseButton(window, client, true); }
bool MouseUp(HWND window, POINT client) { return MouseButton(window, client, false); }


bool Click(HWND window) { return Click(window, Centre(window)); }

// The four button events go in together, so their times lie within the double-click time
// however slowly a loaded program takes them from its queue. A button must report both as
// clicks: its second press comes as a double-click.
bool DoubleClick(HWND window, POINT client) {
  inputFault.clear();
  DesktopLock lock;
  if (!lock.Held()) return Fault("the desktop lock was not free");
  AgentSession agent(window);
  if (!agent.Box()) return Fault("no agent in the program");
  if (!MouseMove(window, client)) return Fault("the window was not under the cursor");
  if (!TakeOwedMoves(agent)) return false;
  AgentMailbox* box = agent.Box();
  const LONG downs = box->buttonDowns;
  const LONG ups = box->buttonUps;
  const LONG clicks = box->clicks;
  const bool button = ClassName(window) == "Button" && IsWindowEnabled(window);
  const POINT at = ToScreen(window, client);
  if (!SendMouse(at, MOUSEEVENTF_LEFTDOWN) || !SendMouse(at, MOUSEEVENTF_LEFTUP) ||
      !SendMouse(at, MOUSEEVENTF_LEFTDOWN) || !SendMouse(at, MOUSEEVENTF_LEFTUP))
    return false;
  if (!agent.WaitCount(&AgentMailbox::buttonDowns, downs, 2) ||
      !agent.WaitCount(&AgentMailbox::buttonUps, ups, 2))
    return Fault("the program did not take the presses and releases");
  if (!button) return true;
  WaitHandled(agent, window, [&] { return box->clicks - clicks == 2; });
  if (box->clicks - clicks == 2) return true;
  return Fault(std::to_string(box->clicks - clicks) + " of the 2 clicks came from the button" +
               (box->pressAsDouble ? " (its second press came as a double-click)" : ""));
}

// A context menu opens at the press with its top-left corner there, and a release over it
// would choose an entry: the release comes just above and left of the press. The menu runs a
// loop of its own, which may keep the release: it counts as taken once the menu shows.
bool RightClick(HWND window, POINT client) {
  DesktopLock lock;
  if (!MouseButton(window, client, true, true)) return false;
  AgentSession agent(window);
  if (!agent.Box()) return false;
  const LONG before = agent.Box()->buttonUps;
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  const POINT off = {client.x - 3, client.y - 3};
  return SendMouse(ToScreen(window, off), MOUSEEVENTF_RIGHTUP) && WaitUntil([&] {
           return agent.Box()->buttonUps != before || FindTopWindow(pid, nullptr, "#32768");
         });
}

bool ParkCursor() {
  DesktopLock lock;
  if (!lock.Held()) return false;
  return SetCursorPos(0, 0) && WaitUntil([] {
    POINT now{};
    return GetCursorPos(&now) && now.x == 0 && now.y == 0;
  });
}

bool PostClick(HWND window, POINT client) {
  const LPARAM at = MAKELPARAM(client.x, client.y);
  return PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at) &&
         PostMessageA(window, WM_LBUTTONUP, 0, at);
}

bool PostButtonClick(HWND button) { return PostMessageA(button, BM_CLICK, 0, 0) != FALSE; }

namespace {

}  // namespace

std::string InputFault() { return inputFault; }

namespace {

enum class Pressed { kDone, kClickLost, kFault };

// "<build folder>/second-presses.txt" gets a line for each second press, naming the program.
void NoteSecondPress(const std::string& why) {
  std::fprintf(stderr, "ui_driver: %s; pressed again\n", why.c_str());
  const char* build = std::getenv("QUILLORA_BUILD_DIR");
  std::string path = std::string(build && *build ? build : ".") + "\\second-presses.txt";
  if (path[0] == '/') path = "Z:" + path;  // a Unix path, seen through Wine's Z: drive
  char self[MAX_PATH] = "?";
  GetModuleFileNameA(nullptr, self, sizeof self);
  const char* name = std::strrchr(self, '\\');
  if (FILE* f = std::fopen(path.c_str(), "a")) {
    std::fprintf(f, "%s: %s\n", name ? name + 1 : self, why.c_str());
    std::fclose(f);
  }
}

// One press and release where the window was brought up, as a hand does: bringing it up
// again between the two could move the activation and cancel the press. The press must land
// in the window, a window inside it, or one it passes the mouse to (a static's parent).
Pressed PressAndRelease(HWND window, POINT client, AgentSession& agent) {
  AgentMailbox* box = agent.Box();
  if (!MouseMove(window, client)) {
    const POINT at = ToScreen(window, client);
    Fault(Describe(window) + " was not under the cursor at " + Point(at.x, at.y) + ": " +
          Describe(WindowFromPoint(at)) + " was");
    return Pressed::kFault;
  }
  if (!TakeOwedMoves(agent)) return Pressed::kFault;
  const LONG downs = box->buttonDowns;
  const LONG ups = box->buttonUps;
  const bool button = ClassName(window) == "Button" && IsWindowEnabled(window);
  const POINT at = ToScreen(window, client);
  if (!SendMouse(at, MOUSEEVENTF_LEFTDOWN)) return Pressed::kFault;
  if (!agent.WaitCount(&AgentMailbox::buttonDowns, downs, 1)) {
    Fault("the program did not take the press");
    return Pressed::kFault;
  }
  const HWND took = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(box->buttonDownWindow));
  if (took != window && !IsChild(window, took) && !IsChild(took, window)) {
    Fault("the press went to " + Describe(took) + " instead of " + Describe(window));
    return Pressed::kFault;
  }
  if (!SendMouse(at, MOUSEEVENTF_LEFTUP)) return Pressed::kFault;
  if (!agent.WaitCount(&AgentMailbox::buttonUps, ups, 1)) {
    Fault("the program did not take the release");
    return Pressed::kFault;
  }
  if (!button || took != window) return Pressed::kDone;
  // A button reports its click while it handles the release, unless its press opened a menu.
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  const bool handled = WaitHandled(agent, window, [&] {
    return box->pressClicks > 0 || FindTopWindow(pid, nullptr, "#32768") != nullptr;
  });
  if (box->pressClicks > 0 || FindTopWindow(pid, nullptr, "#32768") != nullptr) return Pressed::kDone;
  const std::string what = Describe(window) + " did not click: ";
  if (!handled) {
    Fault(what + "the program did not get past the release");
    return Pressed::kFault;
  }
  if (box->pressTakenHow) {
    Fault(what + (box->pressTakenHow == WM_KILLFOCUS ? "the focus" : "the mouse capture") +
          " went to " + Describe(reinterpret_cast<HWND>(static_cast<ULONG_PTR>(box->pressTakenBy))) +
          " between the press and the release");
    return Pressed::kFault;
  }
  if (box->pressAsDouble) {
    Fault(what + "its press came as a double-click, which the button did not take as a press");
    return Pressed::kFault;
  }
  if (box->pressMovesOutside) {
    Fault(what + std::to_string(box->pressMovesOutside) + " of the " +
          std::to_string(box->pressMoves) + " mouse moves between the press and the release went " +
          "outside it, the last to " + Point(box->outsideX, box->outsideY));
    return Pressed::kFault;
  }
  if (!box->releaseInside) {
    Fault(what + "the release came at " + Point(box->releaseX, box->releaseY) + ", outside it");
    return Pressed::kFault;
  }
  if (!box->releaseCapture) {
    Fault(what + "it did not hold the mouse capture at the release: the press never reached the "
                 "system button");
    return Pressed::kFault;
  }
  if (!box->releasePushed) {
    Fault(what + "it was not pushed at the release");
    return Pressed::kFault;
  }
  // Everything the system button needs for a click was there, and it still sent none.
  Fault(what + "it took a single press and the release inside it, pushed and holding the "
               "capture and the focus, and still reported no click");
  return Pressed::kClickLost;
}

}  // namespace

// A click the system button lost although it took everything a click needs (its press, the
// release inside it, pushed, with the capture and the focus, no move outside) is pressed once
// more, as a user whose click did not register would. Each such second press is said on
// standard error and written down in the build folder, where the test command counts them.
bool Click(HWND window, POINT client) {
  inputFault.clear();
  DesktopLock lock;
  if (!lock.Held()) return Fault("the desktop lock was not free");
  AgentSession agent(window);
  if (!agent.Box()) return Fault("no agent in the program");
  Pressed pressed = PressAndRelease(window, client, agent);
  if (pressed == Pressed::kClickLost) {
    NoteSecondPress(inputFault);
    pressed = PressAndRelease(window, client, agent);
  }
  if (pressed != Pressed::kDone) return false;
  inputFault.clear();
  return true;
}

// Keys go to the focused window of the foreground thread; the lock is kept until that thread
// has taken every key-up from its queue. With a control, each key-up must have gone to it
// (or a window inside it): a window that took the focus meanwhile fails the typing.
bool Type(HWND control, const std::string& text) {
  inputFault.clear();
  DesktopLock lock;
  if (!lock.Held()) return Fault("the desktop lock was not free");
  if (control && !Focus(control)) return false;
  AgentSession agent(control ? control : GetForegroundWindow());
  AgentMailbox* box = agent.Box();
  if (!box) return Fault("no agent in the program");
  box->keyTarget = reinterpret_cast<ULONG_PTR>(control);
  box->strayKeyWindow = 0;
  const LONG before = box->keyUps;
  const LONG targetBefore = box->targetKeyUps;
  LONG ups = 0;
  bool sent = true;
  for (char c : text) {
    const SHORT scan = VkKeyScanA(c);
    if (scan == -1) {
      if (!(sent = SendUnicodeChar(wchar_t(static_cast<unsigned char>(c))))) break;
      ++ups;
      continue;
    }
    const WORD vk = LOBYTE(scan);
    const bool shift = HIBYTE(scan) & 1;
    if (shift && !(sent = SendKey(VK_SHIFT, false))) break;
    sent = SendKey(vk, false) && SendKey(vk, true);
    if (shift) SendKey(VK_SHIFT, true);
    if (!sent) break;
    ups += shift ? 2 : 1;
  }
  const bool taken = agent.WaitCount(&AgentMailbox::keyUps, before, ups);
  const LONG took = box->keyUps - before;
  const LONG reached = box->targetKeyUps - targetBefore;
  const HWND stray = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(box->strayKeyWindow));
  box->keyTarget = 0;
  if (!sent) return Fault("the keys could not be sent");
  if (!taken)
    return Fault("the program took " + std::to_string(took) + " of " + std::to_string(ups) +
                 " key-ups");
  if (control && reached != took)
    return Fault(std::to_string(took - reached) + " of " + std::to_string(took) +
                 " key-ups went to " + Describe(stray) + " instead of " + Describe(control));
  return true;
}

bool PressKey(HWND control, WORD vk) {
  inputFault.clear();
  DesktopLock lock;
  if (!lock.Held()) return Fault("the desktop lock was not free");
  if (control && !Focus(control)) return false;
  HWND target = control ? control : GetForegroundWindow();
  AgentSession agent(target);
  if (!agent.Box()) return Fault("no agent in the program");
  const LONG before = agent.Box()->keyUps;
  if (!SendKey(vk, false) || !SendKey(vk, true)) return Fault("the key could not be sent");
  // A key that closes the window (Esc) leaves its key-up untaken: its going counts as taken.
  return WaitUntil([&] { return agent.Box()->keyUps - before >= 1 || !IsWindow(target); }) ||
         Fault("the program did not take the key-up of key " + std::to_string(vk) +
               " (the foreground window is " + Describe(GetForegroundWindow()) + ")");
}

bool PressAltKey(HWND top, WORD vk) {
  inputFault.clear();
  DesktopLock lock;
  if (!lock.Held()) return Fault("the desktop lock was not free");
  if (!BringToFront(top)) return false;
  AgentSession agent(top);
  if (!agent.Box()) return Fault("no agent in the program");
  const LONG before = agent.Box()->keyUps;
  bool sent = SendKey(VK_MENU, false) && SendKey(vk, false) && SendKey(vk, true);
  sent = SendKey(VK_MENU, true) && sent;  // Alt is let go whatever happened
  if (!sent) return Fault("the keys could not be sent");
  // A key that closes the window leaves its key-ups untaken: its going counts as taken.
  return WaitUntil([&] { return agent.Box()->keyUps - before >= 2 || !IsWindow(top); }) ||
         Fault("the program did not take the key-ups of Alt and key " + std::to_string(vk) +
               " (the foreground window is " + Describe(GetForegroundWindow()) + ")");
}

bool PostChars(HWND control, const std::string& text) {
  for (char c : text)
    if (!PostMessageA(control, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 1)) return false;
  return true;
}

bool PostKey(HWND control, WORD vk) {
  return PostMessageA(control, WM_KEYDOWN, vk, KeyLParam(vk, false)) &&
         PostMessageA(control, WM_KEYUP, vk, KeyLParam(vk, true));
}

}  // namespace ui_driver
