/*
 * Builds each settings object around the globals it works on, so callers need not name them.
 */
#include "AppSettings.h"

#include "AppState.h"

// Strictly greater, because a text of kUserTextChars characters needs one more byte for its zero.
static_assert(kAccountChars > kUserTextChars && kPinChars > kUserTextChars &&
                  kAddressChars > kUserTextChars,
              "the settings read into these fields");

UserDetailsSettings AppUserDetails() {
  return UserDetailsSettings({g_szAccount, g_szServer, g_szPin, &g_bAutoSignin, &g_bRememberPin});
}

AudioDetailsSettings AppAudioDetails() {
  return AudioDetailsSettings(g_nConnection);
}

VolumeDetailsSettings AppVolumeDetails() {
  return VolumeDetailsSettings({&g_nMicLevel, &g_nSpeakerVolume, &g_bMicMuted, &g_bSpeakerMuted});
}
