/*
 * Finds the volume, source-selection and microphone-boost controls of the Windows mixers behind a
 * wave input and a wave output, and reads and writes volumes as levels from 0 to 1. Opening
 * collects the control ids once in a StreamMixer, with MIXER_NO_CONTROL for one that was not
 * found; the level functions then pass through ReadControl and WriteControl to
 * mixer_control_value. The boost switch is looked up again at each use. System calls go through
 * one table shared by the process, which should not change while a mixer is open.
 */
#include "stream_mixer.h"

#include <ctype.h>
#include <string.h>

#include <new>
#include <vector>

namespace {

#ifdef _WIN32
const StreamMixerCalls kSystemCalls = {mixerOpen,
                                       mixerGetLineInfoA,
                                       mixerGetLineControlsA,
                                       mixerGetControlDetailsA,
                                       mixerSetControlDetails,
                                       mixerClose};
#else
// On other platforms opening fails, so mixer_open_handles returns null and the public functions
// answer as they do for no mixer.
MMRESULT WINAPI NoOpen(LPHMIXER, UINT, DWORD_PTR, DWORD_PTR, DWORD) { return MMSYSERR_NODRIVER; }
MMRESULT WINAPI NoLine(HMIXEROBJ, LPMIXERLINEA, DWORD) { return MMSYSERR_NODRIVER; }
MMRESULT WINAPI NoControls(HMIXEROBJ, LPMIXERLINECONTROLSA, DWORD) { return MMSYSERR_NODRIVER; }
MMRESULT WINAPI NoDetails(HMIXEROBJ, LPMIXERCONTROLDETAILS, DWORD) { return MMSYSERR_NODRIVER; }
MMRESULT WINAPI NoClose(HMIXER) { return MMSYSERR_INVALHANDLE; }
// NoDetails stands in for both reading and writing, whose signatures are the same.
const StreamMixerCalls kSystemCalls = {NoOpen, NoLine, NoControls, NoDetails, NoDetails, NoClose};
#endif

const StreamMixerCalls *g_calls = &kSystemCalls;

HMIXEROBJ Obj(HMIXER h) { return reinterpret_cast<HMIXEROBJ>(h); }

// Mixer-side text (at most 64 characters, not always terminated) into a source name.
void CopyName(char *dst, const char *src) {
  size_t n = 0;
  while (n < MIXER_LONG_NAME_CHARS && src[n]) ++n;
  // Longer names are cut to leave room for the terminator; dst must hold MIXER_NAME_LEN bytes.
  if (n >= MIXER_NAME_LEN) n = MIXER_NAME_LEN - 1;
  memcpy(dst, src, n);
  dst[n] = '\0';
}

// Fills in the first line of the given component type. The contents of line are only meaningful
// when the result is MMSYSERR_NOERROR.
MMRESULT LineByType(HMIXER h, DWORD componentType, MIXERLINEA *line) {
  memset(line, 0, sizeof *line);
  line->cbStruct = sizeof *line;
  line->dwComponentType = componentType;
  return g_calls->getLineInfo(Obj(h), line,
                              MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE);
}

// Writes the control id only on success. Callers set it to MIXER_NO_CONTROL beforehand and can
// then ignore the result.
MMRESULT VolumeOfLine(HMIXER h, DWORD lineId, DWORD *control) {
  MIXERCONTROLA c;
  memset(&c, 0, sizeof c);
  c.cbStruct = sizeof c;
  MIXERLINECONTROLSA lc;
  memset(&lc, 0, sizeof lc);
  lc.cbStruct = sizeof lc;
  lc.dwLineID = lineId;
  lc.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
  lc.cControls = 1;
  lc.cbmxctrl = sizeof c;
  lc.pamxctrl = &c;
  MMRESULT r = g_calls->getLineControls(Obj(h), &lc,
                                        MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE);
  if (r == MMSYSERR_NOERROR) *control = c.dwControlID;
  return r;
}

// Leaves the vector empty on failure, so a caller may loop over it without looking at the result.
// A line without controls counts as success and needs no system call.
MMRESULT AllControls(HMIXER h, const MIXERLINEA &line, std::vector<MIXERCONTROLA> *out) {
  out->assign(line.cControls, MIXERCONTROLA{});
  if (line.cControls == 0) return MMSYSERR_NOERROR;
  // The mixer API expects the size in each array element as well as in the request itself.
  for (MIXERCONTROLA &c : *out) c.cbStruct = sizeof c;
  MIXERLINECONTROLSA lc;
  memset(&lc, 0, sizeof lc);
  lc.cbStruct = sizeof lc;
  lc.dwLineID = line.dwLineID;
  lc.cControls = line.cControls;
  lc.cbmxctrl = sizeof(MIXERCONTROLA);
  lc.pamxctrl = out->data();
  MMRESULT r = g_calls->getLineControls(Obj(h), &lc,
                                        MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ALL);
  if (r != MMSYSERR_NOERROR) out->clear();
  return r;
}

// Builds the request for reading or writing one control. data is only pointed to and must live
// until the call is done. items is 0 for a plain value and the number of sources for a selector.
MIXERCONTROLDETAILS Details(DWORD control, DWORD items, DWORD itemSize, void *data) {
  MIXERCONTROLDETAILS d;
  memset(&d, 0, sizeof d);
  d.cbStruct = sizeof d;
  d.dwControlID = control;
  // One channel means one value for the whole line, so left and right are set alike.
  d.cChannels = 1;
  d.cMultipleItems = items;
  d.cbDetails = itemSize;
  d.paDetails = data;
  return d;
}

// A value below 0 reads the control into *value (0.0 when the read fails, -1.0 for a
// control that is none); otherwise the value is written, when the control could be read.
MMRESULT mixer_control_value(HMIXER h, DWORD control, double *value) {
  // Without a usable control a read still gives -1.0, which callers can tell from a level of 0.
  if (!h || control == MIXER_NO_CONTROL) {
    if (*value < 0) *value = -1.0;
    return MMSYSERR_INVALPARAM;
  }
  MIXERCONTROLDETAILS_UNSIGNED v = {0};
  MIXERCONTROLDETAILS d = Details(control, 0, sizeof v, &v);
  // Done for writes too: a control that cannot be read is not written.
  MMRESULT r = g_calls->getControlDetails(Obj(h), &d,
                                          MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE);
  if (*value < 0) {
    *value = r == MMSYSERR_NOERROR ? (v.dwValue & 0xFFFF) / 65535.0 : 0.0;
    return r;
  }
  if (r != MMSYSERR_NOERROR) return r;
  // 0.5 becomes 32767 because the fraction is cut off, and reads back as slightly less than 0.5.
  // The caller must keep the value at or below 1.0.
  v.dwValue = static_cast<DWORD>(*value * 65535.0) & 0xFFFF;
  return g_calls->setControlDetails(Obj(h), &d,
                                    MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE);
}

// The -1.0 asks mixer_control_value to read. It also remains the answer when there is no control.
float ReadControl(HMIXER h, DWORD control) {
  double v = -1.0;
  mixer_control_value(h, control, &v);
  return static_cast<float>(v);
}

// Levels outside 0..1 would wrap round the 16-bit range (1.01 would be near silence).
void WriteControl(HMIXER h, DWORD control, float volume) {
  double v = volume;
  // A negative value would be taken as a request to read, and the level would not be set.
  if (!(v >= 0.0)) v = 0.0;  // also NaN
  if (v > 1.0) v = 1.0;
  mixer_control_value(h, control, &v);
}

// Succeeds once the recording line is found; missing controls or source names are not errors. On
// failure it closes the mixer and clears the handle, so the caller has only the record to delete.
MMRESULT mixer_open_input(StreamMixer *m, HWAVEIN waveIn) {
  MMRESULT r = g_calls->open(&m->inputMixer, static_cast<UINT>(reinterpret_cast<UINT_PTR>(waveIn)),
                             0, 0, MIXER_OBJECTF_HWAVEIN);
  if (r != MMSYSERR_NOERROR) {
    m->inputMixer = nullptr;
    return r;
  }
  HMIXER h = m->inputMixer;
  MIXERLINEA dst;
  r = LineByType(h, MIXERLINE_COMPONENTTYPE_DST_WAVEIN, &dst);
  if (r != MMSYSERR_NOERROR) {
    g_calls->close(h);
    m->inputMixer = nullptr;
    return r;
  }
  // The sources array and the flag arrays used for selection have MIXER_MAX_SOURCES places, and
  // sourceCount must not exceed that.
  m->sourceCount = dst.cConnections > MIXER_MAX_SOURCES ? MIXER_MAX_SOURCES
                                                        : static_cast<int>(dst.cConnections);

  std::vector<MIXERCONTROLA> controls;
  AllControls(h, dst, &controls);
  for (const MIXERCONTROLA &c : controls) {
    // Either kind can select sources. If the line has several selectors or volume controls, the
    // last one listed is kept.
    if (c.dwControlType == MIXERCONTROL_CONTROLTYPE_MUX ||
        c.dwControlType == MIXERCONTROL_CONTROLTYPE_MIXER) {
      m->hasMultiplexer = 1;
      m->multiplexerControl = c.dwControlID;
    } else if (c.dwControlType == MIXERCONTROL_CONTROLTYPE_VOLUME) {
      m->inputVolumeControl = c.dwControlID;
    }
  }

  if (m->hasMultiplexer && m->sourceCount > 0) {
    std::vector<MIXERCONTROLDETAILS_LISTTEXTA> items(m->sourceCount);
    MIXERCONTROLDETAILS d = Details(m->multiplexerControl, m->sourceCount,
                                    sizeof(MIXERCONTROLDETAILS_LISTTEXTA), items.data());
    if (g_calls->getControlDetails(Obj(h), &d, MIXER_OBJECTF_HMIXER |
                                                   MIXER_GETCONTROLDETAILSF_LISTTEXT) !=
        MMSYSERR_NOERROR) {
      // Without the item texts the selector cannot be matched to sources, so the list is built
      // from the source lines below.
      m->hasMultiplexer = 0;
    }
    for (int i = 0; m->hasMultiplexer && i < m->sourceCount; ++i) {
      MixerSource &s = m->sources[i];
      CopyName(s.name, items[i].szName);
      s.lineId = items[i].dwParam1;
      s.volumeControl = MIXER_NO_CONTROL;
      // One source without a volume control is enough to give up the selector. The loop ends and
      // the block below fills the whole list again.
      if (VolumeOfLine(h, s.lineId, &s.volumeControl) != MMSYSERR_NOERROR) m->hasMultiplexer = 0;
    }
  }

  // Asks for each source line by its number. One that cannot be read keeps its place with an empty
  // name and no volume control, so the indices of the others do not shift.
  if (!m->hasMultiplexer) {
    for (int i = 0; i < m->sourceCount; ++i) {
      MixerSource &s = m->sources[i];
      s.name[0] = '\0';
      s.lineId = 0;
      s.volumeControl = MIXER_NO_CONTROL;
      MIXERLINEA src;
      memset(&src, 0, sizeof src);
      src.cbStruct = sizeof src;
      src.dwDestination = dst.dwDestination;
      src.dwSource = i;
      if (g_calls->getLineInfo(Obj(h), &src, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE) !=
          MMSYSERR_NOERROR)
        continue;
      CopyName(s.name, src.szName);
      s.lineId = src.dwLineID;
      if (src.cControls > 0) VolumeOfLine(h, s.lineId, &s.volumeControl);
    }
  }
  return MMSYSERR_NOERROR;
}

// Only a failed opening is an error. A missing speaker or wave line leaves its id at
// MIXER_NO_CONTROL, and that level then reads as -1.
MMRESULT mixer_open_output(StreamMixer *m, HWAVEOUT waveOut) {
  MMRESULT r = g_calls->open(&m->outputMixer,
                             static_cast<UINT>(reinterpret_cast<UINT_PTR>(waveOut)), 0, 0,
                             MIXER_OBJECTF_HWAVEOUT);
  if (r != MMSYSERR_NOERROR) {
    m->outputMixer = nullptr;
    return r;
  }
  HMIXER h = m->outputMixer;
  m->masterVolumeControl = MIXER_NO_CONTROL;
  m->waveOutVolumeControl = MIXER_NO_CONTROL;
  MIXERLINEA line;
  if (LineByType(h, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, &line) == MMSYSERR_NOERROR &&
      line.cControls > 0)
    VolumeOfLine(h, line.dwLineID, &m->masterVolumeControl);
  // The wave line is a source that feeds the speakers, so its volume is separate from the master
  // volume found above.
  if (LineByType(h, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, &line) == MMSYSERR_NOERROR &&
      line.cControls > 0)
    VolumeOfLine(h, line.dwLineID, &m->waveOutVolumeControl);
  return MMSYSERR_NOERROR;
}

// Microphone boost: the first on/off switch of the microphone line named like one.
MMRESULT FindBoost(StreamMixer *m, DWORD *control, bool *found) {
  *found = false;
  MIXERLINEA mic;
  // A missing microphone line gives an error code, while a line without a matching switch gives
  // MMSYSERR_NOERROR with found false. control is set only when found is true.
  MMRESULT r = LineByType(m->inputMixer, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, &mic);
  if (r != MMSYSERR_NOERROR) return r;
  std::vector<MIXERCONTROLA> controls;
  r = AllControls(m->inputMixer, mic, &controls);
  if (r != MMSYSERR_NOERROR) return r;
  for (const MIXERCONTROLA &c : controls) {
    if (c.dwControlType != MIXERCONTROL_CONTROLTYPE_ONOFF) continue;
    // One character more than the longest name, which may fill its field without a terminator.
    // Upper case makes the search ignore case, so "Mic Boost" and "Microphone Boost" both match.
    char upper[MIXER_LONG_NAME_CHARS + 1];
    size_t n = 0;
    for (; n < MIXER_LONG_NAME_CHARS && c.szName[n]; ++n)
      upper[n] = static_cast<char>(toupper(static_cast<unsigned char>(c.szName[n])));
    upper[n] = '\0';
    if (strstr(upper, "MIC") && strstr(upper, "BOOST")) {
      *control = c.dwControlID;
      *found = true;
      break;
    }
  }
  return MMSYSERR_NOERROR;
}

// With a selector the device is asked each time, so a source changed by another program is
// followed. Without one, the id last stored in the record counts.
DWORD CurrentInputVolumeControl(StreamMixer *m) {
  if (!m->hasMultiplexer) return m->inputVolumeControl;
  int i = mixer_current_input_source(m);
  // The range test also covers the -1 that stands for no current source.
  return i >= 0 && i < m->sourceCount ? m->sources[i].volumeControl : MIXER_NO_CONTROL;
}

}  // namespace

