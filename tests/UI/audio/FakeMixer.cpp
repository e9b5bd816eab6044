/*
 * Implements the mixer functions of a MixerApi table over the plain vector devices, so a test can
 * script the hardware and read back what was written. Open appends to handles, and the line and
 * control calls then resolve the handle with DeviceOf and work on a line of that device. Refused
 * calls return through Fail, which counts them. All this state is global, so Reset has to run
 * between tests.
 */
#include "FakeMixer.h"

#include <cstring>

namespace fake_mixer {
std::vector<FakeMixerDevice> devices;
int openHandles;
int failedCalls;

namespace {
// Remembers the device index and its generation at the time of opening. Entries stay in the list
// after closing, so a handle number is not reused until Reset.
struct Handle {
  UINT device;
  int generation;
  bool open;
};
std::vector<Handle> handles;

MMRESULT Fail(MMRESULT rc) {
  ++failedCalls;
  return rc;
}

// A handle is its index in handles plus one, which keeps 0 invalid like a null handle. A handle
// opened at generation 0 resolves to nothing once the device is at generation 1, or once the
// device is gone from the list.
FakeMixerDevice* DeviceOf(HMIXEROBJ obj) {
  size_t i = reinterpret_cast<uintptr_t>(obj);
  if (i == 0 || i > handles.size())
    return nullptr;
  const Handle& h = handles[i - 1];
  if (!h.open || h.device >= devices.size() || devices[h.device].generation != h.generation)
    return nullptr;
  return &devices[h.device];
}

// A source of -1 means the destination itself and gives a low byte of 0. Destination 1 has id 256
// and its source 1 has id 258. The ids stay unique as long as a destination has at most 255
// sources.
DWORD LineId(DWORD destination, int source) {
  return destination * 256 + static_cast<DWORD>(source + 1);
}

// Reverses LineId: 258 gives destination 1 and a remainder of 2, which is sources[1]. The zero
// case must be handled before the subtraction, because the values are unsigned.
FakeMixerLine* LineById(FakeMixerDevice& d, DWORD id) {
  DWORD dest = id / 256;
  DWORD source = id % 256;
  if (dest >= d.destinations.size())
    return nullptr;
  FakeMixerLine& line = d.destinations[dest];
  if (source == 0)
    return &line;
  return source - 1 < line.sources.size() ? &line.sources[source - 1] : nullptr;
}

void Describe(const FakeMixerLine& line, DWORD dest, int source, MIXERLINEA* out) {
  out->dwDestination = dest;
  out->dwSource = source < 0 ? 0 : static_cast<DWORD>(source);
  out->dwLineID = LineId(dest, source);
  out->dwComponentType = line.componentType;
  // For a destination this tells the caller how many source indexes it can ask GetLineInfo for.
  out->cConnections = source < 0 ? static_cast<DWORD>(line.sources.size()) : 0;
  out->cChannels = 1;
  std::strncpy(out->szName, line.name.c_str(), sizeof out->szName - 1);
}

UINT WINAPI GetNumDevs() {
  return static_cast<UINT>(devices.size());
}

MMRESULT WINAPI Open(LPHMIXER out, UINT id, DWORD_PTR, DWORD_PTR, DWORD) {
  if (id >= devices.size())
    return Fail(MMSYSERR_BADDEVICEID);
  handles.push_back({id, devices[id].generation, true});
  ++openHandles;
  *out = reinterpret_cast<HMIXER>(static_cast<uintptr_t>(handles.size()));
  return MMSYSERR_NOERROR;
}

// Takes a device index, not a handle from Open, so it works without opening anything.
MMRESULT WINAPI GetDevCaps(UINT_PTR id, LPMIXERCAPSA caps, UINT) {
  if (id >= devices.size())
    return Fail(MMSYSERR_BADDEVICEID);
  *caps = MIXERCAPSA{};
  std::strcpy(caps->szPname, "Fake Mixer");
  caps->cDestinations = static_cast<DWORD>(devices[id].destinations.size());
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI GetLineInfo(HMIXEROBJ obj, LPMIXERLINEA line, DWORD flags) {
  FakeMixerDevice* d = DeviceOf(obj);
  if (!d)
    return Fail(MMSYSERR_INVALHANDLE);
  // The component type search looks at destinations only and takes the first match. Sources are
  // reached by index, and a lookup that finds nothing ends in MIXERR_INVALLINE below.
  switch (flags & MIXER_GETLINEINFOF_QUERYMASK) {
    case MIXER_GETLINEINFOF_COMPONENTTYPE:
      for (DWORD i = 0; i < d->destinations.size(); ++i)
        if (d->destinations[i].componentType == line->dwComponentType) {
          Describe(d->destinations[i], i, -1, line);
          return MMSYSERR_NOERROR;
        }
      break;
    case MIXER_GETLINEINFOF_SOURCE:
      if (line->dwDestination < d->destinations.size() &&
          line->dwSource < d->destinations[line->dwDestination].sources.size()) {
        DWORD dest = line->dwDestination;
        int source = static_cast<int>(line->dwSource);
        Describe(d->destinations[dest].sources[source], dest, source, line);
        return MMSYSERR_NOERROR;
      }
      break;
  }
  return Fail(MIXERR_INVALLINE);
}

MMRESULT WINAPI GetLineControls(HMIXEROBJ obj, LPMIXERLINECONTROLSA controls, DWORD flags) {
  FakeMixerDevice* d = DeviceOf(obj);
  if (!d)
    return Fail(MMSYSERR_INVALHANDLE);
  FakeMixerLine* line = LineById(*d, controls->dwLineID);
  // Only the volume control can be asked for, and only by type. A line with hasVolume off answers
  // as if it had no such control.
  if ((flags & MIXER_GETLINECONTROLSF_QUERYMASK) != MIXER_GETLINECONTROLSF_ONEBYTYPE || !line ||
      !line->hasVolume || controls->dwControlType != MIXERCONTROL_CONTROLTYPE_VOLUME)
    return Fail(MIXERR_INVALCONTROL);
  MIXERCONTROLA* c = controls->pamxctrl;
  *c = MIXERCONTROLA{};
  c->cbStruct = sizeof *c;
  // Details passes this id to LineById, so it has to be the line id.
  c->dwControlID = controls->dwLineID;  // one control per line
  c->dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
  // Cut to leave room for the terminator in szName.
  std::strcpy(c->szName, (line->name + " Volume").substr(0, MIXER_LONG_NAME_CHARS - 1).c_str());
  c->Bounds.dwMinimum = line->minimum;
  c->Bounds.dwMaximum = line->maximum;
  return MMSYSERR_NOERROR;
}

// Serves both GetDetails and SetDetails, with a single value for all channels. A written value is
// stored without checking it against minimum and maximum, so a test sees exactly what the caller
// sent.
MMRESULT Details(HMIXEROBJ obj, LPMIXERCONTROLDETAILS details, bool set) {
  FakeMixerDevice* d = DeviceOf(obj);
  if (!d)
    return Fail(MMSYSERR_INVALHANDLE);
  FakeMixerLine* line = LineById(*d, details->dwControlID);
  if (!line || !line->hasVolume || details->cChannels != 1 ||
      details->cbDetails != sizeof(MIXERCONTROLDETAILS_UNSIGNED))
    return Fail(MIXERR_INVALCONTROL);
  auto* value = static_cast<MIXERCONTROLDETAILS_UNSIGNED*>(details->paDetails);
  if (set)
    line->value = value->dwValue;
  else
    value->dwValue = line->value;
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI GetDetails(HMIXEROBJ obj, LPMIXERCONTROLDETAILS details, DWORD) {
  return Details(obj, details, false);
}

MMRESULT WINAPI SetDetails(HMIXEROBJ obj, LPMIXERCONTROLDETAILS details, DWORD) {
  return Details(obj, details, true);
}

// Does not go through DeviceOf, so a handle whose device was replaced can still be closed and
// openHandles comes back to 0. Closing twice is a counted failure.
MMRESULT WINAPI Close(HMIXER h) {
  size_t i = reinterpret_cast<uintptr_t>(h);
  if (i == 0 || i > handles.size() || !handles[i - 1].open)
    return Fail(MMSYSERR_INVALHANDLE);
  handles[i - 1].open = false;
  --openHandles;
  return MMSYSERR_NOERROR;
}
}  // namespace

// Handle numbers start again at 1 after this, so no object from before may keep using its old
// handle.
void Reset() {
  devices.clear();
  handles.clear();
  openHandles = 0;
  failedCalls = 0;
}

// The positions matter: Speakers reads destinations[0], and Microphone reads
// destinations[1].sources[1].
FakeMixerDevice TypicalDevice(DWORD speakers, DWORD microphone) {
  FakeMixerDevice d;
  auto line = [](DWORD type, const char* name, DWORD value) {
    FakeMixerLine l;
    l.componentType = type;
    l.name = name;
    l.value = value;
    return l;
  };
  FakeMixerLine out = line(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, "Speakers", speakers);
  FakeMixerLine in = line(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, "Recording Control", 0);
  in.hasVolume = false;  // the older layout: each source has its own volume
  FakeMixerLine cd = line(MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, "CD", 0);
  FakeMixerLine mic = line(MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Microphone", microphone);
  in.sources = {cd, mic};
  d.destinations = {out, in};
  return d;
}

// Points into devices, so it dangles once the vector is refilled. The index is not checked, and
// the device must have a destination.
FakeMixerLine* Speakers(int device) {
  return &devices[static_cast<size_t>(device)].destinations[0];
}

FakeMixerLine* Microphone(int device) {
  return &devices[static_cast<size_t>(device)].destinations[1].sources[1];
}

// The entries are matched by position and must follow the field order of MixerApi. The table is
// static, so the reference stays valid after the call.
const MixerApi& Api() {
  static const MixerApi api = {GetNumDevs,      Open,       GetDevCaps, GetLineInfo,
                               GetLineControls, GetDetails, SetDetails, Close};
  return api;
}
}  // namespace fake_mixer
