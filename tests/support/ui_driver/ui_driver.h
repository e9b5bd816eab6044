// Drives a Windows program from outside its process, as a user would: starts it, finds its
// windows and controls, reads them, clicks and types, reads menus and window shapes, takes
// screenshots and counts its GUI objects. Used by the window tests under tools/wine-run.
// How each part behaves under Wine is in the README, "Window tests".
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ui_driver {

// The bound of every wait. Generous, since a loaded machine makes Wine slow; a wait ends as
// soon as its condition holds.
constexpr DWORD kWait = 30000;

// Polls cond until it holds or timeoutMs pass; true when it held.
bool WaitUntil(const std::function<bool()>& cond, DWORD timeoutMs = kWait);

// ---- Programs

struct StartOptions {
  std::vector<std::string> args;  // quoted as needed
  std::vector<std::string> env;   // "NAME=value", over this process's environment
  std::string workDir;            // empty: this process's
};

// GUI objects a process holds; -1 when they could not be counted.
struct GuiObjects {
  long gdi = -1;   // bitmaps, brushes, fonts, DCs, regions, ... (stock objects left out)
  long user = -1;  // under Wine: the windows it owns (see the README)
};

class DesktopLock;

// A program's start (until its window shows) and its end are under the desktop lock: a
// window that opens or closes moves the foreground, and with it other programs' real input.
class Program {
 public:
  Program() = default;
  ~Program();  // ends the program if it still runs
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool Start(const std::string& exe, const StartOptions& options = {});
  HANDLE Handle() const { return process_; }
  DWORD Id() const { return pid_; }
  bool Running() const;

  // Its visible top-level window with this title and/or class (either may be null). The
  // first call ends the start.
  HWND WaitWindow(const char* title, const char* className = nullptr, DWORD timeoutMs = kWait);

  // Waits for it to exit by itself; true with its exit code when it did.
  bool WaitExit(DWORD timeoutMs, DWORD* exitCode = nullptr);

  // WM_CLOSE to its top-level windows, a bounded wait, then TerminateProcess. True when it
  // exited by itself (its exit code in *exitCode).
  bool End(DWORD graceMs = kWait, DWORD* exitCode = nullptr);

  GuiObjects Objects() const;

 private:
  HANDLE process_ = nullptr;
  DWORD pid_ = 0;
  std::unique_ptr<DesktopLock> starting_;
};

GuiObjects CountGuiObjects(HANDLE process);

// ---- Windows and controls (every message sent to another process has a bounded wait)

// A read that failed: the window is gone (a stale handle, a control not found) or did not
// answer within kWait. The reads below throw it, so that a failed read fails the test
// instead of reading as "", unchecked or disabled, which is often the value expected.
class ReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::vector<HWND> TopWindows(DWORD pid, bool visibleOnly = true);
HWND FindTopWindow(DWORD pid, const char* title, const char* className = nullptr);
// The descendant with this dialog id: a direct item first, then items of nested dialogs.
HWND FindControl(HWND parent, int id);
HWND WaitControl(HWND parent, int id, DWORD timeoutMs = kWait);

std::string Text(HWND window);  // WM_GETTEXT
std::string ClassName(HWND window);
bool Enabled(HWND window);
bool Visible(HWND window);
// SendMessageTimeout: the result, or none when the window is gone or did not answer.
[[nodiscard]] std::optional<LRESULT> Send(HWND window, UINT msg, WPARAM wp = 0, LPARAM lp = 0);
// A block of memory in the process of a window, for the common-control messages that carry
// pointers.
class RemoteBlock {
 public:
  RemoteBlock(HWND window, size_t size);
  ~RemoteBlock();
  RemoteBlock(const RemoteBlock&) = delete;
  RemoteBlock& operator=(const RemoteBlock&) = delete;
  char* At() const { return at_; }
  bool Write(size_t offset, const void* data, size_t n);
  bool Read(size_t offset, void* data, size_t n) const;

 private:
  HANDLE process_ = nullptr;
  char* at_ = nullptr;
};
// A tree item's text rectangle in the tree's client area (TVM_GETITEMRECT); throws ReadError.
RECT TreeItemRect(HWND tree, HTREEITEM item);
int CheckState(HWND button);   // BM_GETCHECK: BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE
UINT ButtonState(HWND button); // BM_GETSTATE: BST_PUSHED, BST_FOCUS, ... | the check state
// Text, but none when the window is gone or does not answer (a window that may close).
std::optional<std::string> TryText(HWND window);
HWND FocusedWindow(HWND anyWindowOfThread);  // the keyboard focus of the window's thread
// Returns once the edit's thread has handled every message posted to it before the call (menu
// commands, posted clicks): a marker text limit is posted to the edit and waited for, then
// the old limit is put back. A sent message does not prove it, since a thread takes sent
// messages before posted ones. Work another thread of the program posts after the marker
// (an engine's call events) is not covered. False when the marker never came back.
[[nodiscard]] bool Barrier(HWND edit);

// ---- Input
//
// Real input (the mouse, the keyboard focus, the foreground window) is shared by every
// program on the display, so it is serialised between test programs by a lock that all
// users of this library take. The functions below take it themselves; a test holds one
// around a sequence that must not be interleaved (press, screenshot, release).
class DesktopLock {
 public:
  DesktopLock();
  ~DesktopLock();
  DesktopLock(const DesktopLock&) = delete;
  DesktopLock& operator=(const DesktopLock&) = delete;
  // False when another holder kept it past the bound: the caller must not go on unserialised
  // (every function below then fails).
  bool Held() const { return held_; }

 private:
  HANDLE mutex_ = nullptr;
  bool held_ = false;
};

// Topmost and foreground, so that real input and screen reads reach it.
bool BringToFront(HWND top);
// Gives a control the keyboard focus (its window brought to front first).
bool Focus(HWND control);
POINT Centre(HWND window);  // client coordinates

// Real mouse input at a point in the window's client area: the cursor moves there and the
// button events go through the system's input queue.
bool MouseMove(HWND window, POINT client);
bool MouseDown(HWND window, POINT client);
bool MouseUp(HWND window, POINT client);
bool Click(HWND window, POINT client);
bool Click(HWND window);  // at its centre
// Two clicks of the left button there, as one double-click.
bool DoubleClick(HWND window, POINT client);
// The right button pressed there and released just above and left of it, off a context
// menu that the press opens there.
bool RightClick(HWND window, POINT client);
// The cursor to the screen's top-left corner, off the windows a test looks at, so that no
// hover (a tooltip, a highlight) changes what it measures.
bool ParkCursor();
// Posted WM_LBUTTONDOWN / WM_LBUTTONUP at a client point: no focus or cursor needed.
bool PostClick(HWND window, POINT client);
// BM_CLICK, posted, so that a modal loop the click opens does not hold up the test.
bool PostButtonClick(HWND button);

// Real keystrokes to a control, focused first (null: to whatever has the focus now, e.g. an
// open menu). Characters go as the key that types them (with Shift where needed). With a
// control, it fails unless the control (or a window inside it) took every key: a window that
// took the focus meanwhile, such as a popup activating late, gets them otherwise.
bool Type(HWND control, const std::string& text);
// Why this thread's last Type or Click failed (which window took the keys or the press, ...),
// or empty.
std::string InputFault();
bool PressKey(HWND control, WORD vk);  // returns once taken, or once the window is gone
// A key with Alt held (Alt+F4) to a top-level window brought to front; it returns once the
// window took the keys or is gone.
bool PressAltKey(HWND top, WORD vk);
// Posted input, no focus needed: PostChars posts WM_CHAR only; PostKey posts WM_KEYDOWN and
// WM_KEYUP, which the program's loop translates as it would a real key. The control sees no
// real key state (GetKeyState).
bool PostChars(HWND control, const std::string& text);
bool PostKey(HWND control, WORD vk);

// ---- Menus

// GetMenuState of an item (MF_GRAYED, MF_CHECKED, ...), or -1 when it cannot be read. window
// is one of the owning thread's windows (the menu's window, or the popup menu window): where
// the menu cannot be read from outside (Wine), an agent DLL hooked into that thread reads it.
int MenuItemState(HWND window, HMENU menu, UINT item, UINT byFlag = MF_BYCOMMAND);
HMENU WindowMenu(HWND top);
// The popup menu window ("#32768") the program shows, and its menu (MN_GETHMENU).
HWND WaitPopupMenuWindow(DWORD pid, DWORD timeoutMs = kWait);
HMENU PopupMenu(HWND popupWindow);

// ---- Sound levels

// Sets the speakers' volume a program sees, in the mixer control's own units (0 to 65535
// under Wine), as the user would in the system's mixer. Wine keeps a process's mixer levels to
// itself, so the agent sets it inside the program (window: one of its windows). True when a
// control was set. (Wine's recording level set this way does not reach what the program reads.)
bool SetProgramSpeakersVolume(HWND window, DWORD value);

// ---- Window shape

struct Region {
  int type = ERROR;          // GetWindowRgn's result: NULLREGION, SIMPLEREGION, COMPLEXREGION or ERROR (no region)
  std::vector<RECT> rects;   // window coordinates
  bool Contains(int x, int y) const;
};
Region WindowRegion(HWND window);

// ---- Pixels

struct Image {
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;  // rows top-down
  bool Empty() const { return pixels.empty(); }
  COLORREF At(int x, int y) const { return pixels[size_t(y) * width + x]; }
  bool Has(COLORREF colour) const;
};

// The window (or its client area) as it is on screen: brought to front, and read from the
// screen under the desktop lock once the program has handled what was sent to it and two
// reads agree. Nothing is redrawn for it: what a program forgot to repaint shows. An empty
// image when it could not be read or never settled.
Image CaptureWindow(HWND window);
Image CaptureClient(HWND window);
// Captures until a settled image satisfies ok (bounded); true when one did. shot is that
// image, or else the last one read (to save and look at).
bool WaitCapture(HWND window, bool clientOnly, const std::function<bool(const Image&)>& ok,
                 Image& shot, DWORD timeoutMs = kWait);
// 8-bit RGB PNG.
bool SavePng(const Image& image, const std::string& path);
// <QUILLORA_BUILD_DIR>/screenshots/<test>/<name>.png (folders made); the path written, or
// empty when it could not be written.
std::string SaveScreenshot(const Image& image, const std::string& test, const std::string& name);

}  // namespace ui_driver
