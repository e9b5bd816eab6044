#pragma once
#include <windows.h>
#include <mmsystem.h>

#include "MixerApi.h"

// The volume control of the speakers line of one mixer device: the system's playback
// volume, in the control's raw units (normally 0 to 65535). Failures are never reported
// to the user; callers retry once through the Reopen forms.
class MixerControl {
public:
  MixerControl();
  explicit MixerControl(const MixerApi& api);
  virtual ~MixerControl();
  MixerControl(const MixerControl&) = delete;
  MixerControl& operator=(const MixerControl&) = delete;

  bool Init(UINT mixerId);
  // Succeeds without a handle when the system has no mixer device.
  bool Open();
  bool Close();
  bool FindVolumeControl();
  // value is untouched on failure.
  bool GetVolume(DWORD& value);
  // A mixerId other than -1 first moves the object to that device, where it stays.
  bool SetVolume(DWORD value, int mixerId);
  // Close, reopen mixer 0, and try once more.
  bool ReopenGetVolume(DWORD& value);
  bool ReopenSetVolume(DWORD value);

  const char* LineName() const { return m_lineName; }
  const char* ControlName() const { return m_controlName; }
  DWORD Minimum() const { return m_minimum; }
  DWORD Maximum() const { return m_maximum; }
  UINT MixerId() const { return m_mixerId; }

private:
  bool ControlDetails(DWORD& value, bool set);

  const MixerApi& m_api;
  HMIXER m_mixer = nullptr;
  MIXERCAPSA m_caps = {};
  UINT m_deviceCount = 0;
  UINT m_mixerId = 0;
  char m_lineName[MIXER_LONG_NAME_CHARS] = {};
  char m_controlName[MIXER_LONG_NAME_CHARS] = {};
  DWORD m_minimum = 0;
  DWORD m_maximum = 0;
  DWORD m_controlId = 0;
  bool m_haveControl = false;
};

// The speakers volume of mixer 0, through which the dialer's speaker volume is the
// system's playback volume. Used on the UI thread only.
extern MixerControl g_SpeakerMixer;
