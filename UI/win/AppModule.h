#pragma once
#include <windows.h>

#include <map>
#include <mutex>

class MessageLoop;

// The program's module: its instance handle, the module its resources come from (the same
// unless set otherwise) and the message loop of each thread that runs one.
class AppModule {
public:
  void Init(HINSTANCE instance);
  void Term();

  // The running program's module until Init names another.
  HINSTANCE Instance() const;
  HINSTANCE ResourceInstance() const;
  void SetResourceInstance(HINSTANCE instance) { m_resourceInstance = instance; }

  // The calling thread's loop.
  bool AddMessageLoop(MessageLoop* loop);
  void RemoveMessageLoop();
  MessageLoop* GetMessageLoop(DWORD threadId = GetCurrentThreadId()) const;

private:
  HINSTANCE m_instance = nullptr;
  HINSTANCE m_resourceInstance = nullptr;
  mutable std::mutex m_lock;
  std::map<DWORD, MessageLoop*> m_loops;
};

extern AppModule g_AppModule;
