/*
 * Answers the mixer calls from one in-memory device that a test may edit between calls. The
 * functions in kCalls look lines and controls up in device afresh each time, so an edit shows at
 * the next call. Handles are ignored, so whatever is written through one handle is read back
 * through another. SetDetails writes into device itself, where a test finds the result with
 * control(). reset() puts the typical device back and clears the counts.
 */
#include "fake_mixer.h"

#include <stdint.h>
#include <string.h>

namespace fake_mixer {

Device device;
int opens = 0;
int closes = 0;
std::vector<DWORD> openFlags;

namespace {

const DWORD kMux = 10;

// The pointers lead into device and last until it is reassigned or its sources are resized. A line
// whose has flag is off is left out, so its controls can't be found by id either. Searches take
// the first match in this order.
std::vector<Line *> AllLines() {
  std::vector<Line *> lines;
  if (device.hasRecording) lines.push_back(&device.recording);
  for (Line &l : device.sources) lines.push_back(&l);
  if (device.hasSpeakers) lines.push_back(&device.speakers);
  if (device.hasWaveOut) lines.push_back(&device.waveOut);
  return lines;
}

Line *LineById(DWORD id) {
  for (Line *l : AllLines())
    if (l->id == id) return l;
  return nullptr;
}

// The recording line is recognised by its address, so l must be the one inside device: a copy
// would report 0 connections instead of 3 for the typical device.
void Fill(const Line &l, DWORD source, LPMIXERLINEA out) {
  out->dwDestination = 0;
  out->dwSource = source;
  out->dwLineID = l.id;
  out->dwComponentType = l.type;
  out->cConnections = &l == &device.recording ? static_cast<DWORD>(device.sources.size()) : 0;
  out->cControls = static_cast<DWORD>(l.controls.size());
  // strncpy adds no terminator when the name fills the space, hence the next line.
  strncpy(out->szName, l.name.c_str(), MIXER_LONG_NAME_CHARS - 1);
  out->szName[MIXER_LONG_NAME_CHARS - 1] = '\0';
}

// Zeroing the whole record first also terminates szName, since the copy stops one character short
// of its end.
void CopyControl(const Control &c, MIXERCONTROLA *out) {
  memset(out, 0, sizeof *out);
  out->cbStruct = sizeof *out;
  out->dwControlID = c.id;
  out->dwControlType = c.type;
  strncpy(out->szName, c.name.c_str(), MIXER_LONG_NAME_CHARS - 1);
}

// These two types carry one boolean per source; any other control is treated as a single unsigned
// value.
bool IsMux(const Control &c) {
  return c.type == MIXERCONTROL_CONTROLTYPE_MUX || c.type == MIXERCONTROL_CONTROLTYPE_MIXER;
}

MMRESULT WINAPI Open(LPHMIXER mixer, UINT, DWORD_PTR, DWORD_PTR, DWORD flags) {
  // Recorded before the failure check, so refused opens leave their flags too, while opens counts
  // successes alone. The first handle after reset() is 0x1001.
  openFlags.push_back(flags);
  if (device.failOpen) return MMSYSERR_BADDEVICEID;
  *mixer = reinterpret_cast<HMIXER>(static_cast<uintptr_t>(0x1000 + ++opens));
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI GetLineInfo(HMIXEROBJ, LPMIXERLINEA line, DWORD flags) {
  switch (flags & MIXER_GETLINEINFOF_QUERYMASK) {
    case MIXER_GETLINEINFOF_COMPONENTTYPE:
      for (Line *l : AllLines())
        if (l->type == line->dwComponentType) {
          // Stays 0 for a line that isn't in sources, so the speakers report the same source
          // number as the microphone; CD Audio reports 2.
          DWORD source = 0;
          for (size_t i = 0; i < device.sources.size(); ++i)
            if (&device.sources[i] == l) source = static_cast<DWORD>(i);
          Fill(*l, source, line);
          return MMSYSERR_NOERROR;
        }
      return MIXERR_INVALLINE;
    case MIXER_GETLINEINFOF_SOURCE:
      // The recording line is the only destination that can be enumerated, as number 0; without it
      // no source is reachable this way.
      if (!device.hasRecording || line->dwDestination != 0 ||
          line->dwSource >= device.sources.size())
        return MIXERR_INVALLINE;
      Fill(device.sources[line->dwSource], line->dwSource, line);
      return MMSYSERR_NOERROR;
    default:
      return MMSYSERR_INVALPARAM;
  }
}

MMRESULT WINAPI GetLineControls(HMIXEROBJ, LPMIXERLINECONTROLSA lc, DWORD flags) {
  Line *l = LineById(lc->dwLineID);
  if (!l) return MIXERR_INVALLINE;
  if (lc->cbmxctrl != sizeof(MIXERCONTROLA)) return MMSYSERR_INVALPARAM;
  switch (flags & MIXER_GETLINECONTROLSF_QUERYMASK) {
    case MIXER_GETLINECONTROLSF_ALL:
      // The caller must ask for exactly the number GetLineInfo gave in cControls: 2 for the
      // typical microphone, and 1 or 3 is refused.
      if (lc->cControls != l->controls.size()) return MMSYSERR_INVALPARAM;
      for (size_t i = 0; i < l->controls.size(); ++i) CopyControl(l->controls[i], &lc->pamxctrl[i]);
      return MMSYSERR_NOERROR;
    case MIXER_GETLINECONTROLSF_ONEBYTYPE:
      // With several controls of one type the first in the list wins.
      for (const Control &c : l->controls)
        if (c.type == lc->dwControlType) {
          CopyControl(c, lc->pamxctrl);
          return MMSYSERR_NOERROR;
        }
      return MIXERR_INVALCONTROL;
    default:
      return MMSYSERR_INVALPARAM;
  }
}

MMRESULT WINAPI GetDetails(HMIXEROBJ, LPMIXERCONTROLDETAILS d, DWORD flags) {
  Control *c = control(d->dwControlID);
  if (!c || c->failRead) return MIXERR_INVALCONTROL;
  if ((flags & MIXER_GETCONTROLDETAILSF_QUERYMASK) == MIXER_GETCONTROLDETAILSF_LISTTEXT) {
    // A request for fewer names than there are sources is accepted and gets the first ones; asking
    // for more is refused.
    if (!IsMux(*c) || device.failListText || d->cMultipleItems > device.sources.size())
      return MMSYSERR_INVALPARAM;
    auto *items = static_cast<MIXERCONTROLDETAILS_LISTTEXTA *>(d->paDetails);
    for (DWORD i = 0; i < d->cMultipleItems; ++i) {
      memset(&items[i], 0, sizeof items[i]);
      items[i].dwParam1 = device.sources[i].id;
      items[i].dwParam2 = device.sources[i].type;
      strncpy(items[i].szName, device.sources[i].name.c_str(), MIXER_LONG_NAME_CHARS - 1);
    }
    return MMSYSERR_NOERROR;
  }
  if (IsMux(*c)) {
    // Unlike the names, the flags must be asked for all at once: 3 items for the typical device.
    if (d->cMultipleItems != device.muxFlags.size()) return MMSYSERR_INVALPARAM;
    auto *flagsOut = static_cast<MIXERCONTROLDETAILS_BOOLEAN *>(d->paDetails);
    for (size_t i = 0; i < device.muxFlags.size(); ++i) flagsOut[i].fValue = device.muxFlags[i];
    return MMSYSERR_NOERROR;
  }
  // Fills one value whatever cChannels says, so callers read the level as a single channel.
  static_cast<MIXERCONTROLDETAILS_UNSIGNED *>(d->paDetails)->dwValue = c->value;
  return MMSYSERR_NOERROR;
}

// Ignores failRead, so a control that can't be read can still be set.
MMRESULT WINAPI SetDetails(HMIXEROBJ, LPMIXERCONTROLDETAILS d, DWORD) {
  Control *c = control(d->dwControlID);
  if (!c) return MIXERR_INVALCONTROL;
  if (IsMux(*c)) {
    if (d->cMultipleItems != device.muxFlags.size()) return MMSYSERR_INVALPARAM;
    auto *flagsIn = static_cast<MIXERCONTROLDETAILS_BOOLEAN *>(d->paDetails);
    // The flags are stored as given, with no check that just one is set, so a test sees exactly
    // what the caller wrote.
    for (size_t i = 0; i < device.muxFlags.size(); ++i) device.muxFlags[i] = flagsIn[i].fValue;
    return MMSYSERR_NOERROR;
  }
  c->value = static_cast<MIXERCONTROLDETAILS_UNSIGNED *>(d->paDetails)->dwValue;
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI Close(HMIXER) {
  ++closes;
  return MMSYSERR_NOERROR;
}

// Filled by position, so the order must follow the members of StreamMixerCalls.
const StreamMixerCalls kCalls = {Open, GetLineInfo, GetLineControls, GetDetails, SetDetails, Close};

}  // namespace

// Null for an unknown id or a control on a line that is switched off. The pointer goes stale once
// reset() replaces the device.
Control *control(DWORD id) {
  for (Line *l : AllLines())
    for (Control &c : l->controls)
      if (c.id == id) return &c;
  return nullptr;
}

Device typical() {
  Device d;
  d.recording = Line{1, MIXERLINE_COMPONENTTYPE_DST_WAVEIN, "Recording Control",
                     {Control{kMux, MIXERCONTROL_CONTROLTYPE_MUX, "Recording Source"}}};
  d.sources = {
      Line{100, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Microphone",
           {Control{101, MIXERCONTROL_CONTROLTYPE_VOLUME, "Microphone Volume", 20000},
            Control{102, MIXERCONTROL_CONTROLTYPE_ONOFF, "Mic Boost", 1}}},
      Line{110, MIXERLINE_COMPONENTTYPE_SRC_LINE, "Line In",
           {Control{111, MIXERCONTROL_CONTROLTYPE_VOLUME, "Line In Volume", 30000}}},
      Line{120, MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, "CD Audio",
           {Control{121, MIXERCONTROL_CONTROLTYPE_VOLUME, "CD Volume", 40000}}},
  };
  // One flag per source in the same order, so CD Audio starts out selected. A test that adds or
  // removes a source must change both lists.
  d.muxFlags = {0, 0, 1};
  d.speakers = Line{2, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, "Speakers",
                    {Control{201, MIXERCONTROL_CONTROLTYPE_VOLUME, "Master Volume", 50000}}};
  d.waveOut = Line{210, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, "Wave",
                   {Control{211, MIXERCONTROL_CONTROLTYPE_VOLUME, "Wave Volume", 60000}}};
  return d;
}

void reset() {
  device = typical();
  opens = closes = 0;
  openFlags.clear();
}

const StreamMixerCalls *calls() { return &kCalls; }

}  // namespace fake_mixer
