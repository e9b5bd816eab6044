#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <vector>

#include "DialogTestIds.h"
#include "TestDialogTemplate.h"
#include "WindowClasses.h"

namespace {
constexpr WORD kFirst = 201;
constexpr WORD kSecond = 202;
constexpr UINT kEnd = WM_APP + 3;

// Ends itself from a message posted at WM_INITDIALOG, so the modal loop is running by then.
class ModalProbe : public MappedDialog {
public:
  ModalProbe(const DLGTEMPLATE* tmpl, UINT post, WPARAM wParam)
      : MappedDialog(tmpl), m_post(post), m_wParam(wParam) {}
  bool ProcessWindowMessage(HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT& r) override {
    using Map = MessageMap<ModalProbe>;
    static const Map map = {
        Map::OnMessage(WM_INITDIALOG, &ModalProbe::OnInitDialog),
        Map::OnMessage(kEnd, &ModalProbe::OnEnd),
        Map::OnCommand(IDCANCEL, &ModalProbe::OnCancel),
    };
    return map.Process(*this, h, msg, w, l, r);
  }
  LRESULT OnInitDialog(WindowMessage& m) {
    initParam = m.lParam;
    PostMessageA(m.hwnd, m_post, m_wParam, 0);
    return FALSE;
  }
  LRESULT OnEnd(WindowMessage& m) {
    EndDialog(static_cast<INT_PTR>(m.wParam));
    return 0;
  }
  LRESULT OnCancel(WindowMessage&) {
    EndDialog(IDCANCEL);
    return 0;
  }
  void OnFinalMessage(HWND) override { ++finalCalls; }

  LPARAM initParam = 0;
  int finalCalls = 0;

private:
  UINT m_post;
  WPARAM m_wParam;
};

TEST(ModalDialog, ResultOfEndDialog) {
  TestDialogTemplate tmpl(WS_POPUP, 100, 40, "modal");
  tmpl.Add("EDIT", "", kFirst, WS_TABSTOP | WS_VISIBLE, 5, 5, 60, 12);
  struct Case {
    UINT post;
    WPARAM wParam;
    INT_PTR result;
  } cases[] = {
      {kEnd, 42, 42},
      {kEnd, 0, 0},
      // Escape goes through the dialog's own keyboard handling to the IDCANCEL entry.
      {WM_KEYDOWN, VK_ESCAPE, IDCANCEL},
  };
  for (const Case& c : cases) {
    ModalProbe dialog(tmpl.Get(), c.post, c.wParam);
    EXPECT_EQ(dialog.DoModal(nullptr, 0x1234), c.result) << c.post << " " << c.wParam;
    EXPECT_EQ(dialog.initParam, 0x1234);
    EXPECT_EQ(dialog.finalCalls, 1);
    EXPECT_EQ(dialog.hwnd(), nullptr);
  }
}

TEST(ModalDialog, MissingTemplateResource) {
  class Missing : public MappedDialog {
  public:
    Missing() : MappedDialog(59999) {}
    bool ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&) override { return false; }
  } dialog;
  EXPECT_EQ(dialog.DoModal(nullptr), -1);
  EXPECT_EQ(dialog.Create(nullptr), nullptr);
}

// A template resource comes from the module's resource instance.
TEST(DialogResource, FromTheResourceInstance) {
  class FromResource : public MappedDialog {
  public:
    FromResource() : MappedDialog(IDD_TEST_RESOURCE) {}
    bool ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&) override { return false; }
  };
  {
    FromResource dialog;
    ASSERT_TRUE(dialog.Create(nullptr));
    EXPECT_TRUE(dialog.GetDlgItem(IDC_TEST_FIELD));
  }
  g_AppModule.SetResourceInstance(GetModuleHandleA("kernel32.dll"));
  {
    FromResource dialog;
    EXPECT_EQ(dialog.Create(nullptr), nullptr);
  }
  g_AppModule.Init(GetModuleHandleA(nullptr));
  EXPECT_EQ(g_AppModule.ResourceInstance(), GetModuleHandleA(nullptr));
}

// A claimed answer as wide as a pointer reaches the sender whole through DWLP_MSGRESULT.
TEST(DialogResult, PointerWideAnswer) {
  static const char kSomething[] = "answer";
  class Answering : public MappedDialog {
  public:
    using MappedDialog::MappedDialog;
    bool ProcessWindowMessage(HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT& r) override {
      using Map = MessageMap<Answering>;
      static const Map map = {Map::OnMessage(kEnd, &Answering::OnAsk)};
      return map.Process(*this, h, msg, w, l, r);
    }
    LRESULT OnAsk(WindowMessage&) { return reinterpret_cast<LRESULT>(kSomething); }
  };
  TestDialogTemplate tmpl(WS_POPUP, 60, 30, "wide");
  Answering dialog(tmpl.Get());
  ASSERT_TRUE(dialog.Create(nullptr));
  EXPECT_EQ(SendMessageA(dialog.hwnd(), kEnd, 0, 0), reinterpret_cast<LRESULT>(kSomething));
}

