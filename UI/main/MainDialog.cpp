/*
 * Runs the main window, which connects the controls, the voice engine, the speaker mixer and the
 * stored settings. OnInitDialog sets everything up in a fixed order: call state, controls, engine,
 * keypad, stored levels, sliders, and only then the visible window and the sign-in. After that the
 * window works by messages: call events, ring changes, timer ticks and balance requests each
 * arrive as one and are handled here. Call state lives in globals such as g_bInCall and
 * g_bIncoming, which the buttons, the ring tone and the keypad consult.
 */
#include "MainDialog.h"

#include <commctrl.h>

#include <cstring>

#include "AppMessages.h"
#include "AppModule.h"
#include "AppSettings.h"
#include "AppState.h"
#include "CallButtons.h"
#include "CallEvents.h"
#include "CallTimeText.h"
#include "DialNumber.h"
#include "EngineBinding.h"
#include "KeyPress.h"
#include "KeypadDialog.h"
#include "MessageMap.h"
#include "MixerControl.h"
#include "PaintWindow.h"
#include "RecentCallList.h"
#include "RegionFromBitmap.h"
#include "SliderLevels.h"
#include "VoiceEngine.h"
#include "WebService.h"
#include "WindowPaint.h"
#include "resource.h"

MainDialog g_MainDialog;

namespace {
constexpr int kMaxTipWidth = 150;
constexpr char kTitle[] = "quillora";
constexpr char kAboutItem[] = "About quillora";
constexpr char kFontFace[] = "MS Sans Serif";
constexpr int kNumberFontHeight = 20;
constexpr COLORREF kNumberBackground = 0xD1D1D1;
// A COLORREF holds blue in its high byte and red in its low one, so 0xD0A7A0 is red A0, green A7,
// blue D0.
constexpr COLORREF kFrameColor = 0xD0A7A0;
constexpr COLORREF kLabelShadow = 0xD0DFE0;
constexpr COLORREF kShapeKey = RGB(255, 0, 255);
constexpr char kCallTimeZero[] = "00:00";

void SetLabel(SkinLabel& label, HWND item, UINT bitmap, int height, bool shadow) {
  label.SubclassWindow(item);
  label.SetBitmap(bitmap);
  label.SetLook(kFontFace, height, FW_NORMAL, 0, shadow, 0, kLabelShadow, RGB(0, 0, 0));
}
}  // namespace

MainDialog::MainDialog()
    : MappedDialog(IDD_MAIN),
      m_tooltip(TTS_NOPREFIX | TTS_BALLOON, TTF_IDISHWND),
      m_background(IDB_BACKGROUND),
      m_buddyTree(*this) {}

// The number field goes on using the font it was given by WM_SETFONT without owning it, so the
// font is deleted only here.
MainDialog::~MainDialog() {
  if (m_font)
    DeleteObject(m_font);
}

