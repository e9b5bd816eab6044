/*
 * Converts engine levels to raw mixer values and back. The public calls all go to Access, which
 * picks the mixer; AccessOn then opens it, finds the volume control, transfers the value and
 * closes the handle. No handle or control id is kept between calls, so each call searches afresh.
 */
#include "MixerLevelControl.h"

namespace {
struct Control {
  DWORD id = 0;
  DWORD minimum = 0;
  DWORD maximum = 0;
};

bool VolumeOf(const MixerApi& api, HMIXEROBJ mixer, DWORD lineId, Control& out) {
  MIXERCONTROLA control;
  if (!VolumeControlOf(api, mixer, lineId, control))
    return false;
  out.id = control.dwControlID;
  out.minimum = control.Bounds.dwMinimum;
  out.maximum = control.Bounds.dwMaximum;
  // An empty range counts as having no volume control, so the span in the conversions below is at
  // least 1.
  return out.maximum > out.minimum;
}

// The recording line's own volume is the recording level; a line without one (the older
// layout, where each source has its own) leaves the microphone source's volume.
bool MicrophoneControl(const MixerApi& api, HMIXEROBJ mixer, Control& out) {
  MIXERLINEA recording;
  if (!DestinationLine(api, mixer, MIXERLINE_COMPONENTTYPE_DST_WAVEIN, recording))
    return false;
  if (VolumeOf(api, mixer, recording.dwLineID, out))
    return true;
  // Sources are numbered from 0 within their destination. A microphone without a usable volume is
  // passed over and the search goes on.
  for (DWORD i = 0; i < recording.cConnections; ++i) {
    MIXERLINEA source = {};
    source.cbStruct = sizeof source;
    source.dwDestination = recording.dwDestination;
    source.dwSource = i;
    if (api.getLineInfo(mixer, &source, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE) ==
            MMSYSERR_NOERROR &&
        source.dwComponentType == MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE &&
        VolumeOf(api, mixer, source.dwLineID, out))
      return true;
  }
  return false;
}

DWORD ToRaw(unsigned level, const Control& c) {
  if (level > VoiceEngineCore::kMaxLevel)
    level = VoiceEngineCore::kMaxLevel;
  // 64 bits wide, because a span near the DWORD limit times the level would overflow 32. Adding
  // half the divisor rounds to nearest: on a range of 0 to 65535 with 255 as the top level, level
  // 128 becomes 32896.
  unsigned long long span = c.maximum - c.minimum;
  return c.minimum + static_cast<DWORD>((level * span + VoiceEngineCore::kMaxLevel / 2) /
                                        VoiceEngineCore::kMaxLevel);
}

unsigned ToLevel(DWORD raw, const Control& c) {
  // Raw values at or outside the bounds are settled first, so the subtraction below cannot wrap.
  // On a range of 0 to 65535, 32896 comes back as level 128.
  if (raw <= c.minimum)
    return 0;
  if (raw >= c.maximum)
    return VoiceEngineCore::kMaxLevel;
  unsigned long long span = c.maximum - c.minimum;
  unsigned long long scaled = (raw - c.minimum) * 1ull * VoiceEngineCore::kMaxLevel;
  return static_cast<unsigned>((scaled + span / 2) / span);
}
}  // namespace

MixerLevelControl::MixerLevelControl(const MixerApi& api, UINT mixerId)
    : m_api(api), m_mixerId(mixerId) {}

// The speakers on the configured mixer; the microphone on the first mixer that has a
// recording line, since systems often give capture a mixer device of its own.
bool MixerLevelControl::Access(Line line, unsigned& level, bool set) {
  UINT count = m_api.getNumDevs();
  // The configured id is checked against the current count, so with no mixers the call fails
  // without trying to open one.
  if (line == Line::Speakers)
    return m_mixerId < count && AccessOn(m_mixerId, line, level, set);
  for (UINT id = 0; id < count; ++id) {
    // Set here because AccessOn returns without touching it when the mixer does not open; the
    // search then moves to the next id.
    bool found = false;
    bool ok = AccessOn(id, line, level, set, &found);
    // The first mixer with a microphone control is final even if the transfer failed, so another
    // device's level is never changed instead.
    if (found)
      return ok;
  }
  return false;
}

bool MixerLevelControl::AccessOn(UINT mixerId, Line line, unsigned& level, bool set,
                                 bool* found) {
  HMIXER handle = nullptr;
  if (m_api.open(&handle, mixerId, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR)
    return false;
  HMIXEROBJ mixer = reinterpret_cast<HMIXEROBJ>(handle);
  Control control;
  bool have = false;
  if (line == Line::Speakers) {
    MIXERLINEA speakers;
    have = DestinationLine(m_api, mixer, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, speakers) &&
           VolumeOf(m_api, mixer, speakers.dwLineID, control);
  } else {
    have = MicrophoneControl(m_api, mixer, control);
  }
  if (found)
    *found = have;
  bool ok = false;
  if (have) {
    // A read ignores this starting value. A write leaves level alone, which lets the setters pass
    // their own parameter by reference.
    DWORD raw = set ? ToRaw(level, control) : 0;
    ok = ControlValue(m_api, mixer, control.id, raw, set);
    if (ok && !set)
      level = ToLevel(raw, control);
  }
  // Reached on every path after a successful open, so the handle is released whether or not a
  // control was found.
  m_api.close(handle);
  return ok;
}

bool MixerLevelControl::GetSpeakerLevel(unsigned& level) {
  return Access(Line::Speakers, level, false);
}

bool MixerLevelControl::SetSpeakerLevel(unsigned level) {
  return Access(Line::Speakers, level, true);
}

bool MixerLevelControl::GetMicLevel(unsigned& level) {
  return Access(Line::Microphone, level, false);
}

bool MixerLevelControl::SetMicLevel(unsigned level) {
  return Access(Line::Microphone, level, true);
}
