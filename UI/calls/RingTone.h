#pragma once
#include <windows.h>

// The ring tone of an incoming call: the ring resource written to a file and played by the
// media control interface, repeated until stopped. The main window owns one.
class RingTone {
public:
  RingTone() = default;
  RingTone(const RingTone&) = delete;
  RingTone& operator=(const RingTone&) = delete;

  // window: the one the media device reports to.
  void Start(HWND window);
  // Stops the tone and deletes its file; nothing when none plays.
  void Stop();
  // Started and not stopped since, whether or not a tone could be played.
  bool Ringing() const { return m_bRinging; }

private:
  bool m_bRinging = false;
  char m_szFile[MAX_PATH] = {};  // the ring-tone file while the phone rings
};