// Null brings back the system calls. Open handles are passed to whichever table is current, so the
// switch belongs before opening or after closing.
void mixer_set_calls(const StreamMixerCalls *calls) { g_calls = calls ? calls : &kSystemCalls; }

// Returns null when there is no handle or when a requested side fails to open, so a record with
// both handles given covers both sides.
StreamMixer *mixer_open_handles(HWAVEIN waveIn, HWAVEOUT waveOut) {
  if (!waveIn && !waveOut) return nullptr;
  StreamMixer *m = new (std::nothrow) StreamMixer;
  if (!m) return nullptr;
  memset(m, 0, sizeof *m);
  // Zero could be the id of a real control, so the cleared ids have to be marked as missing.
  m->multiplexerControl = MIXER_NO_CONTROL;
  m->inputVolumeControl = MIXER_NO_CONTROL;
  m->masterVolumeControl = MIXER_NO_CONTROL;
  m->waveOutVolumeControl = MIXER_NO_CONTROL;
  if (waveIn && mixer_open_input(m, waveIn) != MMSYSERR_NOERROR) {
    delete m;
    return nullptr;
  }
  if (waveOut && mixer_open_output(m, waveOut) != MMSYSERR_NOERROR) {
    // The input side may be open by now, so this needs the full close, where the failed input
    // above needed only a delete.
    mixer_close(m);
    return nullptr;
  }
  return m;
}

