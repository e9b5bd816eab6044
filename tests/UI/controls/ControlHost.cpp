/*
 * Runs a test's set-up when its dialog is initialised, then passes messages through one of two
 * maps that differ only in whether they end with reflection. Commands and menu idles are noted on
 * the way and left unclaimed. Open also drains the queue, so a test starts with no posted messages
 * pending.
 */
#include "ControlHost.h"

ControlHost::ControlHost(const TestDialogTemplate& dialogTemplate, bool reflect,
                         std::function<void(ControlHost&)> setUp)
    : MappedDialog(dialogTemplate.Get()), m_reflect(reflect), m_setUp(std::move(setUp)) {}

ControlHost::~ControlHost() {
  // The window goes while the members its handlers use still exist.
  DestroyWindow();
}

HWND ControlHost::Open() {
  HWND hwnd = Create(nullptr);
  PumpMessages();
  return hwnd;
}

bool ControlHost::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                       LRESULT& result) {
  using Map = MessageMap<ControlHost>;
  // The host's own command entry leaves the message unclaimed, so reflection still runs.
  static const Map reflecting = {
      Map::OnMessage(WM_INITDIALOG, &ControlHost::OnInitDialog),
      Map::OnMessage(WM_COMMAND, &ControlHost::OnCommand),
      Map::OnMessage(WM_ENTERIDLE, &ControlHost::OnEnterIdle),
      Map::Reflect(),
  };
  // Both maps are static and shared by all hosts; the object to act on is passed to Process.
  static const Map plain = {
      Map::OnMessage(WM_INITDIALOG, &ControlHost::OnInitDialog),
      Map::OnMessage(WM_COMMAND, &ControlHost::OnCommand),
      Map::OnMessage(WM_ENTERIDLE, &ControlHost::OnEnterIdle),
  };
  return (m_reflect ? reflecting : plain).Process(*this, hwnd, msg, wParam, lParam, result);
}

LRESULT ControlHost::OnInitDialog(WindowMessage&) {
  if (m_setUp)
    m_setUp(*this);
  return TRUE;
}

LRESULT ControlHost::OnCommand(WindowMessage& m) {
  commands.push_back(m.CommandId());
  m.claimed = false;
  return 0;
}

LRESULT ControlHost::OnEnterIdle(WindowMessage& m) {
  // WM_ENTERIDLE also comes from modal dialogs, so the callback is kept to menus.
  if (m.wParam == MSGF_MENU && onMenuIdle)
    onMenuIdle();
  m.claimed = false;
  return 0;
}

void PumpMessages() {
  MSG msg;
  // The null window filter takes messages for every window of the thread, and the loop ends as
  // soon as the queue is empty.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}
