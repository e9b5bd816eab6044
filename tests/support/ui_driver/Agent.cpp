// Hooking the agent DLL into a program's thread and talking to it through its mailbox.
#include "Agent.h"

namespace ui_driver {

namespace {

// The agent built beside this library; a Unix path under Wine is seen through Z:.
HMODULE Agent() {
  // Loaded once, at the first session, and never freed, so later sessions hook the same module; a
  // failed load is kept too.
  static HMODULE agent = [] {
    std::string path = UI_DRIVER_AGENT_PATH;
    if (!path.empty() && path[0] == '/') {
      path = "Z:" + path;
      for (char& c : path)
        if (c == '/') c = '\\';
    }
    return LoadLibraryA(path.c_str());
  }();
  return agent;
}

}  // namespace

AgentSession::AgentSession(HWND window) : window_(window) {
  DWORD pid = 0;
  const DWORD thread = GetWindowThreadProcessId(window, &pid);
  HMODULE agent = Agent();
  auto hook = agent ? reinterpret_cast<HOOKPROC>(
                          reinterpret_cast<void*>(GetProcAddress(agent, kAgentHook)))
                    : nullptr;
  // The name is built from the target's pid, and creating a mapping that exists opens it, so
  // overlapping sessions on one program share a mailbox and its counters.
  char name[64];
  AgentMailboxName(pid, name, sizeof name);
  map_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(AgentMailbox), name);
  if (map_)
    box_ = static_cast<AgentMailbox*>(MapViewOfFile(map_, FILE_MAP_WRITE, 0, 0, sizeof(AgentMailbox)));
  // Thread id 0 would hook every thread on the desktop, so a window already gone must stop here.
  // With hook_ left null, Box() gives null, which callers test.
  if (hook && box_ && thread) hook_ = SetWindowsHookExA(WH_GETMESSAGE, hook, agent, thread);
  auto callHook = agent ? reinterpret_cast<HOOKPROC>(
                              reinterpret_cast<void*>(GetProcAddress(agent, kAgentCallHook)))
                        : nullptr;
  if (callHook && hook_) callHook_ = SetWindowsHookExA(WH_CALLWNDPROC, callHook, agent, thread);
}

AgentSession::~AgentSession() {
  if (callHook_) UnhookWindowsHookEx(callHook_);
  if (hook_) UnhookWindowsHookEx(hook_);
  if (box_) UnmapViewOfFile(box_);
  if (map_) CloseHandle(map_);
}

// Counts growth, not a total: with from 5 and n 2 it holds once the counter reaches 7.
bool AgentSession::WaitCount(volatile LONG AgentMailbox::*counter, LONG from, LONG n) const {
  return Box() && WaitUntil([&] { return box_->*counter - from >= n; });
}

// Each question takes a new number, so a late answer to one that timed out is not taken for this
// one: while 7 is awaited, an answered of 6 keeps it waiting.
int AgentSession::Ask() {
  if (!Box()) return -1;
  const LONG asked = InterlockedIncrement(&box_->asked);
  if (!PostMessageA(window_, RegisterWindowMessageA(kAgentMessage), 0, 0) ||
      !WaitUntil([&] { return box_->answered == asked; }) || box_->state == UINT(-1))
    return -1;
  return int(box_->state);
}

int AgentSession::MenuState(HMENU menu, UINT item, UINT byFlag) {
  if (!Box()) return -1;
  // The job and its arguments must be in place before Ask() posts the message.
  box_->job = kAgentMenuState;
  box_->menu = reinterpret_cast<ULONG_PTR>(menu);
  box_->item = item;
  box_->flags = byFlag;
  return Ask();
}

int AgentSession::SetSpeakersVolume(DWORD value) {
  if (!Box()) return -1;
  box_->job = kAgentSpeakersVolume;
  box_->speakers = value;
  return Ask();
}

bool AgentSession::TakeDisplayEvents() {
  if (!Box()) return false;
  box_->job = kAgentDisplayEvents;
  return Ask() >= 0;
}

}  // namespace ui_driver
