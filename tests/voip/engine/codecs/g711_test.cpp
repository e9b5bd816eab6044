/*
 * Runs the mu-law and A-law codecs over the whole 16-bit sample range and the 256 codes, and
 * compares the results with reference values worked out here from integer formulas. EncodeAll and
 * DecodeAll wrap the codec's counted interface, in which a call lowers the input and room counts
 * by what it used, so the other tests can work on plain vectors. A round trip is judged against
 * the step size of the code that was sent, while the pinned cases fix exact bytes. The last test
 * calls the codec directly to see the counts with unequal sides.
 */
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "codec_test_util.h"

using namespace codec_test;

namespace {

// Expects one call to take the whole vector, one code per sample, so both counts must come back as
// 0. The checks are EXPECT because GoogleTest's ASSERT macros need a function that returns void.
std::vector<uint8_t> EncodeAll(AudioCodec* codec, const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> out(samples.size());
    int32_t left = static_cast<int32_t>(samples.size());
    int32_t room = left;
    EXPECT_EQ(0, codec->encode(codec, &left, samples.data(), &room, out.data()));
    EXPECT_EQ(0, left);
    EXPECT_EQ(0, room);
    return out;
}

std::vector<int16_t> DecodeAll(AudioCodec* codec, const std::vector<uint8_t>& codes)
{
    std::vector<int16_t> out(codes.size());
    int32_t left = static_cast<int32_t>(codes.size());
    int32_t room = left;
    EXPECT_EQ(0, codec->decode(codec, &left, codes.data(), &room, out.data()));
    EXPECT_EQ(0, left);
    EXPECT_EQ(0, room);
    return out;
}

std::vector<int16_t> EverySample()
{
    std::vector<int16_t> all;
    // The counter is wider than the sample: an int16_t could not get past 32767 and the loop would
    // not end. Sample s lands at index s + 32768.
    for (int32_t s = -32768; s <= 32767; s++)
        all.push_back(static_cast<int16_t>(s));
    return all;
}

std::vector<uint8_t> EveryCode()
{
    std::vector<uint8_t> all;
    for (int32_t c = 0; c < 256; c++)
        all.push_back(static_cast<uint8_t>(c));
    return all;
}

// ITU-T G.711 mu-law decoder output, from the 14-bit definition ((2m + 33) << e) - 33.
int32_t UlawItu(uint8_t code)
{
    int32_t u = ~code & 0xFF;
    int32_t e = (u >> 4) & 7;
    int32_t m = u & 15;
    // Times 4 takes the 14-bit value to 16 bits. Code 0x80 inverts to 0x7F, so e = 7 and m = 15:
    // (63 << 7) - 33 = 8031, and 8031 * 4 = 32124.
    int32_t magnitude = (((2 * m + 33) << e) - 33) * 4;
    return (u & 0x80) ? -magnitude : magnitude;
}

int32_t UlawStep(uint8_t code)
{
    // Neighbouring values of m lie (2 << e) * 4 apart, which is 8 << e: 8 in the lowest segment,
    // 1024 in the highest.
    return 8 << (((~code) >> 4) & 7);
}

// ITU-T G.711 A-law in the 13-bit domain (x8 for 16 bits): segment 0 runs 0-31 in steps
// of 2; segment s runs from 16 << s in steps of 1 << s.
struct AlawStep {
    int32_t lower;  // the decision level the step starts at
    int32_t size;
    bool positive;
};

AlawStep AlawItu(uint8_t code)
{
    // Code 0xFA becomes 0xAF: positive, segment 2, m = 15, so lower is 31 << 2 = 124 and size 4,
    // or 992 and 32 after the scaling by 8.
    int32_t v = code ^ 0x55;
    int32_t segment = (v >> 4) & 7;
    int32_t m = v & 15;
    int32_t lower = segment == 0 ? 2 * m : (16 + m) << segment;
    int32_t size = segment == 0 ? 2 : 1 << segment;
    return {lower * 8, size * 8, (v & 0x80) != 0};
}

TEST(G711, UlawCodesDecodeToTheItuValues)
{
    CodecPtr codec(codec_ulaw_create());
    std::vector<int16_t> decoded = DecodeAll(codec.get(), EveryCode());
    for (int32_t c = 0; c < 256; c++)
        EXPECT_EQ(UlawItu(c), decoded[c]) << "code " << c;
}

TEST(G711, AlawCodesDecodeToTheLowerEdgeOfTheirItuStep)
{
    CodecPtr codec(codec_alaw_create());
    std::vector<int16_t> decoded = DecodeAll(codec.get(), EveryCode());
    for (int32_t c = 0; c < 256; c++) {
        AlawStep step = AlawItu(c);
        // ITU-T G.711 reconstructs at mid-step (lower + size / 2); this codec keeps the lower edge.
        EXPECT_EQ(step.positive ? step.lower : -step.lower, decoded[c]) << "code " << c;
    }
}

TEST(G711, UlawEverySampleSurvivesWithinItsStep)
{
    CodecPtr codec(codec_ulaw_create());
    std::vector<int16_t> samples = EverySample();
    std::vector<uint8_t> codes = EncodeAll(codec.get(), samples);
    std::vector<int16_t> decoded = DecodeAll(codec.get(), codes);
    for (size_t i = 0; i < samples.size(); i++) {
        EXPECT_NE(0, codes[i]) << "sample " << samples[i];
        // -31612 is midway between -32124 (code 0x00) and -31100 (0x01). Below it the sent 0x02
        // decodes to -30076, up to 2692 away, so the one-step bound of 1024 cannot be asked here.
        if (samples[i] <= -31613) {
            // Where the ITU code would be 0x00, 0x02 is sent instead, a few steps short.
            EXPECT_EQ(0x02, codes[i]) << "sample " << samples[i];
            continue;
        }
        EXPECT_LE(std::abs(decoded[i] - samples[i]), UlawStep(codes[i])) << "sample " << samples[i];
    }
}

TEST(G711, AlawEverySampleSurvivesWithinItsStep)
{
    CodecPtr codec(codec_alaw_create());
    std::vector<int16_t> samples = EverySample();
    std::vector<uint8_t> codes = EncodeAll(codec.get(), samples);
    std::vector<int16_t> decoded = DecodeAll(codec.get(), codes);
    for (size_t i = 0; i < samples.size(); i++) {
        int32_t magnitude = std::abs(int32_t(samples[i]));
        int32_t back = std::abs(int32_t(decoded[i]));
        // Zero carries no sign: -1 is sent as 0x55 and comes back as 0.
        if (decoded[i] != 0) {
            EXPECT_EQ(samples[i] < 0, decoded[i] < 0) << "sample " << samples[i];
        }
        // Lower edge: never louder than the input, and short of it by less than one step.
        EXPECT_LE(back, magnitude) << "sample " << samples[i];
        // Equality is allowed because -32768 comes back as -31744, a full step of 1024 short.
        EXPECT_LE(magnitude - back, AlawItu(codes[i]).size) << "sample " << samples[i];
    }
}

struct LawCase {
    const char* law;
    int16_t sample;
    uint8_t code;
    int16_t decoded;
};

void PrintTo(const LawCase& c, std::ostream* os)
{
    *os << c.law << " " << c.sample;
}

class G711Values : public ::testing::TestWithParam<LawCase> {};

TEST_P(G711Values, EncodeAndDecode)
{
    const LawCase& c = GetParam();
    CodecPtr codec(std::string(c.law) == "ulaw" ? codec_ulaw_create() : codec_alaw_create());
    EXPECT_EQ(c.code, EncodeAll(codec.get(), {c.sample})[0]);
    EXPECT_EQ(c.decoded, DecodeAll(codec.get(), {c.code})[0]);
}

INSTANTIATE_TEST_SUITE_P(Pinned, G711Values,
                         ::testing::Values(LawCase{"ulaw", 0, 0xFF, 0}, LawCase{"ulaw", 32767, 0x80, 32124},
                                           LawCase{"ulaw", -1, 0x7F, 0}, LawCase{"ulaw", 100, 0xF2, 104},
                                           LawCase{"ulaw", -100, 0x73, -96},
                                           LawCase{"ulaw", -32768, 0x02, -30076},
                                           LawCase{"alaw", 0, 0xD5, 0}, LawCase{"alaw", 15, 0xD5, 0},
                                           LawCase{"alaw", -1, 0x55, 0}, LawCase{"alaw", 16, 0xD4, 16},
                                           LawCase{"alaw", 1000, 0xFA, 992},
                                           LawCase{"alaw", 32767, 0xAA, 31744},
                                           LawCase{"alaw", -32767, 0x2A, -31744},
                                           LawCase{"alaw", -32768, 0x2A, -31744}));

TEST(G711, UlawCodeZeroDecodesButIsNeverProduced)
{
    CodecPtr codec(codec_ulaw_create());
    EXPECT_EQ(-32124, DecodeAll(codec.get(), {0x00})[0]);
}

TEST(G711, CountsStopAtTheSmallerSide)
{
    CodecPtr codec(codec_alaw_create());
    std::vector<int16_t> samples(10, 1000);
    std::vector<uint8_t> out(10, 0);
    int32_t left = 10;
    int32_t room = 4;
    ASSERT_EQ(0, codec->encode(codec.get(), &left, samples.data(), &room, out.data()));
    EXPECT_EQ(6, left);
    EXPECT_EQ(0, room);
    EXPECT_EQ(0, out[4]);  // nothing past the room

    // A-law values are multiples of 8, so a 7 left in place shows that the decoder did not write
    // there.
    std::vector<int16_t> decoded(3, 7);
    left = 4;
    room = 2;
    ASSERT_EQ(0, codec->decode(codec.get(), &left, out.data(), &room, decoded.data()));
    EXPECT_EQ(2, left);
    EXPECT_EQ(0, room);
    EXPECT_EQ(7, decoded[2]);
}

}  // namespace
