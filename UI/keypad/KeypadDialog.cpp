/*
 * Runs the on-screen keypad, a modeless window cut to a shape that depends on the side it is
 * docked on. A key's command leads through OnKey to KeyDigit, which asks PlanKeypadKey what is
 * allowed, sends the DTMF digit and then rewrites the host's number field. While its window exists
 * the dialog is registered with the message loop, from OnInitDialog to OnDestroy. SetDockedLeft
 * and Paint both go through ApplyShape, which remembers the shape in force.
 */
#include "KeypadDialog.h"

#include "AppModule.h"
#include "AppState.h"
#include "CentreOnOwner.h"
#include "KeyPress.h"
#include "KeypadKeys.h"
#include "MessageMap.h"
#include "PaintWindow.h"
#include "RegionFromBitmap.h"
#include "WindowPaint.h"
#include "resource.h"

namespace {
constexpr int kFieldReadChars = 63;
constexpr COLORREF kShapeKey = RGB(0, 0, 0);

struct Key {
  UINT id;
  char ch;
  UINT normal;
  UINT pressed;
};

// OnKey finds a row by the distance of its control id from IDC_KEY_1, so the ids must be
// consecutive and in this order, with star, 0 and hash after 9. The number of rows must match
// kKeys.
constexpr Key kKeyTable[] = {
    {IDC_KEY_1, '1', IDB_KEY_1_NORMAL, IDB_KEY_1_PRESSED},
    {IDC_KEY_2, '2', IDB_KEY_2_NORMAL, IDB_KEY_2_PRESSED},
    {IDC_KEY_3, '3', IDB_KEY_3_NORMAL, IDB_KEY_3_PRESSED},
    {IDC_KEY_4, '4', IDB_KEY_4_NORMAL, IDB_KEY_4_PRESSED},
    {IDC_KEY_5, '5', IDB_KEY_5_NORMAL, IDB_KEY_5_PRESSED},
    {IDC_KEY_6, '6', IDB_KEY_6_NORMAL, IDB_KEY_6_PRESSED},
    {IDC_KEY_7, '7', IDB_KEY_7_NORMAL, IDB_KEY_7_PRESSED},
    {IDC_KEY_8, '8', IDB_KEY_8_NORMAL, IDB_KEY_8_PRESSED},
    {IDC_KEY_9, '9', IDB_KEY_9_NORMAL, IDB_KEY_9_PRESSED},
    {IDC_KEY_STAR, '*', IDB_KEY_STAR_NORMAL, IDB_KEY_STAR_PRESSED},
    {IDC_KEY_0, '0', IDB_KEY_0_NORMAL, IDB_KEY_0_PRESSED},
    {IDC_KEY_HASH, '#', IDB_KEY_HASH_NORMAL, IDB_KEY_HASH_PRESSED},
};

UINT ShapeOf(bool left) {
  return left ? IDB_KEYPAD_SHAPE_LEFT : IDB_KEYPAD_SHAPE_RIGHT;
}

UINT BackgroundOf(bool left) {
  return left ? IDB_KEYPAD_BACKGROUND_LEFT : IDB_KEYPAD_BACKGROUND_RIGHT;
}
}  // namespace

KeypadDialog::KeypadDialog(KeypadHost& host)
    : MappedDialog(IDD_KEYPAD), BackgroundSkin(IDB_BACKGROUND), m_host(host) {}

bool KeypadDialog::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                        LRESULT& result) {
  using Map = MessageMap<KeypadDialog>;
  static const Map map = {
      Map::Chain<BackgroundSkin>(),
      Map::OnMessage(WM_INITDIALOG, &KeypadDialog::OnInitDialog),
      Map::OnCommands(IDC_KEY_1, IDC_KEY_HASH, &KeypadDialog::OnKey),
      Map::OnCommand(IDOK, &KeypadDialog::OnHide),
      Map::OnCommand(IDCANCEL, &KeypadDialog::OnHide),
      Map::OnMessage(WM_KEYUP, &KeypadDialog::OnKeyUp),
      Map::OnMessage(WM_PAINT, &KeypadDialog::OnPaint),
      Map::OnMessage(WM_DESTROY, &KeypadDialog::OnDestroy),
      Map::Chain<FrameSkin<KeypadDialog>>(),
      Map::Reflect(),
  };
  return map.Process(*this, hwnd, msg, wParam, lParam, result);
}

// A modeless dialog gets its keyboard handling only this way; Enter and Escape arrive as IDOK and
// IDCANCEL and so reach OnHide.
bool KeypadDialog::PreTranslateMessage(MSG* msg) {
  return m_hwnd && IsDialogMessageA(m_hwnd, msg);
}

