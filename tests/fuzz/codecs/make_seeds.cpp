// Writes the decoder fuzz target's seed corpus: real frames of each codec, one file per
// decoder, in the fuzz input's layout (selector, room, then length-prefixed packets).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "audio_codec.h"

namespace {

// Builds a short test signal, runs it through each encoder and writes the results as seed files
// into the folder named on the command line. Speechy makes the samples, Encode turns a stretch of
// them into bytes, and Write puts those bytes behind the selector and room bytes. One codec handle
// encodes successive stretches in signal order and is destroyed only after its last Encode. The
// selector numbers have to follow the order of the Target enum in decode_fuzz.cpp.
const double kPi = 3.14159265358979323846;

std::vector<int16_t> Speechy(size_t samples)
{
    std::vector<int16_t> out(samples);
    for (size_t i = 0; i < samples; i++) {
        double t = i / 8000.0;
        // The amplitudes add up to 10500 at most, so the sum fits in 16 bits.
        out[i] = static_cast<int16_t>(6000 * std::sin(2 * kPi * 220 * t) + 3000 * std::sin(2 * kPi * 1170 * t) +
                                      1500 * std::sin(2 * kPi * 2630 * t));
    }
    return out;
}

std::vector<uint8_t> Encode(AudioCodec* codec, const int16_t* samples, int32_t count)
{
    std::vector<uint8_t> out(1024);
    int32_t left = count, room = 1024;
    // The encoder lowers left and room itself, so both offsets follow from them: with 160 of 320
    // samples left, reading resumes at sample 160. An error or a step that takes nothing ends the
    // loop, and the bytes so far are returned.
    while (left > 0) {
        int32_t before = left;
        if (codec->encode(codec, &left, samples + (count - left), &room, out.data() + (1024 - room)) != 0 ||
            left == before)
            break;
    }
    out.resize(1024 - room);
    return out;
}

void Write(const std::string& path, uint8_t selector, uint8_t room, const std::vector<std::vector<uint8_t>>& packets)
{
    std::vector<uint8_t> bytes = {selector, room};
    for (const std::vector<uint8_t>& p : packets) {
        // The length is a single byte, so a packet may hold at most 255 bytes; an empty one
        // becomes a lone 0.
        bytes.push_back(static_cast<uint8_t>(p.size()));
        bytes.insert(bytes.end(), p.begin(), p.end());
    }
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    std::vector<int16_t> signal = Speechy(160 * 4);
    const uint8_t kRoom = 205;  // 1025 samples

    SpeexSettings settings = {1, -1.0f, -1, 0, 0, 3};
    AudioCodec* speex = codec_speex_create(&settings);
    std::vector<uint8_t> twoFrames = Encode(speex, signal.data(), 320);
    Write(dir + "/speex_two_frames", 0, kRoom, {twoFrames, {}, Encode(speex, signal.data() + 320, 160)});
    speex->destroy(speex);

    AudioCodec* g729 = codec_g729a_create();
    // Both packets go into two files. The second cuts a after byte 7, so a must be at least that
    // long.
    std::vector<uint8_t> a = Encode(g729, signal.data(), 160);
    std::vector<uint8_t> b = Encode(g729, signal.data() + 160, 160);
    g729->destroy(g729);
    Write(dir + "/g729a_frames", 1, kRoom, {a, b, {}});
    // codecLib: a packet split mid-frame, so the carry joins it up.
    Write(dir + "/codeclib_split", 2, 32, {std::vector<uint8_t>(a.begin(), a.begin() + 7),
                                           std::vector<uint8_t>(a.begin() + 7, a.end()), b});

    AudioCodec* gsm = codec_gsm_create();
    std::vector<uint8_t> g1 = Encode(gsm, signal.data(), 160);
    std::vector<uint8_t> g2 = Encode(gsm, signal.data() + 160, 160);
    gsm->destroy(gsm);
    std::vector<uint8_t> both(g1);
    both.insert(both.end(), g2.begin(), g2.end());
    Write(dir + "/gsm_frames", 3, kRoom, {both, {}});

    AudioCodec* ulaw = codec_ulaw_create();
    Write(dir + "/ulaw_frame", 4, kRoom, {Encode(ulaw, signal.data(), 160), {}});
    ulaw->destroy(ulaw);
    AudioCodec* alaw = codec_alaw_create();
    Write(dir + "/alaw_frame", 5, kRoom, {Encode(alaw, signal.data(), 160), {}});
    alaw->destroy(alaw);
    return 0;
}
