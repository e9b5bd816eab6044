#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "TestDialogTemplate.h"
#include "WindowClasses.h"

namespace {
constexpr WORD kButton = 101;
constexpr WORD kEdit = 102;
constexpr WORD kPlainEdit = 103;

struct Seen {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// A control that records the reflected messages it gets and answers each with its own value.
class ReflectedControl : public MappedWindow {
public:
  static constexpr LRESULT kAnswer = 0x5A5A;

  bool ProcessWindowMessage(HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT& r) override {
    using Map = MessageMap<ReflectedControl>;
    static const Map map = {
        Map::OnMessage(OCM_COMMAND, &ReflectedControl::OnReflected),
        Map::OnMessage(OCM_NOTIFY, &ReflectedControl::OnReflected),
        Map::OnMessage(OCM_DRAWITEM, &ReflectedControl::OnReflected),
        Map::OnMessage(OCM_CTLCOLOREDIT, &ReflectedControl::OnReflected),
        Map::OnMessage(OCM_HSCROLL, &ReflectedControl::OnReflected),
        Map::OnMessage(OCM_PARENTNOTIFY, &ReflectedControl::OnReflected),
        Map::OnMessage(OCM_MEASUREITEM, &ReflectedControl::OnReflected),
    };
    return map.Process(*this, h, msg, w, l, r);
  }
  LRESULT OnReflected(WindowMessage& m) {
    seen.push_back({m.msg, m.wParam, m.lParam});
    return kAnswer;
  }

  std::vector<Seen> seen;
};

class ReflectingDialog : public MappedDialog {
public:
  using MappedDialog::MappedDialog;
  bool ProcessWindowMessage(HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT& r) override {
    using Map = MessageMap<ReflectingDialog>;
    static const Map map = {
        Map::OnMessage(WM_INITDIALOG, &ReflectingDialog::OnInitDialog),
        Map::Reflect(),
    };
    return map.Process(*this, h, msg, w, l, r);
  }
  LRESULT OnInitDialog(WindowMessage&) {
    button.SubclassWindow(GetDlgItem(kButton));
    edit.SubclassWindow(GetDlgItem(kEdit));
    return FALSE;  // no focus: an activated window makes Wine wait for it on closing
  }

  ReflectedControl button;
  ReflectedControl edit;
};

TestDialogTemplate ReflectTemplate() {
  TestDialogTemplate tmpl(WS_POPUP, 120, 60, "reflect");
  tmpl.Add("BUTTON", "press", kButton, WS_VISIBLE | BS_OWNERDRAW, 5, 5, 50, 14)
      .Add("EDIT", "text", kEdit, WS_VISIBLE | WS_BORDER, 5, 25, 80, 12)
      .Add("EDIT", "plain", kPlainEdit, WS_VISIBLE | WS_BORDER, 5, 40, 80, 12);
  return tmpl;
}

class Reflection : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dialog.Create(nullptr));
    ShowWindow(dialog.hwnd(), SW_SHOWNA);
  }
  void TearDown() override { dialog.DestroyWindow(); }

  TestDialogTemplate tmpl = ReflectTemplate();
  ReflectingDialog dialog{tmpl.Get()};
};

// What the parent gets is sent back to the child named in it, as msg + 0x2000, and the
// child's answer is the parent's answer.
TEST_F(Reflection, ParentMessagesReachTheirChildPlus0x2000) {
  HWND button = dialog.button.hwnd();
  HWND edit = dialog.edit.hwnd();
  HDC dc = GetDC(edit);
  NMHDR nm = {button, kButton, NM_CLICK};
  DRAWITEMSTRUCT dis = {ODT_BUTTON, kButton, 0, ODA_DRAWENTIRE, 0, button, dc, {0, 0, 10, 10}, 0};
  MEASUREITEMSTRUCT mis = {ODT_BUTTON, kButton, 0, 0, 0, 0};
  RECT r;  // a click in the middle of the button, in the dialog's client coordinates
  GetWindowRect(button, &r);
  MapWindowPoints(nullptr, dialog.hwnd(), reinterpret_cast<POINT*>(&r), 2);
  const LPARAM click = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  struct Case {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    ReflectedControl* child;
  } cases[] = {
      {WM_COMMAND, MAKEWPARAM(kButton, BN_CLICKED), reinterpret_cast<LPARAM>(button), &dialog.button},
      {WM_NOTIFY, kButton, reinterpret_cast<LPARAM>(&nm), &dialog.button},
      {WM_DRAWITEM, kButton, reinterpret_cast<LPARAM>(&dis), &dialog.button},
      {WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(edit), &dialog.edit},
      {WM_HSCROLL, SB_LINELEFT, reinterpret_cast<LPARAM>(edit), &dialog.edit},
      {WM_PARENTNOTIFY, WM_LBUTTONDOWN, click, &dialog.button},  // the child under the point
      {WM_PARENTNOTIFY, WM_DESTROY, reinterpret_cast<LPARAM>(edit), &dialog.edit},
      {WM_MEASUREITEM, kButton, reinterpret_cast<LPARAM>(&mis), &dialog.button},  // by id
  };
  for (const Case& c : cases) {
    dialog.button.seen.clear();
    dialog.edit.seen.clear();
    EXPECT_EQ(SendMessageA(dialog.hwnd(), c.msg, c.wParam, c.lParam), ReflectedControl::kAnswer)
        << std::hex << c.msg;
    ASSERT_EQ(c.child->seen.size(), 1u) << std::hex << c.msg;
    EXPECT_EQ(c.child->seen[0].msg, c.msg + 0x2000);
    EXPECT_EQ(c.child->seen[0].wParam, c.wParam);
    EXPECT_EQ(c.child->seen[0].lParam, c.lParam);
    ReflectedControl* other = c.child == &dialog.button ? &dialog.edit : &dialog.button;
    EXPECT_TRUE(other->seen.empty()) << std::hex << c.msg;
  }
  ReleaseDC(edit, dc);
}

