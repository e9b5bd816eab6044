/*
 * Pumps a thread's messages: Run lets the idle handlers work while the queue is empty, then
 * fetches one message and offers it to the filters before dispatching it. Both lists hold plain
 * pointers, so a filter or handler must be removed before it is destroyed.
 */
#include "MessageLoop.h"

#include <algorithm>

namespace {
template <class T>
void RemoveFrom(std::vector<T*>& list, T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}
}  // namespace

void MessageLoop::AddMessageFilter(MessageFilter* filter) {
  m_filters.push_back(filter);
}

void MessageLoop::RemoveMessageFilter(MessageFilter* filter) {
  RemoveFrom(m_filters, filter);
}

void MessageLoop::AddIdleHandler(IdleHandler* handler) {
  m_idleHandlers.push_back(handler);
}

void MessageLoop::RemoveIdleHandler(IdleHandler* handler) {
  RemoveFrom(m_idleHandlers, handler);
}

bool MessageLoop::PreTranslateMessage(MSG* msg) {
  // A filter may add or remove filters (a dialog closing); walk a copy.
  std::vector<MessageFilter*> filters = m_filters;
  for (MessageFilter* filter : filters) {
    // One removed earlier in this pass may already be destroyed, so it is skipped; one added in
    // this pass waits for the next message.
    if (std::find(m_filters.begin(), m_filters.end(), filter) == m_filters.end())
      continue;
    if (filter->PreTranslateMessage(msg))
      return true;
  }
  return false;
}

bool MessageLoop::OnIdle() {
  std::vector<IdleHandler*> handlers = m_idleHandlers;
  bool more = false;
  for (IdleHandler* handler : handlers) {
    if (std::find(m_idleHandlers.begin(), m_idleHandlers.end(), handler) == m_idleHandlers.end())
      continue;
    if (handler->OnIdle())
      more = true;
  }
  return more;
}

int MessageLoop::Run() {
  bool idle = true;
  MSG msg = {};
  for (;;) {
    // PM_NOREMOVE leaves the message for GetMessageA. When no handler asks for more, the loop ends
    // and GetMessageA blocks.
    while (idle && !PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
      idle = OnIdle();
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    // An error is -1, which a plain truth test would take for a message.
    if (got == -1)
      return -1;
    if (!got)
      return static_cast<int>(msg.wParam);
    if (!PreTranslateMessage(&msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    idle = true;
  }
}
