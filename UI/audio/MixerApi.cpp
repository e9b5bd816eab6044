#include "MixerApi.h"

const MixerApi& SystemMixerApi() {
  static const MixerApi api = {
      mixerGetNumDevs,       mixerOpen,               mixerGetDevCapsA,       mixerGetLineInfoA,
      mixerGetLineControlsA, mixerGetControlDetailsA, mixerSetControlDetails, mixerClose,
  };
  return api;
}