bool MainDialog::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                      LRESULT& result) {
  using Map = MessageMap<MainDialog>;
  // Built once, with the first message, so g_nCustomMessage must have its value before the window
  // is created. Entries are given in order: the two chained members come before the dialog's own
  // handlers, the frame mix-in and reflection after them.
  static const Map map = {
      Map::Chain(&MainDialog::m_tooltip),
      Map::Chain(&MainDialog::m_background),
      Map::OnMessage(WM_INITDIALOG, &MainDialog::OnInitDialog),
      Map::OnMessage(WM_SIZE, &MainDialog::OnSize),
      Map::OnMessage(WM_TIMER, &MainDialog::UpdateCallTimer),
      Map::OnMessage(WM_REFRESH_BALANCE, &MainDialog::RefreshBalance),
      Map::OnMessage(WM_SET_CLEAR_LOOK, &MainDialog::OnSetClearLook),
      Map::OnMessage(WM_SYSCOMMAND, &MainDialog::OnSysCommand),
      Map::OnMessage(WM_CLOSE, &MainDialog::OnClose),
      Map::OnMessage(WM_ENDSESSION, &MainDialog::OnEndSession),
      Map::OnMessage(g_nCustomMessage, &MainDialog::OnInstanceProbe),
      Map::OnMessage(WM_RESTORE_AUDIO, &MainDialog::OnRestoreAudio),
      Map::OnMessage(WM_WINDOWPOSCHANGED, &MainDialog::OnWindowPosChanged),
      Map::OnMessage(WM_COPYDATA, &MainDialog::OnCopyData),
      Map::OnMessage(WM_ACTIVATE, &MainDialog::OnActivate),
      Map::OnMessage(WM_LOGIN_SUCCEEDED, &MainDialog::OnLoginSucceeded),
      Map::OnMessage(WM_START_RING, &MainDialog::StartRingTone),
      Map::OnMessage(WM_STOP_RING, &MainDialog::StopRingTone),
      Map::OnMessage(WM_CALL_EVENTS, &MainDialog::OnCallEvents),
      Map::OnMessage(WM_RING_FACE, &MainDialog::OnRingFace),
      Map::OnMessage(WM_PAINT, &MainDialog::OnPaint),
      Map::OnNotify(NM_CUSTOMDRAW, &MainDialog::OnCustomDraw),
      Map::OnCommand(IDOK, &MainDialog::OnOK),
      Map::OnCommand(IDC_CLOSE_APP, &MainDialog::OnCloseButton),
      Map::OnCommand(IDC_MINIMIZE, &MainDialog::OnMinimize),
      Map::OnCommand(IDC_DIAL, &MainDialog::DialOrAnswer),
      Map::OnCommand(IDC_CLEAR, &MainDialog::HangupOrClear),
      Map::OnCommand(IDC_MUTE_MIC, &MainDialog::OnMuteMicrophone),
      Map::OnCommand(IDC_MUTE_SPEAKER, &MainDialog::OnMuteSpeaker),
      Map::OnCommand(IDC_SHOW_KEYPAD, &MainDialog::OnShowKeypad),
      Map::OnCommands(ID_LOGIN, ID_ABOUT, &MainDialog::OnMenuCommand),
      Map::Chain<FrameSkin<MainDialog>>(),
      Map::Reflect(),
  };
  return map.Process(*this, hwnd, msg, wParam, lParam, result);
}

