/*
 * Holds the program's module handles and maps each thread id to its message loop. The mutex guards
 * the map only, not the handles. Loops are not owned: removing one does not delete it.
 */
#include "AppModule.h"

AppModule g_AppModule;

void AppModule::Init(HINSTANCE instance) {
  m_instance = instance;
  m_resourceInstance = instance;
}

void AppModule::Term() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_loops.clear();
  m_instance = nullptr;
  m_resourceInstance = nullptr;
}

HINSTANCE AppModule::Instance() const {
  return m_instance ? m_instance : GetModuleHandleA(nullptr);
}

HINSTANCE AppModule::ResourceInstance() const {
  return m_resourceInstance ? m_resourceInstance : Instance();
}

bool AppModule::AddMessageLoop(MessageLoop* loop) {
  std::lock_guard<std::mutex> hold(m_lock);
  // emplace does not replace: a thread that already has a loop keeps it, and the result is false.
  return m_loops.emplace(GetCurrentThreadId(), loop).second;
}

void AppModule::RemoveMessageLoop() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_loops.erase(GetCurrentThreadId());
}

MessageLoop* AppModule::GetMessageLoop(DWORD threadId) const {
  std::lock_guard<std::mutex> hold(m_lock);
  auto it = m_loops.find(threadId);
  return it == m_loops.end() ? nullptr : it->second;
}
