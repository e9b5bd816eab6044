/*
 * Wraps the WinMM mixer queries, filling in their size-prefixed structures and turning result
 * codes into bool. A caller with an open mixer passes the line id from DestinationLine to
 * VolumeControlOf, and the control id from there to ControlValue.
 */
#include "MixerApi.h"

const MixerApi& SystemMixerApi() {
  // The order must follow the fields of MixerApi. The get and set entries for control details have
  // the same type, so swapping them would still compile.
  static const MixerApi api = {
      mixerGetNumDevs,       mixerOpen,               mixerGetDevCapsA,       mixerGetLineInfoA,
      mixerGetLineControlsA, mixerGetControlDetailsA, mixerSetControlDetails, mixerClose,
  };
  return api;
}

bool DestinationLine(const MixerApi& api, HMIXEROBJ mixer, DWORD componentType, MIXERLINEA& line) {
  // Cleared first, so a failed query does not leave the caller's earlier line in place.
  line = MIXERLINEA{};
  line.cbStruct = sizeof line;
  line.dwComponentType = componentType;
  return api.getLineInfo(mixer, &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE) ==
         MMSYSERR_NOERROR;
}

bool VolumeControlOf(const MixerApi& api, HMIXEROBJ mixer, DWORD lineId, MIXERCONTROLA& control) {
  control = MIXERCONTROLA{};
  control.cbStruct = sizeof control;
  MIXERLINECONTROLSA controls = {};
  controls.cbStruct = sizeof controls;
  controls.dwLineID = lineId;
  controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
  controls.cControls = 1;
  controls.cbmxctrl = sizeof control;
  controls.pamxctrl = &control;
  return api.getLineControls(mixer, &controls,
                             MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) ==
         MMSYSERR_NOERROR;
}

bool ControlValue(const MixerApi& api, HMIXEROBJ mixer, DWORD controlId, DWORD& value, bool set) {
  MIXERCONTROLDETAILS_UNSIGNED detail = {set ? value : 0};
  MIXERCONTROLDETAILS details = {};
  details.cbStruct = sizeof details;
  details.dwControlID = controlId;
  // One channel makes the mixer treat the control as uniform: a write gives all channels of the
  // line the same value.
  details.cChannels = 1;
  details.cMultipleItems = 0;
  details.cbDetails = sizeof detail;
  details.paDetails = &detail;
  const MMRESULT rc =
      set ? api.setControlDetails(mixer, &details,
                                  MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE)
          : api.getControlDetails(mixer, &details,
                                  MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE);
  if (rc != MMSYSERR_NOERROR)
    return false;
  if (!set)
    value = detail.dwValue;
  return true;
}
