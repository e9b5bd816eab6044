#pragma once
#include <cstdint>

// The voice-engine component the dialer drives on channel 0: send codec, start and stop
// of sending and playout, automatic gain control, microphone and speaker levels. It
// carries no call audio; the call engine does that.

// One entry of the codec list. The dialer reads the first four fields and passes the
// record back unchanged apart from the packet size.
struct VoiceCodecRecord {
  int32_t payloadType;
  char name[32];
  int32_t frequency;   // samples a second
  int32_t packetSize;  // samples
  int32_t channels;
  int32_t rate;        // bits a second
};

// Operations in the order of the component's method table; "ch" is always 0.
class VoiceEngine {
public:
  virtual ~VoiceEngine() = default;
  virtual int VE_Init() = 0;                              // -1 on failure
  virtual void VE_SetNetworkStatus(int status) = 0;       // 0 for PCMU, 3 for G.729
  virtual int VE_CreateChannel() = 0;                     // channel number, -1 on failure
  virtual int VE_GetCodec(int16_t index, VoiceCodecRecord& codec) = 0;  // -1: no such entry
  virtual int VE_GetNofCodecs() = 0;
  virtual int VE_SetSendCodec(int ch, const VoiceCodecRecord& codec) = 0;  // -1 on failure
  virtual void VE_StartPlayout(int ch) = 0;
  virtual void VE_StartSend(int ch) = 0;
  virtual void VE_StopPlayout(int ch) = 0;
  virtual void VE_StopSend(int ch) = 0;
  virtual void VE_SetSpeakerVolume(unsigned level) = 0;   // 0-255
  virtual unsigned VE_GetSpeakerVolume() = 0;
  virtual void VE_SetMicVolume(unsigned level) = 0;       // 0-255, 0 mutes
  virtual unsigned VE_GetMicVolume() = 0;
  virtual void VE_SetAGCStatus(int enable) = 0;
};

// The one engine of the process, or none.
VoiceEngine* CreateVoiceEngine();