// May return null, which the public functions that take a StreamMixer accept.
StreamMixer *mixer_open(pa18::PortAudioStream *stream) {
  HWAVEIN waveIn;
  HWAVEOUT waveOut;
  pa18::Pa_GetStreamWaveHandles(stream, &waveIn, &waveOut);
  return mixer_open_handles(waveIn, waveOut);
}

void mixer_close(StreamMixer *m) {
  if (!m) return;
  if (m->inputMixer) g_calls->close(m->inputMixer);
  if (m->outputMixer) g_calls->close(m->outputMixer);
  delete m;
}

float mixer_get_master_volume(StreamMixer *m) {
  return m ? ReadControl(m->outputMixer, m->masterVolumeControl) : -1.0f;
}
void mixer_set_master_volume(StreamMixer *m, float volume) {
  if (m) WriteControl(m->outputMixer, m->masterVolumeControl, volume);
}
float mixer_get_wave_volume(StreamMixer *m) {
  return m ? ReadControl(m->outputMixer, m->waveOutVolumeControl) : -1.0f;
}
void mixer_set_wave_volume(StreamMixer *m, float volume) {
  if (m) WriteControl(m->outputMixer, m->waveOutVolumeControl, volume);
}
// Prefers the wave volume, index 1, and falls back to the master volume, index 0, when the wave
// line has no volume control.
int mixer_output_volume_index(StreamMixer *m) {
  return m && m->outputMixer && m->waveOutVolumeControl != MIXER_NO_CONTROL ? 1 : 0;
}
float mixer_get_output_volume(StreamMixer *m, int index) {
  return index == 1 ? mixer_get_wave_volume(m) : mixer_get_master_volume(m);
}
void mixer_set_output_volume(StreamMixer *m, int index, float volume) {
  if (index == 1) mixer_set_wave_volume(m, volume);
  else mixer_set_master_volume(m, volume);
}