// A modeless dialog with two fields. It keeps the dialog manager's requests to move the focus (WM_NEXTDLGCTL) to itself: moving
// it would activate the window, which other programs under the same Wine may be using.
class NavigationDialog : public MappedDialog {
public:
  using MappedDialog::MappedDialog;
  bool ProcessWindowMessage(HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT& r) override {
    using Map = MessageMap<NavigationDialog>;
    static const Map map = {Map::OnMessage(WM_NEXTDLGCTL, &NavigationDialog::OnNextControl)};
    return map.Process(*this, h, msg, w, l, r);
  }
  LRESULT OnNextControl(WindowMessage& m) {
    nextControl.push_back(m.wParam);
    return 0;
  }
  std::vector<WPARAM> nextControl;
};

// A field that counts the Tab keys that reach it.
class TabCounter : public MappedWindow {
public:
  bool ProcessWindowMessage(HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT& r) override {
    using Map = MessageMap<TabCounter>;
    static const Map map = {Map::OnMessage(WM_KEYDOWN, &TabCounter::OnKeyDown)};
    return map.Process(*this, h, msg, w, l, r);
  }
  LRESULT OnKeyDown(WindowMessage& m) {
    tabs += m.wParam == VK_TAB;
    m.claimed = false;
    return 0;
  }
  int tabs = 0;
};

// Runs the loop until done() holds or a bound of some seconds has passed.
class LoopUntil : public IdleHandler, public MessageFilter {
public:
  explicit LoopUntil(std::function<bool()> done) : m_done(std::move(done)) {}
  bool OnIdle() override {
    if (m_done())
      PostQuitMessage(0);
    return false;
  }
  bool PreTranslateMessage(MSG* msg) override {
    if (msg->message == WM_TIMER && msg->hwnd == nullptr && msg->wParam == m_timer)
      PostQuitMessage(1);
    return false;
  }
  int Run(MessageLoop& loop) {
    m_timer = SetTimer(nullptr, 0, 20000, nullptr);
    loop.AddIdleHandler(this);
    loop.AddMessageFilter(this);
    int code = loop.Run();
    KillTimer(nullptr, m_timer);
    return code;
  }

private:
  std::function<bool()> m_done;
  UINT_PTR m_timer = 0;
};

class ModelessNavigation : public testing::TestWithParam<bool> {};

// A modeless dialog created on a thread that runs a loop is in its keyboard handling: Tab in
// the first field is the dialog's navigation (the next control, forward). Created before
// the loop, the field gets the key as any other.
TEST_P(ModelessNavigation, TabThroughTheLoopFilter) {
  const bool filtered = GetParam();
  // The key, and after it a marker: once the marker has gone through, so has the key. The
  // marker's filter comes first, as the dialog's takes every message of its window.
  bool markerSeen = false;
  class Marker : public MessageFilter {
  public:
    explicit Marker(bool& seen) : m_seen(seen) {}
    bool PreTranslateMessage(MSG* msg) override {
      if (msg->message == WM_NULL && msg->lParam == 0x7E57)
        m_seen = true;
      return false;
    }
    bool& m_seen;
  } marker(markerSeen);
  MessageLoop loop;
  loop.AddMessageFilter(&marker);
  if (filtered) {
    ASSERT_TRUE(g_AppModule.AddMessageLoop(&loop));
  }

  TestDialogTemplate tmpl(WS_POPUP, 120, 50, "keys");
  tmpl.Add("EDIT", "", kFirst, WS_TABSTOP | WS_VISIBLE | WS_BORDER, 5, 5, 60, 12)
      .Add("EDIT", "", kSecond, WS_TABSTOP | WS_VISIBLE | WS_BORDER, 5, 25, 60, 12);
  NavigationDialog dialog(tmpl.Get());
  ASSERT_TRUE(dialog.Create(nullptr));
  TabCounter first;
  ASSERT_TRUE(first.SubclassWindow(dialog.GetDlgItem(kFirst)));
  if (!filtered) {
    ASSERT_TRUE(g_AppModule.AddMessageLoop(&loop));
  }
  EXPECT_EQ(g_AppModule.GetMessageLoop(), &loop);

  PostMessageA(first.hwnd(), WM_KEYDOWN, VK_TAB, 0x000F0001);
  PostMessageA(first.hwnd(), WM_KEYUP, VK_TAB, static_cast<LPARAM>(0xC00F0001));
  PostMessageA(dialog.hwnd(), WM_NULL, 0, 0x7E57);
  LoopUntil until([&] { return markerSeen; });
  EXPECT_EQ(until.Run(loop), 0);
  EXPECT_EQ(dialog.nextControl, filtered ? std::vector<WPARAM>{0} : std::vector<WPARAM>{});
  EXPECT_EQ(first.tabs, filtered ? 0 : 1);

  dialog.DestroyWindow();
  g_AppModule.RemoveMessageLoop();
  EXPECT_EQ(g_AppModule.GetMessageLoop(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutFilter, ModelessNavigation, testing::Bool());
}  // namespace
