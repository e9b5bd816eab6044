#pragma once
#include <windows.h>

#include <vector>

// Sees each message before it is translated and dispatched; true keeps it from going on
// (a modeless dialog's IsDialogMessage).
class MessageFilter {
public:
  virtual bool PreTranslateMessage(MSG* msg) = 0;

protected:
  ~MessageFilter() = default;
};

// Runs when the thread's queue has become empty; true asks to be run again before the
// next message.
class IdleHandler {
public:
  virtual bool OnIdle() = 0;

protected:
  ~IdleHandler() = default;
};

// A thread's message loop: each message goes to the filters in the order they were added,
// then, when none took it, is translated and dispatched.
class MessageLoop {
public:
  void AddMessageFilter(MessageFilter* filter);
  void RemoveMessageFilter(MessageFilter* filter);
  void AddIdleHandler(IdleHandler* handler);
  void RemoveIdleHandler(IdleHandler* handler);

  // Until WM_QUIT; returns its exit code.
  int Run();
  bool PreTranslateMessage(MSG* msg);
  bool OnIdle();

private:
  std::vector<MessageFilter*> m_filters;
  std::vector<IdleHandler*> m_idleHandlers;
};
