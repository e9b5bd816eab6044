// Fuzzes every decoder with arbitrary payloads, the way the engine feeds them.
//
// Input: a selector byte (which decoder), a room byte, then packets, each a length byte
// followed by that many payload bytes (a length of 0 is a lost packet). The decoders and
// codecLib handles are made fresh for each input, so every run is reproducible.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio_codec.h"
#include "codec_lib.h"

namespace {

enum Target { kSpeex, kG729a, kCodecLib, kGsm, kUlaw, kAlaw, kTargets };

struct Packet {
    const uint8_t* data;
    int32_t size;
};

std::vector<Packet> SplitPackets(const uint8_t* data, size_t size)
{
    std::vector<Packet> packets;
    size_t at = 0;
    while (at < size) {
        size_t length = data[at++];
        if (length > size - at)
            length = size - at;
        packets.push_back({data + at, static_cast<int32_t>(length)});
        at += length;
    }
    return packets;
}

void Check(bool condition)
{
    if (!condition)
        abort();
}

AudioCodec* Create(int target)
{
    SpeexSettings settings = {1, -1.0f, -1, 0, 0, 3};
    switch (target) {
    case kSpeex: return codec_speex_create(&settings);
    case kG729a: return codec_g729a_create();
    case kGsm: return codec_gsm_create();
    case kUlaw: return codec_ulaw_create();
    default: return codec_alaw_create();
    }
}

// As the engine does: steps until the payload is used up or a step uses nothing.
void DecodeWithCodec(AudioCodec* codec, const Packet& packet, int32_t roomSize)
{
    // Exactly sized copies, so that any read or write past an end is seen.
    std::vector<uint8_t> payload(packet.data, packet.data + packet.size);
    std::vector<int16_t> out(static_cast<size_t>(roomSize));
    int32_t used = 0;
    int32_t produced = 0;
    do {
        int32_t left = packet.size - used;
        int32_t room = roomSize - produced;
        const int32_t leftBefore = left;
        const int32_t roomBefore = room;
        int result = codec->decode(codec, &left, payload.data() + used, &room, out.data() + produced);
        Check(result == 0 || result == -1);
        Check(left >= 0 && left <= leftBefore);
        Check(room >= 0 && room <= roomBefore);
        if (result != 0 || left == leftBefore)
            break;
        used += leftBefore - left;
        produced += roomBefore - room;
    } while (used < packet.size);
}

void DecodeWithCodecLib(const std::vector<Packet>& packets, int32_t roomSize)
{
    CodecHandle* handle = nullptr;
    if (codecLibOpen(&handle, CODECLIB_G729, CODEC_DECODE, 0) != 0) {
        codecLibClose(handle, 0);
        return;
    }
    CodecParamBlock params = {};
    for (const Packet& packet : packets) {
        std::vector<uint8_t> payload(packet.data, packet.data + packet.size);
        std::vector<int16_t> out(static_cast<size_t>(roomSize));
        int32_t count = packet.size;
        int32_t room = roomSize;
        int32_t carriedBefore = handle->carriedBytes;
        int32_t result = codecLibDecode(handle, payload.data(), &count, out.data(), &room, &params, 0);
        if (result == CODECLIB_ERR_ARGUMENT) {
            Check(out.empty() || (packet.size > 0 && payload.empty()));  // no buffer at all
            continue;
        }
        Check(count == packet.size);
        Check(handle->carriedBytes >= 0 && handle->carriedBytes <= CODECLIB_CARRY_BYTES);
        if (result == CODECLIB_ERR_DECODE_ROOM || result == CODECLIB_ERR_CARRY_FULL)
            Check(handle->carriedBytes == carriedBefore);
        else
            Check(room >= 0 && room <= roomSize);
    }
    codecLibClose(handle, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int target = data[0] % kTargets;
    // From no room at all to more than a whole 1024-sample engine buffer.
    const int32_t roomSize = data[1] * 5;
    std::vector<Packet> packets = SplitPackets(data + 2, size - 2);
    if (target == kCodecLib) {
        DecodeWithCodecLib(packets, roomSize);
        return 0;
    }
    AudioCodec* codec = Create(target);
    if (!codec)
        return 0;
    for (const Packet& packet : packets)
        DecodeWithCodec(codec, packet, roomSize);
    codec->destroy(codec);
    return 0;
}
