/*
 * Keeps one mixer open and remembers its speakers volume control, so that reads and writes need no
 * new search. Init runs the chain: Open forgets the old device, FindVolumeControl records the new
 * control, and a trial read shows that it answers. Until a control is found, GetVolume and
 * SetVolume return false.
 */
#include "MixerControl.h"

#include <cstring>

// Constructed during static initialisation, so mixer 0 is opened before main runs.
MixerControl g_SpeakerMixer;

MixerControl::MixerControl() : MixerControl(SystemMixerApi()) {}

MixerControl::MixerControl(const MixerApi& api) : m_api(api) {
  // The result is ignored: the object stays valid without a mixer, and the Reopen forms can try
  // again.
  Init(0);
}

MixerControl::~MixerControl() {
  Close();
}

bool MixerControl::Init(UINT mixerId) {
  m_mixerId = mixerId;
  if (!Open() || !FindVolumeControl())
    return false;
  DWORD discarded = 0;
  return GetVolume(discarded);
}

bool MixerControl::Open() {
  m_deviceCount = m_api.getNumDevs();
  Close();  // never leak a handle that was still open
  m_caps = MIXERCAPSA{};
  m_lineName[0] = m_controlName[0] = '\0';
  m_minimum = m_maximum = 0;
  m_controlId = 0;
  // A control id belongs to its device; this keeps the old one from being used on the new handle.
  m_haveControl = false;
  if (m_deviceCount == 0)
    return true;
  HMIXER mixer = nullptr;
  if (m_api.open(&mixer, m_mixerId, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR)
    return false;
  m_mixer = mixer;
  return m_api.getDevCaps(m_mixerId, &m_caps, sizeof m_caps) == MMSYSERR_NOERROR;
}

bool MixerControl::Close() {
  if (!m_mixer)
    return true;
  bool closed = m_api.close(m_mixer) == MMSYSERR_NOERROR;
  // Forgotten even when closing failed, so no handle is closed twice.
  m_mixer = nullptr;
  return closed;
}

bool MixerControl::FindVolumeControl() {
  m_haveControl = false;
  if (!m_mixer)
    return false;
  HMIXEROBJ obj = reinterpret_cast<HMIXEROBJ>(m_mixer);
  MIXERLINEA line;
  MIXERCONTROLA control;
  if (!DestinationLine(m_api, obj, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, line) ||
      !VolumeControlOf(m_api, obj, line.dwLineID, control))
    return false;
  std::memcpy(m_lineName, line.szName, sizeof m_lineName);
  m_lineName[sizeof m_lineName - 1] = '\0';
  std::memcpy(m_controlName, control.szName, sizeof m_controlName);
  m_controlName[sizeof m_controlName - 1] = '\0';
  m_minimum = control.Bounds.dwMinimum;
  m_maximum = control.Bounds.dwMaximum;
  m_controlId = control.dwControlID;
  m_haveControl = true;
  return true;
}

bool MixerControl::ControlDetails(DWORD& value, bool set) {
  if (!m_mixer || !m_haveControl)
    return false;
  return ControlValue(m_api, reinterpret_cast<HMIXEROBJ>(m_mixer), m_controlId, value, set);
}

bool MixerControl::GetVolume(DWORD& value) {
  return ControlDetails(value, false);
}

bool MixerControl::SetVolume(DWORD value, int mixerId) {
  if (mixerId != -1) {
    Close();
    // A failed Init needs no check here, because ControlDetails refuses to write without a handle
    // and a control.
    Init(static_cast<UINT>(mixerId));
  }
  return ControlDetails(value, true);
}

bool MixerControl::ReopenGetVolume(DWORD& value) {
  Close();
  Init(0);
  return GetVolume(value);
}

bool MixerControl::ReopenSetVolume(DWORD value) {
  Close();
  Init(0);
  return SetVolume(value, -1);
}