// Messages that name no child go nowhere: a menu's command and drawing, the dialog's own colour.
TEST_F(Reflection, MessagesOfNoChildAreNotReflected) {
  HDC dc = GetDC(dialog.hwnd());
  DRAWITEMSTRUCT menuItem = {ODT_MENU, 0, 7, ODA_DRAWENTIRE, 0, nullptr, dc, {0, 0, 10, 10}, 0};
  SendMessageA(dialog.hwnd(), WM_COMMAND, MAKEWPARAM(4000, 0), 0);
  SendMessageA(dialog.hwnd(), WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&menuItem));
  SendMessageA(dialog.hwnd(), WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc),
               reinterpret_cast<LPARAM>(dialog.hwnd()));
  EXPECT_TRUE(dialog.button.seen.empty());
  EXPECT_TRUE(dialog.edit.seen.empty());
  ReleaseDC(dialog.hwnd(), dc);
}

// The controls' own doings: a click, a repaint of the owner-drawn button and of the edit.
TEST_F(Reflection, ControlsGetTheirOwnNotificationsBack) {
  SendMessageA(dialog.button.hwnd(), BM_CLICK, 0, 0);
  RedrawWindow(dialog.hwnd(), nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  auto got = [](const ReflectedControl& c, UINT msg) {
    for (const Seen& s : c.seen)
      if (s.msg == msg)
        return true;
    return false;
  };
  EXPECT_TRUE(got(dialog.button, OCM_COMMAND));
  EXPECT_TRUE(got(dialog.button, OCM_DRAWITEM));
  EXPECT_TRUE(got(dialog.edit, OCM_CTLCOLOREDIT));
}

// A plain control, which would not know a reflected message, keeps the default answer: in a
// host that is no dialog, the brush it paints with.
TEST(PlainControl, KeepsItsDefaultColourInAReflectingWindow) {
  class Host : public MappedWindow {
  public:
    bool ProcessWindowMessage(HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT& r) override {
      using Map = MessageMap<Host>;
      static const Map map = {Map::Reflect()};
      return map.Process(*this, h, msg, w, l, r);
    }
  } host;
  ASSERT_TRUE(host.Create(nullptr, RECT{0, 0, 100, 60}, "host", WS_POPUP));
  HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 80, 20, host.hwnd(),
                              reinterpret_cast<HMENU>(7), nullptr, nullptr);
  HDC dc = GetDC(edit);
  LRESULT brush = SendMessageA(host.hwnd(), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                               reinterpret_cast<LPARAM>(edit));
  EXPECT_EQ(brush, DefWindowProcA(host.hwnd(), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                                  reinterpret_cast<LPARAM>(edit)));
  EXPECT_NE(brush, 0);
  ReleaseDC(edit, dc);
  DestroyWindow(host.hwnd());
}

// A child that claims no reflected colour message gets the system's default answer, a brush.
TEST_F(Reflection, UnclaimedReflectedColourGetsTheDefaultBrush) {
  HWND plain = dialog.GetDlgItem(kPlainEdit);
  class Quiet : public MappedWindow {  // takes over the plain edit, claims nothing
    bool ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&) override { return false; }
  } control;
  ASSERT_TRUE(control.SubclassWindow(plain));
  HDC dc = GetDC(plain);
  LRESULT brush = SendMessageA(dialog.hwnd(), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                               reinterpret_cast<LPARAM>(plain));
  EXPECT_NE(brush, 0);
  EXPECT_NE(GetObjectType(reinterpret_cast<HGDIOBJ>(brush)), 0u);
  ReleaseDC(plain, dc);
}
}  // namespace