bool KeypadDialog::OnIdle() {
  return false;
}

void KeypadDialog::SetDockedLeft(bool left) {
  m_bDockedLeft = left ? 1 : 0;
  // Before the window exists this does nothing; the side is remembered and the shape follows with
  // the first paint.
  ApplyShape();
}

LRESULT KeypadDialog::OnInitDialog(WindowMessage&) {
  CentreOnOwner(m_hwnd);
  if (MessageLoop* loop = g_AppModule.GetMessageLoop()) {
    // The loop is given a pointer to this object, so OnDestroy has to take both registrations
    // back.
    loop->AddMessageFilter(this);
    loop->AddIdleHandler(this);
  }
  for (int i = 0; i < kKeys; ++i) {
    m_keys[i].SubclassWindow(GetDlgItem(kKeyTable[i].id));
    m_keys[i].LoadImages(kKeyTable[i].normal, kKeyTable[i].pressed, 0, 0);
  }
  return FALSE;  // the focus stays where it is
}

LRESULT KeypadDialog::OnKey(WindowMessage& m) {
  KeyDigit(kKeyTable[m.CommandId() - IDC_KEY_1].ch);
  return 0;
}

// Enter and Escape. The main window is told, so that its keypad button shows the keypad
// again; ending the dialog would re-enable its owner, which a sign-in keeps disabled.
LRESULT KeypadDialog::OnHide(WindowMessage&) {
  m_host.HideKeypad();
  return 0;
}

LRESULT KeypadDialog::OnKeyUp(WindowMessage&) {
  return 0;
}

void KeypadDialog::KeyDigit(char ch) {
  HWND field = m_host.NumberField();
  // The limit is asked of the field itself. It has to be checked here because EM_LIMITTEXT
  // restrains typing, not SetWindowText.
  const int limit = static_cast<int>(SendMessageA(field, EM_GETLIMITTEXT, 0, 0));
  KeypadKeyPlan plan =
      PlanKeypadKey(IsWindowEnabled(field) != FALSE, GetWindowTextLengthA(field), limit, g_bInCall);
  if (!plan.append)
    return;
  if (plan.sendDtmf)
    SendDtmfDigit(ch);

  // Room for 63 characters, the new one and the null: with 63 read, ch goes to text[63] and the
  // null to text[64], the last byte.
  char text[kFieldReadChars + 2] = {};
  int length = GetWindowTextA(field, text, kFieldReadChars + 1);
  text[length] = ch;
  text[length + 1] = '\0';
  SetWindowTextA(field, text);
  SetFocus(field);
  // Setting the text moves the caret to the start. Selecting everything and then dropping the
  // selection leaves it behind the last character, ready for more typing.
  SendMessageA(field, EM_SETSEL, 0, -1);
  SendMessageA(field, EM_SETSEL, static_cast<WPARAM>(-1), -1);
  PlayKeyTone(static_cast<unsigned char>(ch));
  RedrawWindow(field, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

LRESULT KeypadDialog::OnPaint(WindowMessage& m) {
  PaintWindow(m_hwnd, m.wParam, [this](HDC dc) { Paint(dc); });
  return 0;
}

void KeypadDialog::Paint(HDC dc) {
  // Applying the shape can cause another paint while this one is still running; the flag stops
  // that inner one.
  if (m_bPainting)
    return;
  m_bPainting = 1;
  ApplyShape();
  PaintResourceBitmap(m_hwnd, dc, BackgroundOf(m_bDockedLeft != 0));
  m_bPainting = 0;
}

void KeypadDialog::ApplyShape() {
  const UINT shape = ShapeOf(m_bDockedLeft != 0);
  if (!m_hwnd || shape == m_appliedShape)
    return;
  // Noted before the region is set, so that a repaint caused by the change finds the shape in
  // force and does not apply it again.
  m_appliedShape = shape;
  SetWindowRegionFromBitmap(m_hwnd, shape, false, kShapeKey);
}

LRESULT KeypadDialog::OnDestroy(WindowMessage& m) {
  if (MessageLoop* loop = g_AppModule.GetMessageLoop()) {
    loop->RemoveMessageFilter(this);
    loop->RemoveIdleHandler(this);
  }
  // A window created later starts without a region, so the shape must count as not applied.
  m_appliedShape = 0;
  // Left unclaimed so that the frame mix-in further down the map sees WM_DESTROY too.
  m.claimed = false;
  return 0;
}
