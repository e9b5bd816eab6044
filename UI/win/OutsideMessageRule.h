#pragma once
#include <vector>

// The messages that begin a modal loop before it takes anything: dialog and message boxes
// and property sheets, menus, moving and sizing. Platform-free, so the values are spelt here.
namespace modal_loop_messages {
constexpr unsigned kInitDialog = 0x0110;
constexpr unsigned kEnterMenuLoop = 0x0211;
constexpr unsigned kEnterSizeMove = 0x0231;
}  // namespace modal_loop_messages

// Which messages of one thread reach its handlers: not a pointer message (PointerMessages.h)
// that another thread sent. The system reports the outermost send from another thread for
// every message the thread sends itself while handling it (a control's notification to its
// parent): such a nested message is the thread's own, unless a loop took messages in between
// or a modal loop began (a dialog opened by the outside message), where the next send may be
// another program's again. Platform-free; OutsideMessages.cpp keeps one for each thread.
class OutsideMessageRule {
public:
  // A loop of the thread took a message off its queue.
  void Retrieved();
  // A message sent to a window of the thread, before its window procedure runs: one that
  // begins a modal loop counts as a retrieval, since the loop waits for messages next.
  void Sent(unsigned msg);
  // One message begins, with whether the system reports it sent from another thread. False:
  // another thread's pointer message, for no handler.
  bool Enter(unsigned msg, bool reportedFromOtherThread);
  void Leave();

private:
  // One message being handled: what the system reported, and the retrievals when it began.
  struct Frame {
    bool fromOtherThread;
    unsigned retrievals;
  };

  std::vector<Frame> m_frames;
  unsigned m_retrievals = 0;
};
