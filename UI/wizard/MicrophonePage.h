#pragma once
#include <windows.h>

#include "PropertySheetDialog.h"
#include "WaveRecorder.h"

// The wizard's microphone page (dialog 104): the input device, the voice engine's
// microphone level, and a recording of the user's voice played back on the default
// playback device.
class MicrophonePage : public PropertyPage {
public:
  explicit MicrophonePage(const char* title);

  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

private:
  LRESULT OnSetActive(WindowMessage& m);
  LRESULT OnWizardBack(WindowMessage& m);
  LRESULT OnQueryCancel(WindowMessage& m);
  LRESULT OnVolume(WindowMessage& m);
  LRESULT OnRecord(WindowMessage& m);
  LRESULT OnPlay(WindowMessage& m);
  LRESULT OnHelp(WindowMessage& m);

  void StartRecording();
  void StopRecording();
  void PlayRecording();

  WaveRecorder m_recorder;
  bool m_recording = false;  // the button reads "&Stop"
};
