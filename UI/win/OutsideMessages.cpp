/*
 * Feeds a per-thread rule from two hooks on the installing thread, one run as a message is
 * retrieved and one before a sent message reaches its window procedure. EnterMessage and
 * LeaveMessage consult the calling thread's rule, so the guard has to live on that same thread for
 * retrievals to be counted.
 */
#include "OutsideMessages.h"

#include "OutsideMessageRule.h"
#include "PointerMessages.h"

static_assert(pointer_messages::kDrawItem == WM_DRAWITEM &&
                  pointer_messages::kMeasureItem == WM_MEASUREITEM &&
                  pointer_messages::kDeleteItem == WM_DELETEITEM &&
                  pointer_messages::kCompareItem == WM_COMPAREITEM &&
                  pointer_messages::kNotify == WM_NOTIFY,
              "the platform-free values are the system's");
static_assert(modal_loop_messages::kInitDialog == WM_INITDIALOG &&
                  modal_loop_messages::kEnterMenuLoop == WM_ENTERMENULOOP &&
                  modal_loop_messages::kEnterSizeMove == WM_ENTERSIZEMOVE,
              "the platform-free values are the system's");

namespace {
constexpr DWORD kFromOtherThread = ISMEX_SEND | ISMEX_NOTIFY | ISMEX_CALLBACK;

thread_local OutsideMessageRule t_rule;

LRESULT CALLBACK GetMessageHook(int code, WPARAM removal, LPARAM lParam) {
  if (code == HC_ACTION) {
    MSG* msg = reinterpret_cast<MSG*>(lParam);
    t_rule.Retrieved();
    if (IsPointerMessage(msg->message)) {
      // A WH_GETMESSAGE hook can alter a message but not withhold it, so the loop gets a WM_NULL
      // stripped of the address.
      msg->message = WM_NULL;
      msg->wParam = 0;
      msg->lParam = 0;
    }
  }
  return CallNextHookEx(nullptr, code, removal, lParam);
}

LRESULT CALLBACK SentMessageHook(int code, WPARAM fromThisThread, LPARAM lParam) {
  if (code == HC_ACTION)
    t_rule.Sent(reinterpret_cast<const CWPSTRUCT*>(lParam)->message);
  return CallNextHookEx(nullptr, code, fromThisThread, lParam);
}
}  // namespace

OutsideMessageGuard::OutsideMessageGuard()
    : m_getHook(SetWindowsHookExA(WH_GETMESSAGE, &GetMessageHook, nullptr, GetCurrentThreadId())),
      m_sentHook(
          SetWindowsHookExA(WH_CALLWNDPROC, &SentMessageHook, nullptr, GetCurrentThreadId())) {}

OutsideMessageGuard::~OutsideMessageGuard() {
  if (m_sentHook)
    UnhookWindowsHookEx(m_sentHook);
  if (m_getHook)
    UnhookWindowsHookEx(m_getHook);
}

bool EnterMessage(UINT msg) {
  // ISMEX_REPLIED needs no place in the mask: ISMEX_SEND stays set beside it.
  return t_rule.Enter(msg, (InSendMessageEx(nullptr) & kFromOtherThread) != 0);
}

// Needed after a refused message too, since Enter pushes a frame whatever it answers.
void LeaveMessage() {
  t_rule.Leave();
}
