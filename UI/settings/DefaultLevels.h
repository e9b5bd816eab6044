#pragma once

// The levels the dialer starts from when none is saved, and goes back to when unmuted: the
// microphone's of 0-255 and the speaker's volume of 0-65535.
constexpr int kDefaultMicLevel = 169;
constexpr int kDefaultSpeakerVolume = 43253;