// Binds the controls of the dialog template to their member objects. The sliders are left to
// AttachSliders, because their positions depend on levels that are loaded later.
void MainDialog::AttachControls() {
  m_btnKeypad.SubclassWindow(GetDlgItem(IDC_SHOW_KEYPAD));
  m_btnKeypad.LoadImages(IDB_KEYPAD_SHOW_NORMAL, IDB_KEYPAD_SHOW_PRESSED);
  m_btnDial.SubclassWindow(GetDlgItem(IDC_DIAL));
  m_btnDial.LoadImages(IDB_DIAL_NORMAL, IDB_DIAL_PRESSED, IDB_DIAL_DISABLED);
  // The button fetches the current ring frame itself; OnRingFace only has to make it repaint.
  m_btnDial.SetBlinkSource([] { return g_nRingFrame.load(); });
  m_btnClear.SubclassWindow(GetDlgItem(IDC_CLEAR));
  m_btnClear.LoadImages(IDB_CLEAR_NORMAL, IDB_CLEAR_PRESSED, IDB_CLEAR_DISABLED);
  m_btnClose.SubclassWindow(GetDlgItem(IDC_CLOSE_APP));
  m_btnClose.LoadImages(IDB_CLOSE_NORMAL, IDB_CLOSE_PRESSED);
  m_btnMinimize.SubclassWindow(GetDlgItem(IDC_MINIMIZE));
  m_btnMinimize.LoadImages(IDB_MINIMIZE_NORMAL, IDB_MINIMIZE_PRESSED);
  m_btnMuteMic.SubclassWindow(GetDlgItem(IDC_MUTE_MIC));
  m_btnMuteMic.LoadImages(IDB_MIC_NORMAL, IDB_MIC_MUTED);
  m_btnMuteMic.SetCheck(0);
  m_btnMuteSpeaker.SubclassWindow(GetDlgItem(IDC_MUTE_SPEAKER));
  m_btnMuteSpeaker.LoadImages(IDB_SPEAKER_NORMAL, IDB_SPEAKER_MUTED);
  m_btnMuteSpeaker.SetCheck(0);

  HWND number = GetDlgItem(IDC_NUMBER);
  m_editNumber.SubclassWindow(number);
  LOGFONTA font = {};
  // A positive height asks for the height of the character cell, not of the letters alone.
  font.lfHeight = kNumberFontHeight;
  std::strcpy(font.lfFaceName, kFontFace);
  m_font = CreateFontIndirectA(&font);
  SendMessageA(number, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), TRUE);
  m_editNumber.SetColors(RGB(0, 0, 0), kNumberBackground);
  // g_bInCall is read at each key press, so the same handler serves both during and outside a
  // call.
  m_editNumber.SetOnKey([](unsigned c) { PressNumberKey(c, g_bInCall); });
  // Enter clicks the Dial button, so it takes the same path through DialOrAnswer as the mouse
  // does.
  m_editNumber.SetOnEnter([this] { SendMessageA(m_btnDial.hwnd(), BM_CLICK, 0, 0); });
  // The on-screen keypad reads this limit back with EM_GETLIMITTEXT to decide whether the field is
  // full.
  SendMessageA(number, EM_LIMITTEXT, kMaxNumberChars, 0);

  SetLabel(m_lblUser, GetDlgItem(IDC_USERNAME), IDB_USERNAME_BACK, 16, false);
  SetLabel(m_lblStatus, GetDlgItem(IDC_STATUS), IDB_STATUS_BACK, 14, true);
  SetLabel(m_lblBalanceCaption, GetDlgItem(IDC_BALANCE_LABEL), IDB_BALANCE_LABEL_BACK, 12, false);
  SetLabel(m_lblBalance, GetDlgItem(IDC_BALANCE), IDB_BALANCE_BACK, 12, false);
  SetLabel(m_lblCallTime, GetDlgItem(IDC_CALL_TIME), IDB_CALL_TIME_BACK, 12, false);
  SetWindowTextA(GetDlgItem(IDC_CALL_TIME), kCallTimeZero);

  m_btnMenu.SetFaces(IDB_MENU_CLOSED, IDB_MENU_OPEN);
  m_btnMenu.Attach(GetDlgItem(IDC_MENU));
  m_btnMenu.SetMenu(IDR_MAIN_MENU);
}

// Must run after the stored levels are loaded, as the first positions come from g_nMicLevel and
// g_nSpeakerVolume.
void MainDialog::AttachSliders() {
  m_sliderMic.SubclassWindow(GetDlgItem(IDC_MIC_SLIDER));
  m_sliderMic.SetBitmaps(IDB_SLIDER_TRACK, IDB_SLIDER_THUMB);
  // The engine pointer is read each time a level arrives, not when the handler is set.
  m_sliderMic.SetOnLevel([](int value, bool apply) { ApplyMicLevel(g_pVoiceEngine, value, apply); });
  // The range is set before the position, which would otherwise be held to the range in force
  // until then.
  m_sliderMic.SetRange(0, 255);
  m_sliderMic.SetPos(g_nMicLevel, false);
  m_sliderSpeaker.SubclassWindow(GetDlgItem(IDC_SPEAKER_SLIDER));
  m_sliderSpeaker.SetBitmaps(IDB_SLIDER_TRACK, IDB_SLIDER_THUMB);
  m_sliderSpeaker.SetOnLevel(
      [](int value, bool apply) { ApplySpeakerLevel(g_SpeakerMixer, value, apply); });
  m_sliderSpeaker.SetRange(0, 65530);
  m_sliderSpeaker.SetPos(g_nSpeakerVolume, false);
}