int mixer_input_source_count(StreamMixer *m) { return m ? m->sourceCount : 0; }

// Gives 0 when there are no sources, the selector cannot be read or no flag is set. Only the case
// without a selector can give -1, when no source matches the input level control.
int mixer_current_input_source(StreamMixer *m) {
  if (!m || m->sourceCount <= 0) return 0;
  if (!m->hasMultiplexer) {
    // Without a multiplexer the current source is the one whose level is the input level.
    for (int i = 0; i < m->sourceCount; ++i)
      if (m->inputVolumeControl != MIXER_NO_CONTROL &&
          m->sources[i].volumeControl == m->inputVolumeControl)
        return i;
    return -1;
  }
  MIXERCONTROLDETAILS_BOOLEAN flags[MIXER_MAX_SOURCES];
  memset(flags, 0, sizeof flags);
  MIXERCONTROLDETAILS d =
      Details(m->multiplexerControl, m->sourceCount, sizeof flags[0], flags);
  if (g_calls->getControlDetails(Obj(m->inputMixer), &d, MIXER_OBJECTF_HMIXER |
                                                             MIXER_GETCONTROLDETAILSF_VALUE) !=
      MMSYSERR_NOERROR)
    return 0;
  // A selector of the mixer kind can have several sources on; the first one counts as current.
  for (int i = 0; i < m->sourceCount; ++i)
    if (flags[i].fValue) return i;
  return 0;
}

