// Pointer messages from other threads never reach a handler; the thread's own do, also
// when the thread sends them while handling another thread's message.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <memory>

#include "OutsideMessages.h"
#include "WindowClasses.h"

namespace {
constexpr UINT kNotifyItself = WM_APP + 1;

// Counts the pointer messages it handles (reading their records, as the controls do); at
// kNotifyItself it sends itself a notification, as a control notifies its parent.
class Receiver : public MappedWindow {
public:
  bool ProcessWindowMessage(HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT& r) override {
    using Map = MessageMap<Receiver>;
    static const Map map = {
        Map::OnMessage(WM_NOTIFY, &Receiver::OnNotify),
        Map::OnMessage(OCM_DRAWITEM, &Receiver::OnDrawItem),
        Map::OnMessage(kNotifyItself, &Receiver::OnNotifyItself),
    };
    return map.Process(*this, h, msg, w, l, r);
  }
  LRESULT OnNotify(WindowMessage& m) {
    ++handled;
    return m.Notification()->code == NM_CLICK ? 7 : 0;
  }
  LRESULT OnDrawItem(WindowMessage& m) {
    ++handled;
    return reinterpret_cast<const DRAWITEMSTRUCT*>(m.lParam)->CtlType;
  }
  LRESULT OnNotifyItself(WindowMessage&) {
    NMHDR header = {hwnd(), 1, static_cast<UINT>(NM_CLICK)};
    return SendMessageA(hwnd(), WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&header));
  }

  int handled = 0;
};

struct Sent {
  HWND hwnd;
  UINT msg;
  LPARAM lParam;
  LRESULT result;
};

DWORD WINAPI SendThread(LPVOID param) {
  Sent& s = *static_cast<Sent*>(param);
  s.result = SendMessageA(s.hwnd, s.msg, 0, s.lParam);
  return 0;
}

// Sends from a thread of its own while this thread takes the message.
LRESULT SendFromOtherThread(HWND hwnd, UINT msg, LPARAM lParam) {
  Sent sent = {hwnd, msg, lParam, -1};
  HANDLE thread = CreateThread(nullptr, 0, &SendThread, &sent, 0, nullptr);
  EXPECT_NE(thread, nullptr);
  while (thread && MsgWaitForMultipleObjects(1, &thread, FALSE, 10000, QS_ALLINPUT) ==
                       WAIT_OBJECT_0 + 1) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageA(&m);
  }
  if (thread)
    CloseHandle(thread);
  return sent.result;
}

void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
    DispatchMessageA(&m);
}

class OutsideMessages : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(receiver.Create(nullptr, RECT{0, 0, 50, 50}, "", WS_POPUP));
  }
  void TearDown() override {
    if (IsWindow(receiver.hwnd()))
      DestroyWindow(receiver.hwnd());
  }

  Receiver receiver;
};

TEST_F(OutsideMessages, OtherThreadsPointersAreRefusedTheThreadsOwnAreHandled) {
  NMHDR header = {receiver.hwnd(), 1, static_cast<UINT>(NM_CLICK)};
  EXPECT_EQ(SendMessageA(receiver.hwnd(), WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&header)), 7);
  EXPECT_EQ(receiver.handled, 1);

  EXPECT_EQ(SendFromOtherThread(receiver.hwnd(), WM_NOTIFY, 1), 0);
  EXPECT_EQ(SendFromOtherThread(receiver.hwnd(), OCM_DRAWITEM, 1), 0);
  EXPECT_EQ(receiver.handled, 1);

  // Another thread's harmless message, during which the thread notifies itself.
  EXPECT_EQ(SendFromOtherThread(receiver.hwnd(), kNotifyItself, 0), 7);
  EXPECT_EQ(receiver.handled, 2);
}

TEST_F(OutsideMessages, PostedPointersBecomeNothingWhileTheGuardIsInstalled) {
  {
    OutsideMessageGuard guard;
    ASSERT_TRUE(PostMessageA(receiver.hwnd(), WM_NOTIFY, 1, 1));
    ASSERT_TRUE(PostMessageA(receiver.hwnd(), OCM_DRAWITEM, 1, 1));
    Pump();
    EXPECT_EQ(receiver.handled, 0);
  }
  // Without it the handler reads the record: the one posted here is real.
  DRAWITEMSTRUCT item = {};
  item.CtlType = ODT_BUTTON;
  ASSERT_TRUE(PostMessageA(receiver.hwnd(), OCM_DRAWITEM, 1, reinterpret_cast<LPARAM>(&item)));
  Pump();
  EXPECT_EQ(receiver.handled, 1);
}

}  // namespace