// Much of the order here is needed: later steps use the handles, the engine and the levels that
// earlier ones have set.
LRESULT MainDialog::OnInitDialog(WindowMessage& m) {
  SendMessageA(m_tooltip.Tooltip().hwnd(), TTM_SETMAXTIPWIDTH, 0, kMaxTipWidth);

  m_bRestoreDevices = 0;
  // The call state, the view and the main window handle are in place before StartEngine passes on
  // the event callback.
  g_bInCall = false;
  AttachCallView(this);
  g_hMainWnd = m_hwnd;
  g_bIncoming = false;
  m_bKeypadShown = false;
  g_bMicMuted = false;
  g_bSpeakerMuted = false;

  RECT r;
  GetWindowRect(m_hwnd, &r);
  // Centres the window on the primary screen: 300 pixels wide on a screen of 1024, it starts at x
  // = 362. The zero size is ignored because of SWP_NOSIZE.
  SetWindowPos(m_hwnd, nullptr, (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

  HINSTANCE instance = g_AppModule.ResourceInstance();
  HICON big = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(IDI_MAIN), IMAGE_ICON,
                                            GetSystemMetrics(SM_CXICON),
                                            GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
  HICON small = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(IDI_MAIN), IMAGE_ICON,
                                              GetSystemMetrics(SM_CXSMICON),
                                              GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  SendMessageA(m_hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  SendMessageA(m_hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));

  AttachControls();

  // The frame mix-in after the own handlers sees WM_INITDIALOG as well.
  m.claimed = false;
  FrameSkin<MainDialog>::Init(kTitle, 25, 25, kFrameColor, 3, 3);

  g_RecentCalls.Reset();
  AppAudioDetails().LoadConnectionSetting(kAudioDetailsKey, HKEY_CURRENT_USER);
  StartEngine(IaxEventCallback);

  g_hStatusLabel = GetDlgItem(IDC_STATUS);
  g_hCallButton = GetDlgItem(IDC_DIAL);
  g_hClearButton = GetDlgItem(IDC_CLEAR);
  g_hUserLabel = GetDlgItem(IDC_USERNAME);
  g_hNumberEdit = GetDlgItem(IDC_NUMBER);

  m_buddyTree.SubclassWindow(GetDlgItem(IDC_BUDDY_TREE));

  // This dialog is the keypad's host and so provides the number field and HideKeypad. The keypad
  // window is created now but stays hidden until it is asked for.
  m_pKeypad = new KeypadDialog(*this);
  if (m_pKeypad->Create(m_hwnd))
    ShowWindow(m_pKeypad->hwnd(), SW_HIDE);

  SetWindowRegionFromBitmap(g_hMainWnd, IDB_MAIN_SHAPE, true, kShapeKey);

  // Read before the stored levels are set further down; any later, these would be the program's
  // own levels and not the ones found at the start.
  m_nStartMicLevel = static_cast<int>(g_pVoiceEngine->VE_GetMicVolume());
  m_nStartSpeakerVolume = static_cast<int>(g_pVoiceEngine->VE_GetSpeakerVolume());

  VolumeDetailsSettings volumes = AppVolumeDetails();
  // Without stored volumes both levels take their defaults, so the sliders and the devices below
  // have a value in any case.
  if (!volumes.LoadVolumes(kVolumeDetailsKey, HKEY_CURRENT_USER)) {
    g_nMicLevel = kDefaultMicLevel;
    g_nSpeakerVolume = kDefaultSpeakerVolume;
  }
  volumes.LoadMuteFlags(g_bMicMuted, g_bSpeakerMuted);
  if (g_bMicMuted)
    m_btnMuteMic.SetCheck(1);
  if (g_bSpeakerMuted)
    m_btnMuteSpeaker.SetCheck(1);
  ApplyMicMute();
  // Takes back the flag that the options dialog sets to 1 when the sound devices change.
  volumes.SaveDeviceChangeFlag(0);

  AttachSliders();

  g_pVoiceEngine->VE_SetMicVolume(static_cast<unsigned>(g_nMicLevel));
  // If the open mixer refuses the volume, a second attempt goes through reopening it.
  if (!g_SpeakerMixer.SetVolume(static_cast<DWORD>(g_nSpeakerVolume), -1))
    g_SpeakerMixer.ReopenSetVolume(static_cast<DWORD>(g_nSpeakerVolume));

  // Showing the window normally activates it, and OnActivate then uses the mixer, the sliders and
  // the number field, so all of them must be ready by now.
  ShowWindow(m_hwnd, SW_SHOW);
  if (::CheckFirstRun())
    OpenTuningWizard();
  OpenSignInWindow();

  // GetSystemMenu with FALSE gives this window its own copy, so the changes touch no other window.
  // The About item added here arrives as WM_SYSCOMMAND, not as WM_COMMAND like the same id in the
  // main menu.
  HMENU system = GetSystemMenu(m_hwnd, FALSE);
  DeleteMenu(system, SC_SIZE, MF_BYCOMMAND);
  DeleteMenu(system, SC_MAXIMIZE, MF_BYCOMMAND);
  AppendMenuA(system, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(system, MF_STRING, ID_ABOUT, kAboutItem);
  return 0;
}

LRESULT MainDialog::UpdateCallTimer(WindowMessage&) {
  // Every WM_TIMER that gets here counts as one second, whatever its timer id, so the interval
  // must be a second. The 60th tick turns the label from "00:01" to "00:02".
  ++g_nCallSeconds;
  HWND label = GetDlgItem(IDC_CALL_TIME);
  SetWindowTextA(label, FormatCallTime(g_nCallSeconds).c_str());
  RedrawNow(label);
  return 1;
}

LRESULT MainDialog::RefreshBalance(WindowMessage&) {
  // A call that ends after a log-out asks as well: the label stays empty until a sign-in.
  if (g_bLoggedOut)
    return 1;
  // The :: picks the free function; the bare name would find this method.
  return ::RefreshBalance(*this, CurrentWebAccount());
}

void MainDialog::ShowBalance(const char* text) {
  HWND label = GetDlgItem(IDC_BALANCE);
  SetWindowTextA(label, text);
  RedrawNow(label);
}

// Only sets the text; a caller that needs it on the screen at once follows with RedrawCallTime.
void MainDialog::ShowCallTime(const char* text) {
  SetWindowTextA(GetDlgItem(IDC_CALL_TIME), text);
}

void MainDialog::RedrawCallTime() {
  RedrawNow(GetDlgItem(IDC_CALL_TIME));
}

// wParam is a ClearLook; any other number (Reject among them) keeps the images.
LRESULT MainDialog::OnSetClearLook(WindowMessage& m) {
  switch (static_cast<ClearLook>(m.wParam)) {
  case ClearLook::Clear:
    m_btnClear.LoadImages(IDB_CLEAR_NORMAL, IDB_CLEAR_PRESSED, IDB_CLEAR_DISABLED);
    break;
  case ClearLook::Hangup:
    m_btnClear.LoadImages(IDB_HANGUP_NORMAL, IDB_HANGUP_PRESSED, IDB_HANGUP_DISABLED);
    break;
  default:
    break;
  }
  RedrawNow(m_btnClear.hwnd());
  return 0;
}

LRESULT MainDialog::OnInstanceProbe(WindowMessage&) {
  // Answering with the message number lets the sender recognise this window, since a window that
  // does not know the message normally answers 0.
  return g_nCustomMessage;
}

LRESULT MainDialog::OnActivate(WindowMessage& m) {
  // The levels may have been changed outside the dialer meanwhile.
  DWORD spk = 0;
  // As with setting the volume, a failed read is tried again through a reopened mixer.
  if (!g_SpeakerMixer.GetVolume(spk))
    g_SpeakerMixer.ReopenGetVolume(spk);
  // Without an engine the level counts as 0, so a muted microphone stays marked as muted.
  unsigned mic = g_pVoiceEngine ? g_pVoiceEngine->VE_GetMicVolume() : 0;
  // A level above 0 while the mute flag is set means the sound was turned up elsewhere, so the
  // flag and the button are brought back in line.
  if (g_bMicMuted && mic != 0) {
    m_btnMuteMic.SetCheck(0);
    g_bMicMuted = false;
    ApplyMicMute();
  }
  if (g_bSpeakerMuted && spk != 0) {
    m_btnMuteSpeaker.SetCheck(0);
    g_bSpeakerMuted = false;
  }
  // The sliders are told only of a level that differs from the one on record, so an ordinary
  // switch between windows leaves them alone.
  if (static_cast<int>(spk) != g_nSpeakerVolume)
    SendMessageA(m_sliderSpeaker.hwnd(), WM_SET_SLIDER_POS, spk, 0);
  if (static_cast<int>(mic) != g_nMicLevel)
    SendMessageA(m_sliderMic.hwnd(), WM_SET_SLIDER_POS, mic, 0);
  // Only on activation: taking the focus while being deactivated would pull the window
  // back to the front.
  if (LOWORD(m.wParam) != WA_INACTIVE)
    ::SetFocus(g_hNumberEdit);
  return 1;
}

LRESULT MainDialog::OnPaint(WindowMessage& m) {
  PaintWindow(m_hwnd, m.wParam, [this](HDC dc) { DoPaint(dc); });
  return 0;
}

void MainDialog::DoPaint(HDC dc) {
  // Keeps a paint that starts while the background is being drawn from drawing it a second time.
  if (m_bPainting)
    return;
  m_bPainting = true;
  PaintResourceBitmap(m_hwnd, dc, IDB_MAIN_BACKGROUND);
  m_bPainting = false;
}

LRESULT MainDialog::OnCustomDraw(WindowMessage& m) {
  const NMCUSTOMDRAW* draw = reinterpret_cast<const NMCUSTOMDRAW*>(m.lParam);
  // The first stage asks for a notification per item; those later ones then get the default
  // drawing.
  return draw->dwDrawStage == CDDS_PREPAINT ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
}

LRESULT MainDialog::OnMinimize(WindowMessage&) {
  ShowWindow(m_hwnd, SW_MINIMIZE);
  return 0;
}

// Both come from the call handling; posted by another program, they change nothing unless a
// call rings in.
LRESULT MainDialog::StartRingTone(WindowMessage&) {
  // The same decision as for the Dial button: the tone starts only while a press would answer, so
  // not once the call is up.
  if (DialButtonAction(g_bInCall, g_bIncoming) != DialAction::Answer)
    return 1;
  m_ringTone.Start(m_hwnd);
  return 1;
}

LRESULT MainDialog::StopRingTone(WindowMessage&) {
  // Also sent when a call has just ended, to give Dial back at once; never during a call or
  // while signed out.
  if (!m_ringTone.Ringing() && (g_bInCall || g_bIncoming || g_bLoggedOut))
    return 1;
  m_btnDial.LoadImages(IDB_DIAL_NORMAL, IDB_DIAL_PRESSED, IDB_DIAL_DISABLED);
  EnableCallButton(true);
  m_ringTone.Stop();
  return 1;
}

LRESULT MainDialog::OnCallEvents(WindowMessage&) {
  // The message carries no event itself; it only brings the delivery onto the thread that owns
  // this window, where the controls can be updated.
  DeliverCallEvents();
  return 0;
}

LRESULT MainDialog::OnRingFace(WindowMessage&) {
  // No erase is asked for, as the button's image is about to be drawn over the old one.
  InvalidateRect(m_btnDial.hwnd(), nullptr, FALSE);
  return 0;
}