void mixer_set_current_input_source(StreamMixer *m, int index) {
  if (!m || index < 0 || index >= m->sourceCount) return;
  if (!m->hasMultiplexer) {
    // Nothing is sent to the device here: this only decides which source's volume counts as the
    // input level.
    m->inputVolumeControl = m->sources[index].volumeControl;
    return;
  }
  MIXERCONTROLDETAILS_BOOLEAN flags[MIXER_MAX_SOURCES];
  // The whole set of flags is written at once, so the zeros switch the other sources off.
  memset(flags, 0, sizeof flags);
  flags[index].fValue = 1;
  MIXERCONTROLDETAILS d =
      Details(m->multiplexerControl, m->sourceCount, sizeof flags[0], flags);
  g_calls->setControlDetails(Obj(m->inputMixer), &d,
                             MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE);
}

float mixer_get_input_volume(StreamMixer *m) {
  return m ? ReadControl(m->inputMixer, CurrentInputVolumeControl(m)) : -1.0f;
}
void mixer_set_input_volume(StreamMixer *m, float volume) {
  if (m) WriteControl(m->inputMixer, CurrentInputVolumeControl(m), volume);
}

// Compares at most n characters without regard to case, in the manner of strncmp. A shorter string
// differs at its terminator, so neither is read past its end.
int mixer_name_prefix_equal(const char *a, const char *b, int n) {
  for (int i = 0; i < n; ++i) {
    int ca = toupper(static_cast<unsigned char>(a[i]));
    int cb = toupper(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) break;
  }
  return 0;
}

