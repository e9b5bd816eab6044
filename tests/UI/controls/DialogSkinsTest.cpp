/*
 * Runs BackgroundSkin, FrameSkin and TooltipRelay as bases of small host dialogs and checks what
 * they do to real windows. Each host overrides ProcessWindowMessage with a static message map, and
 * the order of its entries decides who sees a message first. Handlers count their calls or note a
 * handle, so a test can tell who answered. The tests build a template, create the host, send
 * messages straight to its window and then read back brushes, pixels, posted messages or tooltip
 * tools.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../../../UI/res/resource.h"
#include "BackgroundSkin.h"
#include "DialogSkinsTestIds.h"
#include "FrameSkin.h"
#include "TestDialogTemplate.h"
#include "TooltipRelay.h"
#include "WindowClasses.h"

namespace {
constexpr WORD kReadOnlyEdit = 301;
constexpr WORD kLabel = 302;

// A read-only edit that answers its reflected colour message itself.
class ReadOnlyField : public MappedWindow {
public:
  bool ProcessWindowMessage(HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT& r) override {
    using Map = MessageMap<ReadOnlyField>;
    // The host's Reflect entry sends WM_CTLCOLORSTATIC back to the control as OCM_CTLCOLORSTATIC,
    // so the field only gets it if no earlier entry of the host claimed the message. The static
    // map is shared by all instances; Process gets the instance as *this.
    static const Map map = {Map::OnMessage(OCM_CTLCOLORSTATIC, &ReadOnlyField::OnColour)};
    return map.Process(*this, h, msg, w, l, r);
  }
  LRESULT OnColour(WindowMessage&) {
    ++colourCalls;
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_INFOBK));
  }
  int colourCalls = 0;
};

// BackgroundSkin first, the host's own entries, reflection last: the host as the skinned
// windows build theirs. Without the skin, for comparison.
template <bool kSkinned>
class SkinHost : public MappedDialog, public BackgroundSkin {
public:
  explicit SkinHost(const DLGTEMPLATE* dialogTemplate)
      : MappedDialog(dialogTemplate), BackgroundSkin(IDB_BACKGROUND) {}
  bool ProcessWindowMessage(HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT& r) override {
    using Map = MessageMap<SkinHost>;
    // Entries are tried from the top until one claims the message. The skin must come before
    // OnOwnColour and Reflect to answer the static colour, and it must leave WM_INITDIALOG
    // unclaimed for OnInitDialog to run.
    static const Map skinned = {
        Map::template Chain<BackgroundSkin>(),
        Map::OnMessage(WM_INITDIALOG, &SkinHost::OnInitDialog),
        Map::OnMessage(WM_CTLCOLORSTATIC, &SkinHost::OnOwnColour),
        Map::Reflect(),
    };
    // Has no OnOwnColour entry, which would claim WM_CTLCOLORSTATIC before the field could get it
    // by reflection.
    static const Map plain = {
        Map::OnMessage(WM_INITDIALOG, &SkinHost::OnInitDialog),
        Map::Reflect(),
    };
    return (kSkinned ? skinned : plain).Process(*this, h, msg, w, l, r);
  }
  LRESULT OnInitDialog(WindowMessage&) {
    ++initCalls;
    // The edit exists only once the dialog has created its controls, so it is subclassed here and
    // not in the constructor.
    field.SubclassWindow(GetDlgItem(kReadOnlyEdit));
    return FALSE;  // no focus: an activated window makes Wine wait for it on closing
  }
  LRESULT OnOwnColour(WindowMessage&) {
    ++ownColourCalls;
    return 0;
  }

  ReadOnlyField field;
  int initCalls = 0;
  int ownColourCalls = 0;
};

TestDialogTemplate FieldTemplate() {
  TestDialogTemplate tmpl(WS_POPUP, 120, 40, "skin");
  // A read-only edit asks its parent for colours with WM_CTLCOLORSTATIC, not WM_CTLCOLOREDIT,
  // which is why an edit serves to test the static colour.
  tmpl.Add("EDIT", "read only", kReadOnlyEdit, WS_VISIBLE | WS_BORDER | ES_READONLY, 5, 5, 80, 12);
  return tmpl;
}

template <class Host>
void Repaint(Host& host) {
  // SW_SHOWNA shows the window without activating it. RDW_UPDATENOW paints before RedrawWindow
  // returns, so counters and pixels can be read straight afterwards.
  ShowWindow(host.hwnd(), SW_SHOWNA);
  RedrawWindow(host.hwnd(), nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// The skin answers the read-only field's colour before the host's own handler and before the
// field's reflected one: transparent, no brush.
TEST(BackgroundSkin, AnswersStaticColourBeforeTheReflectedHandler) {
  TestDialogTemplate tmpl = FieldTemplate();
  SkinHost<true> host(tmpl.Get());
  ASSERT_TRUE(host.Create(nullptr));
  EXPECT_EQ(host.initCalls, 1);  // WM_INITDIALOG went on past the skin

  HWND field = host.GetDlgItem(kReadOnlyEdit);
  HDC dc = GetDC(field);
  // Set to the opposite first, so that TRANSPARENT below can only come from the handler.
  SetBkMode(dc, OPAQUE);
  LRESULT brush = SendMessageA(host.hwnd(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                               reinterpret_cast<LPARAM>(field));
  EXPECT_EQ(reinterpret_cast<HGDIOBJ>(brush), GetStockObject(NULL_BRUSH));
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  ReleaseDC(field, dc);

  Repaint(host);  // the field asks for its colours itself
  EXPECT_EQ(host.field.colourCalls, 0);
  EXPECT_EQ(host.ownColourCalls, 0);
  host.DestroyWindow();
}

// Without the skin the same field's reflected handler answers: the test above would notice.
TEST(BackgroundSkin, WithoutTheSkinTheFieldAnswers) {
  TestDialogTemplate tmpl = FieldTemplate();
  SkinHost<false> host(tmpl.Get());
  ASSERT_TRUE(host.Create(nullptr));
  Repaint(host);
  EXPECT_GT(host.field.colourCalls, 0);
  host.DestroyWindow();
}

// A static control of a skinned dialog shows the dialog's background, not a colour of its own.
TEST(BackgroundSkin, StaticShowsTheBackgroundThrough) {
  const std::set<COLORREF> tile = {RGB(0x20, 0x60, 0xA0), RGB(0xD0, 0xE0, 0xF0)};
  TestDialogTemplate tmpl = FieldTemplate();
  // Empty text, so no text pixels add a further colour to the samples.
  tmpl.Add("STATIC", "", kLabel, WS_VISIBLE | SS_LEFT, 5, 22, 40, 10);
  SkinHost<true> skinned(tmpl.Get());
  SkinHost<false> plain(tmpl.Get());
  ASSERT_TRUE(skinned.Create(nullptr));
  ASSERT_TRUE(plain.Create(nullptr));
  for (int k = 0; k < 2; ++k) {
    const bool isSkinned = k == 0;
    // The two hosts are different template instances; the cast gives both branches the common type
    // MappedDialog&.
    MappedDialog& host = isSkinned ? static_cast<MappedDialog&>(skinned) : plain;
    Repaint(host);
    HWND label = host.GetDlgItem(kLabel);
    RECT r;
    GetClientRect(label, &r);
    HDC dc = GetDC(label);
    std::set<COLORREF> seen;
    // Samples a grid instead of each pixel: a client area of 80 by 20 would give 16 columns by 7
    // rows, 112 points. The set drops repeats, so it must end up with exactly the tile's two
    // colours, or the one face colour in the plain dialog.
    for (int y = 0; y < r.bottom; y += 3)
      for (int x = 0; x < r.right; x += 5)
        seen.insert(GetPixel(dc, x, y));
    ReleaseDC(label, dc);
    if (isSkinned)
      EXPECT_EQ(seen, tile);
    else
      EXPECT_EQ(seen, std::set<COLORREF>{GetSysColor(COLOR_BTNFACE)});
  }
  skinned.DestroyWindow();
  plain.DestroyWindow();
}

LOGBRUSH BrushOf(LRESULT brush) {
  LOGBRUSH lb = {};
  GetObjectA(reinterpret_cast<HGDIOBJ>(brush), sizeof lb, &lb);
  return lb;
}

LRESULT DialogBrush(HWND dialog) {
  HDC dc = GetDC(dialog);
  LRESULT brush = SendMessageA(dialog, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc),
                               reinterpret_cast<LPARAM>(dialog));
  ReleaseDC(dialog, dc);
  return brush;
}

// The dialog's background is the tiled bitmap; every brush the skin made is freed when it
// makes another and when it goes.
TEST(BackgroundSkin, PatternBrushOwnedAndFreed) {
  TestDialogTemplate tmpl = FieldTemplate();
  auto host = std::make_unique<SkinHost<true>>(tmpl.Get());
  ASSERT_TRUE(host->Create(nullptr));
  LRESULT first = DialogBrush(host->hwnd());
  ASSERT_NE(first, 0);
  EXPECT_TRUE(BrushOf(first).lbStyle == BS_PATTERN || BrushOf(first).lbStyle == BS_DIBPATTERN);

  host->Init(IDB_BACKGROUND);
  LRESULT second = DialogBrush(host->hwnd());
  ASSERT_NE(second, 0);
  // GetObjectType gives 0 for a handle that no longer names an object, so 0 means the second Init
  // freed the first brush.
  EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(first)), 0u);

  // The window is still open here; the destructor alone has to free the brush.
  host.reset();
  EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(second)), 0u);
}

// With no brush the dialog gets the background a dialog without the skin has.
TEST(BackgroundSkin, MissingBitmapLeavesNoBrush) {
  TestDialogTemplate tmpl = FieldTemplate();
  SkinHost<true> host(tmpl.Get());
  SkinHost<false> plain(tmpl.Get());
  ASSERT_TRUE(host.Create(nullptr));
  ASSERT_TRUE(plain.Create(nullptr));
  LRESULT first = DialogBrush(host.hwnd());
  host.Init(59998);
  // Compared with a plain dialog's answer, because the default background is the system's choice
  // and no fixed value.
  EXPECT_EQ(DialogBrush(host.hwnd()), DialogBrush(plain.hwnd()));
  EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(first)), 0u);
  host.DestroyWindow();
  plain.DestroyWindow();
}

// The host's own entries first, then the frame skin.
class FramedHost : public MappedDialog, public FrameSkin<FramedHost> {
public:
  using MappedDialog::MappedDialog;
  bool ProcessWindowMessage(HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT& r) override {
    using Map = MessageMap<FramedHost>;
    static const Map map = {
        Map::OnMessage(WM_LBUTTONDOWN, &FramedHost::OnOwnClick),
        Map::Chain<FrameSkin<FramedHost>>(),
    };
    return map.Process(*this, h, msg, w, l, r);
  }
  LRESULT OnOwnClick(WindowMessage& m) {
    ++ownClicks;
    // Leaves the message open for the next entry; claimed, it would end here and the skin would
    // start no move.
    m.claimed = false;
    return 0;
  }
  int ownClicks = 0;
};

TEST(FrameSkin, ClickOnTheBackgroundStartsTheSystemMove) {
  TestDialogTemplate tmpl(WS_POPUP | WS_CAPTION, 100, 60, "");
  FramedHost host(tmpl.Get());
  ASSERT_TRUE(host.Create(nullptr));
  host.Init("quillora", 25, 25, 0xD0A7A0, 3, 3);
  char title[32] = {};
  GetWindowTextA(host.hwnd(), title, sizeof title);
  EXPECT_STREQ(title, "quillora");
  EXPECT_EQ(host.GetLook().frameColour, 0xD0A7A0u);

  // x is in the low word and y in the high one: 23 * 65536 + 17 = 1507345. Two different values
  // show up a swap.
  const LPARAM at = MAKELPARAM(17, 23);
  EXPECT_EQ(SendMessageA(host.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at), 0);
  EXPECT_EQ(host.ownClicks, 1);
  MSG posted = {};
  // The move is posted, not sent, so it waits in the queue. Taking it out here keeps it from being
  // dispatched and starting the system's move loop.
  ASSERT_TRUE(PeekMessageA(&posted, host.hwnd(), WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, PM_REMOVE));
  EXPECT_EQ(posted.wParam, static_cast<WPARAM>(HTCAPTION));
  EXPECT_EQ(posted.lParam, at);
  host.DestroyWindow();
}

// The relay first, then the host's own entries.
class TippedHost : public MappedDialog, public TooltipRelay {
public:
  explicit TippedHost(const DLGTEMPLATE* tmpl)
      : MappedDialog(tmpl), TooltipRelay(TTS_NOPREFIX | TTS_BALLOON, TTF_IDISHWND) {}
  bool ProcessWindowMessage(HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT& r) override {
    using Map = MessageMap<TippedHost>;
    // WM_INITDIALOG passes through three entries in turn: the extra control is added, the relay
    // makes the tooltip and its tools, and OnInitDialog notes the tooltip. The extra control has
    // to exist before the relay's turn, or the tool count would prove nothing about id -1.
    static const Map map = {
        Map::OnMessage(WM_INITDIALOG, &TippedHost::AddControlWithoutId),
        Map::Chain<TooltipRelay>(),
        Map::OnMessage(WM_INITDIALOG, &TippedHost::OnInitDialog),
        Map::OnMessage(WM_MOUSEMOVE, &TippedHost::OnMouseMove),
    };
    return map.Process(*this, h, msg, w, l, r);
  }
  LRESULT AddControlWithoutId(WindowMessage& m) {
    // For a child window the menu argument is its id. Going through INT_PTR widens -1 to the full
    // pointer size on 64-bit.
    CreateWindowExA(0, "STATIC", "no id", WS_CHILD | WS_VISIBLE, 0, 0, 20, 10, m.hwnd,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(-1)), nullptr, nullptr);
    m.claimed = false;
    return 0;
  }
  LRESULT OnInitDialog(WindowMessage&) {
    tooltipAtInit = Tooltip().hwnd();
    return FALSE;
  }
  LRESULT OnMouseMove(WindowMessage&) {
    ++mouseMoves;
    return 0;
  }
  HWND tooltipAtInit = nullptr;
  int mouseMoves = 0;
};

std::string TipOf(HWND tooltip, HWND host, HWND child) {
  char text[80] = {};
  TTTOOLINFOA tool = {};
  // The V2 size leaves out the structure's last field, which older versions of the common controls
  // do not accept.
  tool.cbSize = TTTOOLINFOA_V2_SIZE;
  tool.hwnd = host;
  tool.uId = reinterpret_cast<UINT_PTR>(child);
  tool.lpszText = text;
  SendMessageA(tooltip, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&tool));
  return text;
}

TEST(TooltipRelay, OneToolForEachControlWithAnId) {
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES};
  ASSERT_TRUE(InitCommonControlsEx(&icc));
  TestDialogTemplate tmpl(WS_POPUP, 120, 60, "tips");
  tmpl.Add("BUTTON", "mute", IDC_TEST_TIPPED, WS_VISIBLE, 5, 5, 40, 14)
      .Add("EDIT", "", IDC_TEST_UNTIPPED, WS_VISIBLE, 5, 22, 60, 12)
      .Add("STATIC", "label", IDC_TEST_UNTIPPED_LABEL, WS_VISIBLE, 5, 40, 60, 10);
  TippedHost host(tmpl.Get());
  ASSERT_TRUE(host.Create(nullptr));
  HWND tooltip = host.Tooltip().hwnd();
  ASSERT_TRUE(tooltip);
  EXPECT_EQ(host.tooltipAtInit, tooltip);  // made before the host's own initialisation

  // Every control whose id is not -1 is a tool (three of the four); its tip is the string
  // named by its id.
  EXPECT_EQ(SendMessageA(tooltip, TTM_GETTOOLCOUNT, 0, 0), 3);
  EXPECT_EQ(TipOf(tooltip, host.hwnd(), host.GetDlgItem(IDC_TEST_TIPPED)), "Mute Microphone");
  EXPECT_EQ(TipOf(tooltip, host.hwnd(), host.GetDlgItem(IDC_TEST_UNTIPPED)), "");

  TTTOOLINFOA tool = {};
  tool.cbSize = TTTOOLINFOA_V2_SIZE;
  tool.hwnd = host.hwnd();
  tool.uId = reinterpret_cast<UINT_PTR>(host.GetDlgItem(IDC_TEST_TIPPED));
  ASSERT_TRUE(SendMessageA(tooltip, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&tool)));
  // The host passed only TTF_IDISHWND; TTF_SUBCLASS has to be added by the relay.
  EXPECT_EQ(tool.uFlags & (TTF_IDISHWND | TTF_SUBCLASS), UINT(TTF_IDISHWND | TTF_SUBCLASS));
  // The message returns -1 while no width was set, so 0 shows that one was.
  EXPECT_EQ(SendMessageA(tooltip, TTM_GETMAXTIPWIDTH, 0, 0), 0);

  // The host's own mouse messages are relayed to the tooltip and go on past the relay.
  class RelayRecorder : public MappedWindow {
  public:
    bool ProcessWindowMessage(HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT& r) override {
      using Map = MessageMap<RelayRecorder>;
      static const Map map = {Map::OnMessage(TTM_RELAYEVENT, &RelayRecorder::OnRelay)};
      return map.Process(*this, h, msg, w, l, r);
    }
    LRESULT OnRelay(WindowMessage& m) {
      // Copies the message, as the pointer belongs to the sender and need not outlive the call.
      relayed.push_back(*reinterpret_cast<const MSG*>(m.lParam));
      m.claimed = false;
      return 0;
    }
    std::vector<MSG> relayed;
  } recorder;
  ASSERT_TRUE(recorder.SubclassWindow(tooltip));
  // 0x20D is the last value relayed and 0x20E the first one beyond. The three to be relayed stand
  // first, so relayed[i] can be compared with messages[i].
  const UINT messages[] = {WM_MOUSEMOVE, WM_LBUTTONDOWN, 0x20D, 0x20E, WM_KEYDOWN};
  for (UINT msg : messages)
    SendMessageA(host.hwnd(), msg, 0, MAKELPARAM(3, 4));
  EXPECT_EQ(host.mouseMoves, 1);
  ASSERT_EQ(recorder.relayed.size(), 3u);  // 0x200 to 0x20D only
  for (size_t i = 0; i < recorder.relayed.size(); ++i) {
    EXPECT_EQ(recorder.relayed[i].hwnd, host.hwnd());
    EXPECT_EQ(recorder.relayed[i].message, messages[i]);
    EXPECT_EQ(recorder.relayed[i].lParam, MAKELPARAM(3, 4));
  }
  host.DestroyWindow();
  EXPECT_FALSE(IsWindow(tooltip));  // the tooltip goes with its host
}
}  // namespace
