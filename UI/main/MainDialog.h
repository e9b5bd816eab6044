#pragma once
#include <windows.h>

#include "AppMessages.h"
#include "BackgroundSkin.h"
#include "BalanceRefresh.h"
#include "BrowserFrame.h"
#include "BuddyTree.h"
#include "CallView.h"
#include "FrameSkin.h"
#include "KeypadDialog.h"
#include "MappedDialog.h"
#include "MenuButton.h"
#include "NumberEdit.h"
#include "OwnMessages.h"
#include "RingTone.h"
#include "SignInHost.h"
#include "SkinButton.h"
#include "SkinLabel.h"
#include "TooltipRelay.h"
#include "TrackSlider.h"

class LoginDialog;

// The dialer's main window (modeless dialog 333) and the application's controller: the
// number field, the call buttons, mute buttons and level sliders, the labels, the buddy
// tree and the menu button; it owns the keypad and sign-in windows and the ring tone.
// Other windows reach it through the narrow interfaces it implements.
class MainDialog : public MappedDialog,
                   public FrameSkin<MainDialog>,
                   private BalanceLabels,
                   private CallView,
                   private SignInHost,
                   private KeypadHost {
public:
  MainDialog();
  ~MainDialog() override;

  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

private:
  // BalanceLabels, for the balance refresh.
  void ShowBalance(const char* text) override;
  void ShowCallTime(const char* text) override;
  void RedrawCallTime() override;

  // CallView, for the call handling and the buddy tree (MainDialogCalls.cpp).
  void SetStatusText(const char* text) override;
  void EnableCallButton(bool on) override;
  void SetClearButtonLook(ClearLook look) override;
  void ShowNumber(const char* text) override;
  void StartCallTimer() override;
  void StopCallTimer() override;
  void StartRing() override;
  void StopRing() override;
  void RefreshBalanceLater() override;
  void RunLater(unsigned ms, void (*task)()) override;
  bool OnViewThread() const override;
  void WakeForCallEvents() override;
  void RedrawRingFace() override;
  // RunLater's timer procedure.
  static void CALLBACK RunLaterTask(HWND hwnd, UINT, UINT_PTR id, DWORD);

  // SignInHost, for the sign-in window.
  HWND SignInOwner() const override { return m_hwnd; }
  void SignedIn() override;
  void SignInCancelled() override;
  void SignInWindowGone(LoginDialog* signIn) override;

  LRESULT OnInitDialog(WindowMessage& m);
  LRESULT OnSize(WindowMessage& m);
  LRESULT UpdateCallTimer(WindowMessage& m);
  LRESULT RefreshBalance(WindowMessage& m);
  LRESULT OnSetClearLook(WindowMessage& m);
  LRESULT OnSysCommand(WindowMessage& m);
  LRESULT OnClose(WindowMessage& m);
  LRESULT OnEndSession(WindowMessage& m);
  LRESULT OnInstanceProbe(WindowMessage& m);
  LRESULT OnRestoreAudio(WindowMessage& m);
  LRESULT OnWindowPosChanged(WindowMessage& m);
  LRESULT OnCopyData(WindowMessage& m);
  LRESULT OnActivate(WindowMessage& m);
  LRESULT OnLoginSucceeded(WindowMessage& m);
  LRESULT StartRingTone(WindowMessage& m);
  LRESULT StopRingTone(WindowMessage& m);
  LRESULT OnCallEvents(WindowMessage& m);
  LRESULT OnRingFace(WindowMessage& m);
  LRESULT OnPaint(WindowMessage& m);
  LRESULT OnCustomDraw(WindowMessage& m);
  LRESULT OnOK(WindowMessage& m);
  LRESULT OnCloseButton(WindowMessage& m);
  LRESULT OnMinimize(WindowMessage& m);
  LRESULT DialOrAnswer(WindowMessage& m);
  LRESULT HangupOrClear(WindowMessage& m);
  LRESULT OnMuteMicrophone(WindowMessage& m);
  LRESULT OnMuteSpeaker(WindowMessage& m);
  LRESULT OnShowKeypad(WindowMessage& m);
  LRESULT OnMenuCommand(WindowMessage& m);

  void AttachControls();
  void AttachSliders();
  // Hang-up, saves, restores and the end of the engine thread, then the end of the loop.
  void CloseDown(int exitCode);
  // The saves and restores of every way out that keeps the user's settings.
  void SaveAndGiveBack();
  void CloseAndQuit(int exitCode);
  void RestoreDefaultDevices();
  void OpenSignInWindow();
  // Destroys the sign-in window; its object goes after the window's last message.
  void CloseSignInWindow();
  void DestroyKeypad();
  void PlaceKeypad(int x, int y);
  void DoPaint(HDC dc);
  void PaintBackground(HDC dc);
  void ApplyMicMute();

  TooltipRelay m_tooltip;
  BackgroundSkin m_background;
  SkinButton m_btnClear, m_btnDial, m_btnKeypad, m_btnClose, m_btnMinimize;
  SkinButton m_btnMuteMic, m_btnMuteSpeaker;
  NumberEdit m_editNumber;
  SkinLabel m_lblUser, m_lblStatus, m_lblBalanceCaption, m_lblBalance, m_lblCallTime;
  bool m_bKeypadShown = false;
  MenuButton m_btnMenu;
  TrackSlider m_sliderMic, m_sliderSpeaker;
  BuddyTree m_buddyTree;
  LoginDialog* m_pLoginDialog = nullptr;  // owned; none while no sign-in window is open
  KeypadDialog* m_pKeypad = nullptr;      // owned
  BrowserFrame m_browser;                 // the call-log window
  HFONT m_font = nullptr;                 // the number field's, owned
  bool m_bPainting = false;
  int m_nStartMicLevel = 0;               // the voice engine's levels when the dialer started
  int m_nStartSpeakerVolume = 0;
  RingTone m_ringTone;                    // plays while an incoming call rings
  void (*m_pLaterTask)() = nullptr;       // RunLater's, until its timer fires
  char m_szSavedPlayback[MAX_PATH] = {};  // device names handed over by WM_COPYDATA
  char m_szSavedRecord[MAX_PATH] = {};
  int m_bRestoreDevices = 0;
  // Once saved, the list and the PIN are wiped: a second save would blank the kept numbers.
  bool m_bSaved = false;
  // The sign-in's messages to the main window, acted on only as the dialer's own.
  OwnMessages m_ownMessages;

  // KeypadHost, for the keypad.
  HWND NumberField() const override;
  void HideKeypad() override;

  // The menu button's menu and the account commands (MainDialogMenu.cpp).
  void LogOut();
  void ResetAfterLogout();
  void SetAccountMenu(bool signedIn);
  // The windows of the menu's commands (MainDialogDialogs.cpp): the dialogs and the wizard
  // modal over the active window, the call-log page in the browser window (made at the first
  // call).
  void OpenOptions();
  void OpenCallLog();
  void OpenRecentCalls();
  void OpenTuningWizard();
  void OpenAbout();
};

// The one main window of the process.
extern MainDialog g_MainDialog;

// Invalidates, erases and repaints the window at once.
void RedrawNow(HWND window);