// Takes the first source whose name begins with the given text: "microphone" fits "Microphone
// Array" but not "Mic". The source is read back afterwards, so 0 means that the choice took
// effect.
int mixer_select_input_source(StreamMixer *m, const char *name) {
  if (!m || !name) return 1;
  int n = static_cast<int>(strlen(name));
  for (int i = 0; i < m->sourceCount; ++i) {
    if (mixer_name_prefix_equal(m->sources[i].name, name, n) != 0) continue;
    mixer_set_current_input_source(m, i);
    return mixer_current_input_source(m) == i ? 0 : 1;
  }
  return 1;
}

// Returns 0 on success, 1 when there is no input mixer or no boost switch, and otherwise the error
// code of the mixer call that failed.
int mixer_set_mic_boost(StreamMixer *m, int on) {
  if (!m || !m->inputMixer) return 1;
  DWORD control;
  bool found;
  MMRESULT r = FindBoost(m, &control, &found);
  if (r != MMSYSERR_NOERROR) return static_cast<int>(r);
  if (!found) return 1;
  MIXERCONTROLDETAILS_BOOLEAN v = {0};
  MIXERCONTROLDETAILS d = Details(control, 0, sizeof v, &v);
  // As with volumes, a switch that cannot be read is not written.
  r = g_calls->getControlDetails(Obj(m->inputMixer), &d,
                                 MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE);
  if (r != MMSYSERR_NOERROR) return static_cast<int>(r);
  v.fValue = on ? 1 : 0;
  return static_cast<int>(g_calls->setControlDetails(
      Obj(m->inputMixer), &d, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE));
}

// Gives 1 or 0 for the switch and -1 when its state cannot be found out, whatever the reason.
int mixer_get_mic_boost(StreamMixer *m) {
  if (!m || !m->inputMixer) return -1;
  DWORD control;
  bool found;
  if (FindBoost(m, &control, &found) != MMSYSERR_NOERROR || !found) return -1;
  MIXERCONTROLDETAILS_BOOLEAN v = {0};
  MIXERCONTROLDETAILS d = Details(control, 0, sizeof v, &v);
  if (g_calls->getControlDetails(Obj(m->inputMixer), &d, MIXER_OBJECTF_HMIXER |
                                                             MIXER_GETCONTROLDETAILSF_VALUE) !=
      MMSYSERR_NOERROR)
    return -1;
  return v.fValue ? 1 : 0;
}

int mixer_count(void) { return 1; }
const char *mixer_name(int) { return "Mixer"; }
// The two are the indices that mixer_get_output_volume and mixer_set_output_volume take: 1 for the
// wave volume, 0 for the master volume.
int mixer_output_volume_count(void) { return 2; }
const char *mixer_output_volume_name(int index) { return index == 1 ? "Wave Out" : "Master Volume"; }
// The name points into the mixer record and is valid until mixer_close. A bad index or a null
// mixer gives an empty string, not null.
const char *mixer_input_source_name(StreamMixer *m, int index) {
  return m && index >= 0 && index < m->sourceCount ? m->sources[index].name : "";
}
