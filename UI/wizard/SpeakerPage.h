#pragma once
#include <windows.h>

#include "MixerControl.h"
#include "PropertySheetDialog.h"

// The wizard's speaker page (dialog 102): the output device, the system playback volume of
// that device's mixer, and the test sound.
class SpeakerPage : public PropertyPage {
public:
  explicit SpeakerPage(const char* title);
  ~SpeakerPage() override;

  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

private:
  LRESULT OnSetActive(WindowMessage& m);
  LRESULT OnWizardNext(WindowMessage& m);
  LRESULT OnKillActive(WindowMessage& m);
  LRESULT OnQueryCancel(WindowMessage& m);
  LRESULT OnVolume(WindowMessage& m);
  LRESULT OnTest(WindowMessage& m);
  LRESULT OnTestState(WindowMessage& m);
  LRESULT OnHelp(WindowMessage& m);
  LRESULT OnDestroy(WindowMessage& m);

  int SelectedDevice() const;
  void StopTestSound();
  // Waits, bounded, for the test sound's thread; the page keeps answering its messages.
  bool WaitTestSound(DWORD timeoutMs);
  void EnableTestControls(bool on);

  MixerControl m_mixer;
  HANDLE m_stopEvent = nullptr;  // created at the first Test click
  HANDLE m_player = nullptr;     // the test sound's thread while it may run
};
