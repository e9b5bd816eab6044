/*
 * Tests ColorEdit and NumberEdit as subclassed edits in a real dialog, driven by window messages.
 * EditHost builds the dialog and attaches the edit; the ColorEdit tests then send the host a
 * colour message and examine the brush and the device context. In the number tests a typed
 * character goes through the edit to PressNumberKey, and what reaches the call is read from the
 * fake engine's journal. The call flag, the journal and the HTTP transport are global, so the
 * fixture sets them before each test.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AppState.h"
#include "ColorEdit.h"
#include "ControlHost.h"
#include "FakeCallEngine.h"
#include "FakeHttpTransport.h"
#include "KeyPress.h"
#include "Logger.h"
#include "NumberEdit.h"
#include "whole_file.h"

namespace {
constexpr int kEdit = 1074;
constexpr int kDial = 1016;
constexpr int kNext = 1200;

// An edit in a reflecting host, the Dial button before it and one more tab stop after it.
template <class Edit>
struct EditHost {
  EditHost() {
    // The order of the Add calls is the tab order, so Next is the stop after the edit.
    dialogTemplate.Add("BUTTON", "Dial", kDial, WS_VISIBLE | WS_TABSTOP, 4, 24, 40, 14)
        .Add("EDIT", "", kEdit, WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 4, 4, 100, 14)
        .Add("BUTTON", "Next", kNext, WS_VISIBLE | WS_TABSTOP, 50, 24, 40, 14);
    host = std::make_unique<ControlHost>(dialogTemplate, true, [this](ControlHost& h) {
      EXPECT_TRUE(edit.SubclassWindow(h.Item(kEdit)));
    });
    EXPECT_NE(host->Open(), nullptr);
  }

  // The brush and colours the host's colour message hands the edit's painting.
  struct Answer {
    HBRUSH brush;
    COLORREF text;
    int mode;
  };
  Answer AskColors(UINT msg) {
    HDC dc = GetDC(edit.hwnd());
    const LRESULT brush = SendMessageA(host->hwnd(), msg, reinterpret_cast<WPARAM>(dc),
                                       reinterpret_cast<LPARAM>(edit.hwnd()));
    // Read before the release, which can reset the context to its defaults.
    Answer answer = {reinterpret_cast<HBRUSH>(brush), GetTextColor(dc), GetBkMode(dc)};
    ReleaseDC(edit.hwnd(), dc);
    return answer;
  }

  std::string Text() const {
    char text[64] = {};
    GetWindowTextA(edit.hwnd(), text, sizeof text);
    return text;
  }

  // Destruction runs backwards through the members: the host goes first, while the edit and the
  // template are still alive.
  TestDialogTemplate dialogTemplate{WS_POPUP | WS_CAPTION, 160, 60, "edits"};
  Edit edit;
  std::unique_ptr<ControlHost> host;
};

COLORREF BrushColor(HBRUSH brush) {
  LOGBRUSH lb = {};
  GetObjectA(brush, sizeof lb, &lb);
  return lb.lbColor;
}
}  // namespace

TEST(ColorEditTest, ColoursOfEachState) {
  EditHost<ColorEdit> e;
  struct Case {
    const char* what;
    bool readOnly, enabled;
    UINT msg;
    int text, back;
  };
  // A read-only or disabled edit asks with WM_CTLCOLORSTATIC, so the message differs by state too.
  const Case cases[] = {
      {"writable", false, true, WM_CTLCOLOREDIT, COLOR_WINDOWTEXT, COLOR_WINDOW},
      {"read-only", true, true, WM_CTLCOLORSTATIC, COLOR_BTNTEXT, COLOR_BTNFACE},
      {"disabled", false, false, WM_CTLCOLORSTATIC, COLOR_GRAYTEXT, COLOR_BTNFACE},
  };
  for (const Case& c : cases) {
    SendMessageA(e.edit.hwnd(), EM_SETREADONLY, c.readOnly, 0);
    EnableWindow(e.edit.hwnd(), c.enabled);
    const auto answer = e.AskColors(c.msg);
    EXPECT_EQ(answer.brush, GetSysColorBrush(c.back)) << c.what;
    EXPECT_EQ(answer.text, GetSysColor(c.text)) << c.what;
    EXPECT_EQ(answer.mode, TRANSPARENT) << c.what;
  }
}

TEST(ColorEditTest, OwnBackgroundBrushIsFreedWhenTheDefaultReturns) {
  EditHost<ColorEdit> e;
  e.edit.SetNormalColors(ColorEdit::kDefault, RGB(0, 255, 0));
  const auto green = e.AskColors(WM_CTLCOLOREDIT);
  ASSERT_EQ(GetObjectType(green.brush), static_cast<DWORD>(OBJ_BRUSH));
  EXPECT_EQ(BrushColor(green.brush), RGB(0, 255, 0));
  EXPECT_EQ(green.text, GetSysColor(COLOR_WINDOWTEXT));

  e.edit.SetNormalColors(ColorEdit::kDefault, ColorEdit::kDefault);
  EXPECT_EQ(GetObjectType(green.brush), 0u) << "the green brush is gone";
  EXPECT_EQ(e.AskColors(WM_CTLCOLOREDIT).brush, GetSysColorBrush(COLOR_WINDOW));

}

TEST(ColorEditTest, OwnedBrushesGoWithTheControl) {
  // Declared outside the block, so the handles can still be tested after the edit and its host are
  // gone.
  HBRUSH brushes[2] = {};
  {
    EditHost<ColorEdit> e;
    e.edit.SetReadOnlyColors(RGB(1, 2, 3), RGB(200, 0, 0));
    e.edit.SetDisabledColors(RGB(4, 5, 6), RGB(0, 0, 200));
    SendMessageA(e.edit.hwnd(), EM_SETREADONLY, TRUE, 0);
    const auto readOnly = e.AskColors(WM_CTLCOLORSTATIC);
    EXPECT_EQ(readOnly.text, RGB(1, 2, 3));
    EXPECT_EQ(BrushColor(readOnly.brush), RGB(200, 0, 0));
    // The edit stays read-only as well, so this also shows that the disabled colours win over the
    // read-only ones.
    EnableWindow(e.edit.hwnd(), FALSE);
    const auto disabled = e.AskColors(WM_CTLCOLORSTATIC);
    EXPECT_EQ(disabled.text, RGB(4, 5, 6));
    brushes[0] = readOnly.brush;
    brushes[1] = disabled.brush;
    ASSERT_EQ(GetObjectType(brushes[1]), static_cast<DWORD>(OBJ_BRUSH));
  }
  EXPECT_EQ(GetObjectType(brushes[0]), 0u);
  EXPECT_EQ(GetObjectType(brushes[1]), 0u);
}

class NumberEditTest : public testing::Test {
protected:
  void SetUp() override {
    ResetFakeCallEngine();
    // Kept for TearDown: m_http dies with the fixture, and the global pointer must not be left on
    // it.
    m_previous = openutils::SetHttpTransport(&m_http);
    g_bInCall = false;
    // Wired as the main window wires its number field.
    e.edit.SetOnKey([](unsigned c) { PressNumberKey(c, g_bInCall); });
    e.edit.SetOnEnter([this] { SendMessageA(e.host->Item(kDial), BM_CLICK, 0, 0); });
    SendMessageA(e.edit.hwnd(), EM_SETLIMITTEXT, 34, 0);
    SetFocus(e.edit.hwnd());
  }
  void TearDown() override {
    openutils::SetHttpTransport(m_previous);
    g_bInCall = false;
  }

  void Type(const std::string& keys) {
    // The cast keeps characters above 0x7F from being sign-extended into wParam. Posted messages
    // are pumped afterwards, so their effects are in place when Type returns.
    for (char c : keys) SendMessageA(e.edit.hwnd(), WM_CHAR, static_cast<unsigned char>(c), 1);
    PumpMessages();
  }
  std::vector<std::string> DtmfSent() const {
    std::vector<std::string> sent;
    // rfind with position 0 matches only at the start, so this picks out the DTMF calls and leaves
    // the pauses.
    for (const std::string& call : EngineJournal())
      if (call.rfind("voip_send_dtmf", 0) == 0) sent.push_back(call);
    return sent;
  }

  EditHost<NumberEdit> e;
  FakeHttpTransport m_http;
  openutils::HttpTransport* m_previous = nullptr;
};

// Closes every message box this thread shows, keeping its text.
class BoxCloser {
public:
  BoxCloser() {
    s_texts.clear();
    // With no window the timer belongs to the thread, and the message box's own loop dispatches
    // it. That is how a box is closed while the code that opened it is still waiting.
    m_timer = SetTimer(nullptr, 0, 20, &BoxCloser::OnTimer);
  }
  ~BoxCloser() { KillTimer(nullptr, m_timer); }
  static std::vector<std::string> s_texts;

private:
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    EnumThreadWindows(GetCurrentThreadId(), &BoxCloser::Close, 0);
  }
  static BOOL CALLBACK Close(HWND hwnd, LPARAM) {
    char cls[32] = {}, caption[64] = {}, text[256] = {};
    GetClassNameA(hwnd, cls, sizeof cls);
    // #32770 is the window class of standard dialogs, message boxes among them. FromHandle
    // recognises the test's own host, which must stay open.
    if (std::string(cls) != "#32770" || MappedDialog::FromHandle(hwnd))
      return TRUE;
    GetWindowTextA(hwnd, caption, sizeof caption);
    GetDlgItemTextA(hwnd, 0xFFFF, text, sizeof text);
    s_texts.push_back(std::string(caption) + "|" + text);
    // Posted, so the box closes from its own loop after the enumeration has ended.
    PostMessageA(hwnd, WM_COMMAND, IDOK, 0);
    return TRUE;
  }
  UINT_PTR m_timer;
};
std::vector<std::string> BoxCloser::s_texts;

TEST_F(NumberEditTest, OnlyDtmfCharactersGoToTheCall) {
  Type("5");
  EXPECT_TRUE(DtmfSent().empty()) << "no call, no DTMF";

  g_bInCall = true;
  // Drops what was noted so far, so the indexes below count from this typing.
  EngineJournal().clear();
  // Of these nine characters 5, A, # and * are sent; x, backspace, tab, E and + are not. The
  // backspace deletes the x, so the 5 stays in the field.
  Type("5x\b\tA#*E+");
  EXPECT_EQ(DtmfSent(), (std::vector<std::string>{"voip_send_dtmf(5)", "voip_send_dtmf(A)",
                                                  "voip_send_dtmf(#)", "voip_send_dtmf(*)"}));
  ASSERT_GE(EngineJournal().size(), 3u);
  EXPECT_EQ(EngineJournal()[0], "voip_sleep_ms(75)") << "a pause before the digit";
  EXPECT_EQ(EngineJournal()[1], "voip_send_dtmf(5)");
  EXPECT_EQ(EngineJournal()[2], "voip_sleep_ms(75)") << "and one after it";
  EXPECT_NE(e.Text().find("5"), std::string::npos) << "the characters are still typed in";
}

TEST_F(NumberEditTest, DigitsSentAreNotWrittenToTheLog) {
  g_bInCall = true;
  Type("0");  // the log is open from here on
  const size_t start = whole_file::Read(Logger::MakeFileName()).size();
  Type("73");
  ASSERT_EQ(DtmfSent().size(), 3u);
  std::istringstream lines(whole_file::Read(Logger::MakeFileName()).substr(start));
  std::string line;
  int sentLines = 0;
  while (std::getline(lines, line)) {
    const size_t at = line.find(" : ");
    ASSERT_NE(at, std::string::npos) << line;
    // Skips the three characters of the separator. What comes before it may hold digits of its own
    // and is not checked.
    const std::string message = line.substr(at + 3);
    EXPECT_EQ(message.find_first_of("73"), std::string::npos) << message;
    ++sentLines;
  }
  EXPECT_EQ(sentLines, 2) << "each digit sent leaves a line, without the digit";
}

TEST_F(NumberEditTest, WithoutConnectionEachDtmfCharacterWarnsAndNothingIsSent) {
  g_bInCall = true;
  m_http.connected = false;
  BoxCloser closer;
  Type("5x9");
  EXPECT_TRUE(DtmfSent().empty());
  EXPECT_EQ(BoxCloser::s_texts,
            (std::vector<std::string>{
                "Error|No internet connection detected. Please connect and try again",
                "Error|No internet connection detected. Please connect and try again"}))
      << "one box for each DTMF character, none for the letter";
  EXPECT_EQ(e.Text(), "5x9");
}

TEST_F(NumberEditTest, EnterPressesDialAndLeavesAFullFieldAtItsEnd) {
  const auto dialClicks = [this] {
    return std::count(e.host->commands.begin(), e.host->commands.end(), kDial);
  };
  // A real Enter gives a key-down and then a carriage return character. Together they must press
  // Dial once.
  SendMessageA(e.edit.hwnd(), WM_KEYDOWN, VK_RETURN, 1);
  Type("\r");
  EXPECT_EQ(dialClicks(), 1);
  EXPECT_EQ(e.Text(), "") << "Enter inserts nothing";
  EXPECT_NE(GetFocus(), e.host->Item(kNext));

  SendMessageA(e.edit.hwnd(), EM_SETLIMITTEXT, 3, 0);
  SetWindowTextA(e.edit.hwnd(), "123");
  // The click on Dial can take the focus, so it is put back before the second Enter.
  SetFocus(e.edit.hwnd());
  // With the limit at 3 the field is full and the caret stands at its end, the state in which
  // Enter moves on.
  SendMessageA(e.edit.hwnd(), EM_SETSEL, 3, 3);
  SendMessageA(e.edit.hwnd(), WM_KEYDOWN, VK_RETURN, 1);
  EXPECT_EQ(dialClicks(), 2);
  EXPECT_EQ(GetFocus(), e.host->Item(kNext)) << "a full field moves on to the next tab stop";
}

TEST_F(NumberEditTest, KeepsTabAndEscapeFromTheDialog) {
  for (WPARAM key : {VK_TAB, VK_ESCAPE}) {
    MSG msg = {};
    msg.hwnd = e.edit.hwnd();
    msg.message = WM_KEYDOWN;
    msg.wParam = key;
    msg.lParam = 1;
    // IsDialogMessage first asks the control whether it wants the key. If it did not, Tab would
    // move the focus and Escape would send IDCANCEL.
    IsDialogMessageA(e.host->hwnd(), &msg);
    EXPECT_EQ(GetFocus(), e.edit.hwnd()) << "key " << key;
  }
  EXPECT_EQ(std::count(e.host->commands.begin(), e.host->commands.end(), IDCANCEL), 0);
}
