/*
 * Decides whether a pointer message may reach the handlers, from a stack of the messages being
 * handled and a running count of retrievals.
 */
#include "OutsideMessageRule.h"

#include "PointerMessages.h"

using namespace modal_loop_messages;

void OutsideMessageRule::Retrieved() {
  ++m_retrievals;
}

void OutsideMessageRule::Sent(unsigned msg) {
  if (msg == kInitDialog || msg == kEnterMenuLoop || msg == kEnterSizeMove)
    ++m_retrievals;
}

bool OutsideMessageRule::Enter(unsigned msg, bool reportedFromOtherThread) {
  // Equal counts mean no loop has run since the outer message began, so the system's report still
  // describes that outer send.
  const bool nestedInOuter = !m_frames.empty() && m_frames.back().fromOtherThread &&
                             m_frames.back().retrievals == m_retrievals;
  m_frames.push_back({reportedFromOtherThread, m_retrievals});
  return !(reportedFromOtherThread && !nestedInOuter && IsPointerMessage(msg));
}

void OutsideMessageRule::Leave() {
  if (!m_frames.empty())
    m_frames.pop_back();
}
