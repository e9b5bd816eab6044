#pragma once
#include <mutex>

#include "VoiceEngine.h"

// Where the engine's levels act on the system. Levels are 0-255 on both sides; a control
// the system lacks answers false and the engine keeps its own value.
class VoiceLevelControl {
public:
  virtual ~VoiceLevelControl() = default;
  virtual bool GetSpeakerLevel(unsigned& level) = 0;
  virtual bool SetSpeakerLevel(unsigned level) = 0;
  virtual bool GetMicLevel(unsigned& level) = 0;
  virtual bool SetMicLevel(unsigned level) = 0;
};

// The engine itself, free of any platform: one channel, a fixed codec list ("PCMU",
// "PCMA", "G729"), and levels passed to a VoiceLevelControl when there is one.
// Stop calls may come from the call engine's thread, so the state has a lock.
class VoiceEngineCore : public VoiceEngine {
public:
  static constexpr unsigned kMaxLevel = 255;

  // levels may be null (no system controls); it is not owned and must outlive the engine.
  explicit VoiceEngineCore(VoiceLevelControl* levels);

  int VE_Init() override;
  void VE_SetNetworkStatus(int status) override;
  int VE_CreateChannel() override;
  int VE_GetCodec(int16_t index, VoiceCodecRecord& codec) override;
  int VE_GetNofCodecs() override;
  int VE_SetSendCodec(int ch, const VoiceCodecRecord& codec) override;
  void VE_StartPlayout(int ch) override;
  void VE_StartSend(int ch) override;
  void VE_StopPlayout(int ch) override;
  void VE_StopSend(int ch) override;
  void VE_SetSpeakerVolume(unsigned level) override;
  unsigned VE_GetSpeakerVolume() override;
  void VE_SetMicVolume(unsigned level) override;
  unsigned VE_GetMicVolume() override;
  void VE_SetAGCStatus(int enable) override;

  // State the callers cannot otherwise see, for diagnostics and tests.
  bool IsSending() const;
  bool IsPlaying() const;
  bool AgcEnabled() const;
  int NetworkStatus() const;
  bool SendCodec(VoiceCodecRecord& codec) const;

private:
  bool ValidChannel(int ch) const { return m_channelCreated && ch == 0; }

  VoiceLevelControl* m_levels;
  mutable std::mutex m_lock;
  bool m_initialised = false;
  bool m_channelCreated = false;
  bool m_sending = false;
  bool m_playing = false;
  bool m_agc = true;
  int m_networkStatus = 0;
  bool m_haveSendCodec = false;
  VoiceCodecRecord m_sendCodec = {};
  unsigned m_speakerLevel;
  unsigned m_micLevel;
};
