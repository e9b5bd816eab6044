#pragma once
#include <windows.h>

#include "MicrophonePage.h"
#include "PropertySheetDialog.h"
#include "SpeakerPage.h"

// The first and the last page of the tuning wizard: text only.
class IntroPage : public PropertyPage {
public:
  IntroPage();
  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

private:
  LRESULT OnSetActive(WindowMessage& m);
  LRESULT OnHelp(WindowMessage& m);
};

class FinishPage : public PropertyPage {
public:
  FinishPage();
  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

private:
  LRESULT OnSetActive(WindowMessage& m);
  LRESULT OnWizardBack(WindowMessage& m);
  LRESULT OnHelp(WindowMessage& m);
};

// The audio tuning wizard ("Test Wizard"): a modal Wizard97 sheet of four pages that tests
// the speakers and the microphone. It changes no saved setting; the sliders act on the
// system playback volume and the voice engine's microphone level as they move.
class TuningWizard {
public:
  TuningWizard();
  // Modal over owner; the result is not used.
  void DoModal(HWND owner);

private:
  IntroPage m_intro;
  SpeakerPage m_speaker;
  MicrophonePage m_microphone;
  FinishPage m_finish;
  PropertySheetDialog m_sheet;
};
