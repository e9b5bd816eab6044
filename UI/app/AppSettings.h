#pragma once
// The registry settings bound to the application state they load and save.

#include "Settings.h"

UserDetailsSettings AppUserDetails();
AudioDetailsSettings AppAudioDetails();
VolumeDetailsSettings AppVolumeDetails();
