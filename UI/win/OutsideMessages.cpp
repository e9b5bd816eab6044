#include "OutsideMessages.h"

#include <vector>

#include "PointerMessages.h"

static_assert(pointer_messages::kDrawItem == WM_DRAWITEM &&
                  pointer_messages::kMeasureItem == WM_MEASUREITEM &&
                  pointer_messages::kDeleteItem == WM_DELETEITEM &&
                  pointer_messages::kCompareItem == WM_COMPAREITEM &&
                  pointer_messages::kNotify == WM_NOTIFY,
              "the platform-free values are the system's");

namespace {
constexpr DWORD kFromOtherThread = ISMEX_SEND | ISMEX_NOTIFY | ISMEX_CALLBACK;

// One message being handled on this thread: whether the system reports it as sent from
// another thread, and how many posted messages the thread had retrieved when it began.
struct Frame {
  bool fromOtherThread;
  unsigned retrievals;
};

thread_local std::vector<Frame> t_frames;
thread_local unsigned t_retrievals = 0;

LRESULT CALLBACK GetMessageHook(int code, WPARAM removal, LPARAM lParam) {
  if (code == HC_ACTION) {
    MSG* msg = reinterpret_cast<MSG*>(lParam);
    ++t_retrievals;
    if (IsPointerMessage(msg->message)) {
      msg->message = WM_NULL;
      msg->wParam = 0;
      msg->lParam = 0;
    }
  }
  return CallNextHookEx(nullptr, code, removal, lParam);
}
}  // namespace

OutsideMessageGuard::OutsideMessageGuard()
    : m_hook(SetWindowsHookExA(WH_GETMESSAGE, &GetMessageHook, nullptr, GetCurrentThreadId())) {}

OutsideMessageGuard::~OutsideMessageGuard() {
  if (m_hook)
    UnhookWindowsHookEx(m_hook);
}

// The system reports the outermost send from another thread for every message the thread
// sends itself while handling it (a control's notification to its parent): such a nested
// message is the thread's own, unless a loop retrieved messages in between (a modal dialog
// opened by the outside message), where the next send may be another program's again.
bool EnterMessage(UINT msg) {
  const bool fromOtherThread = (InSendMessageEx(nullptr) & kFromOtherThread) != 0;
  const bool nestedInOuter = !t_frames.empty() && t_frames.back().fromOtherThread &&
                             t_frames.back().retrievals == t_retrievals;
  t_frames.push_back({fromOtherThread, t_retrievals});
  return !(fromOtherThread && !nestedInOuter && IsPointerMessage(msg));
}

void LeaveMessage() {
  if (!t_frames.empty())
    t_frames.pop_back();
}
