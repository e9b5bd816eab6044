#include "VoiceEngineCore.h"

#include <cstring>
#include <iterator>

#include "DefaultLevels.h"

namespace {
const VoiceCodecRecord kCodecs[] = {
    {0, "PCMU", 8000, 160, 1, 64000},
    {8, "PCMA", 8000, 160, 1, 64000},
    {18, "G729", 8000, 160, 1, 8000},
};
constexpr int kCodecCount = static_cast<int>(std::size(kCodecs));

// Packets are whole 10-ms frames, at most 60 ms.
constexpr int kFrameSamples = 80;
constexpr int kMaxPacketSamples = 480;

// Where the system has no control: the levels the dialer itself starts from, the speaker's
// volume brought to 0-255.
constexpr unsigned kInitialMicLevel = kDefaultMicLevel;
constexpr unsigned kInitialSpeakerLevel =
    kDefaultSpeakerVolume * VoiceEngineCore::kMaxLevel / 65535;

unsigned Clamp(unsigned level) {
  return level > VoiceEngineCore::kMaxLevel ? VoiceEngineCore::kMaxLevel : level;
}

const VoiceCodecRecord* FindCodec(const VoiceCodecRecord& wanted) {
  for (const VoiceCodecRecord& c : kCodecs)
    if (std::strncmp(c.name, wanted.name, sizeof c.name) == 0)
      return &c;
  return nullptr;
}
}  // namespace

VoiceEngineCore::VoiceEngineCore(VoiceLevelControl* levels)
    : m_levels(levels), m_speakerLevel(kInitialSpeakerLevel), m_micLevel(kInitialMicLevel) {}

int VoiceEngineCore::VE_Init() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_initialised = true;
  return 0;
}

void VoiceEngineCore::VE_SetNetworkStatus(int status) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_networkStatus = status;
}

int VoiceEngineCore::VE_CreateChannel() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (!m_initialised || m_channelCreated)
    return -1;  // one channel only
  m_channelCreated = true;
  return 0;
}

int VoiceEngineCore::VE_GetCodec(int16_t index, VoiceCodecRecord& codec) {
  if (index < 0 || index >= kCodecCount)
    return -1;
  codec = kCodecs[index];
  return 0;
}

int VoiceEngineCore::VE_GetNofCodecs() {
  return kCodecCount;
}

int VoiceEngineCore::VE_SetSendCodec(int ch, const VoiceCodecRecord& codec) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (!ValidChannel(ch))
    return -1;
  const VoiceCodecRecord* known = FindCodec(codec);
  if (!known || codec.payloadType != known->payloadType || codec.frequency != known->frequency ||
      codec.packetSize <= 0 || codec.packetSize > kMaxPacketSamples ||
      codec.packetSize % kFrameSamples != 0)
    return -1;
  m_sendCodec = codec;
  m_sendCodec.name[sizeof m_sendCodec.name - 1] = '\0';
  m_haveSendCodec = true;
  return 0;
}

void VoiceEngineCore::VE_StartPlayout(int ch) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (ValidChannel(ch))
    m_playing = true;
}

void VoiceEngineCore::VE_StartSend(int ch) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (ValidChannel(ch) && m_haveSendCodec)
    m_sending = true;
}

void VoiceEngineCore::VE_StopPlayout(int ch) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (ValidChannel(ch))
    m_playing = false;
}

void VoiceEngineCore::VE_StopSend(int ch) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (ValidChannel(ch))
    m_sending = false;
}

// A level already in force is not written again, so that restoring a level read earlier
// leaves the system's finer-grained value exactly as it was. The system's controls are asked
// outside the lock: while they work the system may deliver messages sent to the caller's
// windows (Wine does), and a handler that asks for a level again must not wait on a lock its
// own thread holds.
void VoiceEngineCore::VE_SetSpeakerVolume(unsigned level) {
  level = Clamp(level);
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_speakerLevel = level;
  }
  unsigned current = 0;
  if (m_levels && !(m_levels->GetSpeakerLevel(current) && current == level))
    m_levels->SetSpeakerLevel(level);
}

unsigned VoiceEngineCore::VE_GetSpeakerVolume() {
  unsigned level = 0;
  const bool read = m_levels && m_levels->GetSpeakerLevel(level);
  std::lock_guard<std::mutex> guard(m_lock);
  if (read)
    m_speakerLevel = Clamp(level);
  return m_speakerLevel;
}

void VoiceEngineCore::VE_SetMicVolume(unsigned level) {
  level = Clamp(level);
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_micLevel = level;
  }
  unsigned current = 0;
  if (m_levels && !(m_levels->GetMicLevel(current) && current == level))
    m_levels->SetMicLevel(level);
}

unsigned VoiceEngineCore::VE_GetMicVolume() {
  unsigned level = 0;
  const bool read = m_levels && m_levels->GetMicLevel(level);
  std::lock_guard<std::mutex> guard(m_lock);
  if (read)
    m_micLevel = Clamp(level);
  return m_micLevel;
}

void VoiceEngineCore::VE_SetAGCStatus(int enable) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_agc = enable != 0;
}

bool VoiceEngineCore::IsSending() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_sending;
}

bool VoiceEngineCore::IsPlaying() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_playing;
}

bool VoiceEngineCore::AgcEnabled() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_agc;
}

int VoiceEngineCore::NetworkStatus() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_networkStatus;
}

bool VoiceEngineCore::SendCodec(VoiceCodecRecord& codec) const {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_haveSendCodec)
    codec = m_sendCodec;
  return m_haveSendCodec;
}
