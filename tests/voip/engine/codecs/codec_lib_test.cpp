/*
 * Drives the codec library's handle interface with its G.729 driver and pins down how counts,
 * carried input and errors behave. Room goes in as the space offered and, after a successful call,
 * comes back as the amount written. Input short of a frame waits in the handle, so calls on one
 * handle depend on their order. The table suites follow that carry step by step; the later tests
 * compare split with whole input, and the library with bcg729 called directly, then cover queries,
 * bad arguments, reset, failed allocations and tracing.
 */
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "bcg729_api.h"
#include "codec_lib.h"
#include "codec_test_util.h"

using namespace codec_test;

namespace {

const int16_t kQuiet = 0;

// Speech-like input: two tones and a little deterministic noise.
std::vector<int16_t> TestSignal(size_t samples)
{
    // The peaks are about 8231 and 3277, so even with 256 of noise the sum stays near 11764 at
    // most and fits int16_t.
    std::vector<int16_t> a = Tone(440, -12, samples);
    std::vector<int16_t> b = Tone(1330, -20, samples);
    uint32_t seed = 12345;
    for (size_t i = 0; i < samples; i++) {
        // Unsigned overflow wraps by definition, so the same seed gives the same noise on every
        // run.
        seed = seed * 1103515245 + 12345;
        a[i] = static_cast<int16_t>(a[i] + b[i] + int32_t((seed >> 16) & 511) - 256);
    }
    return a;
}

// Opens a G.729 handle for one direction and closes it at the end of the scope, also when an
// ASSERT leaves the test early.
struct Handle {
    explicit Handle(int32_t direction) { result = codecLibOpen(&h, CODECLIB_G729, direction, kQuiet); }
    ~Handle() { codecLibClose(h, kQuiet); }
    CodecHandle* h = nullptr;
    int32_t result = 0;
};

// One encode call and what it must leave behind. Input is counted in 16-bit samples but the carry
// in bytes, so 50 waiting samples show as 100. On refused steps bytesOut equals the room offered.
struct EncodeStep {
    int32_t samples;
    int32_t room;
    int32_t result;
    int32_t bytesOut;  // the output count on return
    int32_t carriedBytes;
};

// The steps run in order on one handle, so each starts from the carry the one before left.
struct EncodeCase {
    const char* name;
    std::vector<EncodeStep> steps;
};

void PrintTo(const EncodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class CodecLibEncodeCarry : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(CodecLibEncodeCarry, Steps)
{
    Handle enc(CODEC_ENCODE);
    ASSERT_EQ(0, enc.result);
    CodecParamBlock params = {};
    std::vector<int16_t> signal = TestSignal(20000);
    size_t offset = 0;
    for (const EncodeStep& step : GetParam().steps) {
        std::vector<uint8_t> out(4096);
        int32_t count = step.samples;
        int32_t room = step.room;
        EXPECT_EQ(step.result,
                  codecLibEncode(enc.h, signal.data() + offset, &count, out.data(), &room, &params, kQuiet));
        EXPECT_EQ(step.samples, count);  // never changed
        EXPECT_EQ(step.bytesOut, room);
        EXPECT_EQ(step.carriedBytes, enc.h->carriedBytes);
        // Moves past everything offered, since what was not coded is carried and must not be
        // offered again. A refused step takes nothing, but ends its case.
        offset += step.samples;
    }
}

// A frame is 80 samples, or 160 bytes, and codes to 10 bytes. In carryFeedsTheNextCall 100 samples
// give one frame and leave 20, or 40 bytes; with the next 160 that makes 180, two frames and again
// 40 bytes over. In remainderBeyondCarry one frame fits the output and 16640 bytes would have to
// be carried, so the call is refused whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodecLibEncodeCarry,
    ::testing::Values(EncodeCase{"twoFrames", {{160, 1024, 0, 20, 0}}},
                      EncodeCase{"assembledAcrossCalls", {{50, 1024, 0, 0, 100}, {30, 1024, 0, 10, 0}}},
                      EncodeCase{"noRoomForOneFrame", {{80, 9, CODECLIB_ERR_ENCODE_ROOM, 9, 0}}},
                      EncodeCase{"shortInputIgnoresRoom", {{50, 9, 0, 0, 100}}},
                      EncodeCase{"outputFullCarriesTheRest", {{240, 20, 0, 20, 160}}},
                      EncodeCase{"carryFeedsTheNextCall", {{100, 1024, 0, 10, 40}, {160, 1024, 0, 20, 40}}},
                      // What the output cannot take must fit the carry buffer; else nothing moves.
                      EncodeCase{"remainderBeyondCarry", {{8400, 10, CODECLIB_ERR_CARRY_FULL, 10, 0}}},
                      EncodeCase{"largeOfferWithRoom", {{20000, 4000, 0, 2500, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The units swap against EncodeStep: bytes go in and room counts samples. CODECLIB_ERR_OUTPUT_FULL
// still delivers samples and carries the rest, whereas the other two errors leave room and carry
// as they were.
struct DecodeStep {
    int32_t bytes;
    int32_t room;
    int32_t result;
    int32_t samplesOut;
    int32_t carriedBytes;
};

struct DecodeCase {
    const char* name;
    std::vector<DecodeStep> steps;
};

void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class CodecLibDecodeCarry : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(CodecLibDecodeCarry, Steps)
{
    Handle dec(CODEC_DECODE);
    ASSERT_EQ(0, dec.result);
    CodecParamBlock params = {};
    // Only counts are checked, so the payload's content does not matter; its size covers the
    // largest offer, 16385 bytes.
    std::vector<uint8_t> payload(20000, 0x55);
    std::vector<int16_t> out(4096);
    size_t offset = 0;
    for (const DecodeStep& step : GetParam().steps) {
        int32_t count = step.bytes;
        int32_t room = step.room;
        EXPECT_EQ(step.result,
                  codecLibDecode(dec.h, payload.data() + offset, &count, out.data(), &room, &params, kQuiet));
        EXPECT_EQ(step.bytes, count);
        EXPECT_EQ(step.samplesOut, room);
        EXPECT_EQ(step.carriedBytes, dec.h->carriedBytes);
        offset += step.bytes;
    }
}

// Ten bytes decode to 80 samples. With 25 bytes, room 240 gives two frames and carries 5 with
// result 0, but room 160 is used up and the same 5 bytes over give CODECLIB_ERR_OUTPUT_FULL. The
// upper limit counts carry and offer together: 16385 bytes are refused, and so are 16380 on top of
// 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodecLibDecodeCarry,
    ::testing::Values(DecodeCase{"assembledAcrossCalls", {{25, 240, 0, 160, 5}, {5, 240, 0, 80, 0}}},
                      // The room is tested before the remainder is offered to the driver.
                      DecodeCase{"roomForTwoFramesOnly", {{25, 160, CODECLIB_ERR_OUTPUT_FULL, 160, 5}}},
                      DecodeCase{"outputFull", {{30, 160, CODECLIB_ERR_OUTPUT_FULL, 160, 10}}},
                      DecodeCase{"noRoomForOneFrame", {{5, 240, 0, 0, 5}, {10, 79, CODECLIB_ERR_DECODE_ROOM, 79, 5}}},
                      DecodeCase{"tooMuchOffered", {{16385, 4096, CODECLIB_ERR_CARRY_FULL, 4096, 0}}},
                      DecodeCase{"tooMuchWithCarry", {{5, 240, 0, 0, 5}, {16380, 4096, CODECLIB_ERR_CARRY_FULL, 4096, 5}}},
                      DecodeCase{"nothingOffered", {{0, 160, 0, 0, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Split input must give exactly the frames of whole input: the carried part is the real data.
TEST(CodecLib, CarriedInputCodesLikeWholeInput)
{
    std::vector<int16_t> signal = TestSignal(800);
    CodecParamBlock params = {};
    std::vector<uint8_t> whole(100), split(100);
    {
        Handle enc(CODEC_ENCODE);
        int32_t count = 800, room = 100;
        ASSERT_EQ(0, codecLibEncode(enc.h, signal.data(), &count, whole.data(), &room, &params, kQuiet));
        ASSERT_EQ(100, room);
    }
    {
        Handle enc(CODEC_ENCODE);
        // The parts add up to 800 and cut across frames: 50 waits, 30 completes frame one, 333
        // gives four frames and leaves 13, 7 raises that to 20, and 380 makes 400, the last five
        // frames.
        const int32_t parts[] = {50, 30, 333, 7, 380};
        size_t at = 0, written = 0;
        for (int32_t part : parts) {
            // Room is what is left of the 100 bytes; on return it holds this call's output, which
            // is why it is added to written below.
            int32_t count = part, room = 100 - int32_t(written);
            ASSERT_EQ(0, codecLibEncode(enc.h, signal.data() + at, &count, split.data() + written, &room, &params,
                                        kQuiet));
            at += part;
            written += room;
        }
        ASSERT_EQ(100u, written);
    }
    EXPECT_EQ(whole, split);

    std::vector<int16_t> decodedWhole(800), decodedSplit(800);
    {
        Handle dec(CODEC_DECODE);
        int32_t count = 100, room = 800;
        ASSERT_EQ(0, codecLibDecode(dec.h, whole.data(), &count, decodedWhole.data(), &room, &params, kQuiet));
        ASSERT_EQ(800, room);
    }
    {
        Handle dec(CODEC_DECODE);
        // Here 25 bytes give two frames and leave 5, 5 completes the third, 3 waits, 41 makes 44
        // for four frames, and 26 makes 30 for the last three.
        const int32_t parts[] = {25, 5, 3, 41, 26};
        size_t at = 0, produced = 0;
        for (int32_t part : parts) {
            int32_t count = part, room = 800 - int32_t(produced);
            ASSERT_EQ(0, codecLibDecode(dec.h, whole.data() + at, &count, decodedSplit.data() + produced, &room,
                                        &params, kQuiet));
            at += part;
            produced += room;
        }
        ASSERT_EQ(800u, produced);
    }
    EXPECT_EQ(decodedWhole, decodedSplit);
}

TEST(CodecLib, MatchesBcg729ByteForByte)
{
    const size_t kSamples = 8000;
    std::vector<int16_t> signal = TestSignal(kSamples);
    CodecParamBlock params = {};

    // Every 80 samples become 10 bytes, so a sample index divided by 8 is the matching byte index.
    std::vector<uint8_t> ours(kSamples / 8);
    {
        Handle enc(CODEC_ENCODE);
        for (size_t i = 0; i < kSamples; i += 160) {
            int32_t count = 160, room = 20;
            ASSERT_EQ(0, codecLibEncode(enc.h, signal.data() + i, &count, ours.data() + i / 8, &room, &params,
                                        kQuiet));
            ASSERT_EQ(20, room);
        }
    }
    std::vector<uint8_t> direct(kSamples / 8);
    // 0 turns voice activity detection off; with it on, bcg729 may return shorter frames and the
    // fixed 10-byte stride would not hold.
    bcg729EncoderChannelContextStruct* encoder = initBcg729EncoderChannel(0);
    for (size_t i = 0; i < kSamples; i += 80) {
        uint8_t length = 0;
        bcg729Encoder(encoder, signal.data() + i, direct.data() + i / 8, &length);
        ASSERT_EQ(10, length);
    }
    closeBcg729EncoderChannel(encoder);
    EXPECT_EQ(direct, ours);

    std::vector<int16_t> decodedOurs(kSamples);
    {
        Handle dec(CODEC_DECODE);
        for (size_t i = 0; i < ours.size(); i += 20) {
            int32_t count = 20, room = 160;
            ASSERT_EQ(0, codecLibDecode(dec.h, ours.data() + i, &count, decodedOurs.data() + i * 8, &room, &params,
                                        kQuiet));
            ASSERT_EQ(160, room);
        }
    }
    std::vector<int16_t> decodedDirect(kSamples);
    bcg729DecoderChannelContextStruct* decoder = initBcg729DecoderChannel();
    // The three zeros say that the frame is not lost, not a silence descriptor and not an RFC 3389
    // payload.
    for (size_t i = 0; i < direct.size(); i += 10)
        bcg729Decoder(decoder, direct.data() + i, 10, 0, 0, 0, decodedDirect.data() + i * 8);
    closeBcg729DecoderChannel(decoder);
    EXPECT_EQ(decodedDirect, decodedOurs);
}

TEST(CodecLib, UnknownCodecNumbers)
{
    for (int32_t codec : {3, 0, 29, 30, -1}) {
        // Starts as a non-null value that is never followed, so the null check below proves that a
        // failed open writes the handle.
        CodecHandle* handle = reinterpret_cast<CodecHandle*>(&codec);  // must be overwritten
        EXPECT_EQ(CODECLIB_ERR_NO_CODEC, codecLibOpen(&handle, codec, CODEC_ENCODE, kQuiet)) << codec;
        EXPECT_EQ(nullptr, handle) << codec;
        CodecInfo info;
        EXPECT_EQ(CODECLIB_ERR_NO_QUERY, codecLibQuery(codec, CODEC_ENCODE, &info, nullptr, kQuiet)) << codec;
    }
}

TEST(CodecLib, QueryOfTheG729Driver)
{
    CodecParamBlock params;
    // A nonzero fill makes a word that the query leaves unwritten stand out from the expected
    // zeros.
    memset(&params, 0xAB, sizeof params);
    ASSERT_EQ(0, codecLibQuery(CODECLIB_G729, CODEC_ENCODE, nullptr, &params, kQuiet));
    for (int i = 0; i < 24; i++)
        EXPECT_EQ(i == 3 ? 0xFFFF : 0, params.words[i]) << "word " << i;

    CodecInfo info;
    EXPECT_EQ(1, codecLibQuery(CODECLIB_G729, 2, &info, &params, kQuiet));

    // The two sizes the manager assembles frames by.
    ASSERT_EQ(0, codecLibQuery(CODECLIB_G729, CODEC_ENCODE, &info, &params, kQuiet));
    EXPECT_EQ(160, info.inFrameBytes);
    EXPECT_EQ(10, info.outFrameBytes);
    ASSERT_EQ(0, codecLibQuery(CODECLIB_G729, CODEC_DECODE, &info, &params, kQuiet));
    EXPECT_EQ(10, info.inFrameBytes);
    EXPECT_EQ(160, info.outFrameBytes);
    EXPECT_STREQ("G729", info.name);
}

TEST(CodecLib, MissingArgumentsAndOperations)
{
    Handle enc(CODEC_ENCODE);
    Handle dec(CODEC_DECODE);
    int16_t samples[160] = {};
    uint8_t bytes[20] = {};
    int32_t count = 160, room = 20;
    // With a missing output or room pointer, the counts checked here come back as 0, so they are
    // set again before the next call needs them.
    EXPECT_EQ(CODECLIB_ERR_ARGUMENT, codecLibEncode(enc.h, samples, &count, nullptr, &room, nullptr, kQuiet));
    EXPECT_EQ(0, count);
    EXPECT_EQ(0, room);
    count = 160;
    EXPECT_EQ(CODECLIB_ERR_ARGUMENT, codecLibEncode(enc.h, samples, &count, bytes, nullptr, nullptr, kQuiet));
    EXPECT_EQ(0, count);
    count = -1, room = 20;
    EXPECT_EQ(CODECLIB_ERR_ARGUMENT, codecLibEncode(enc.h, samples, &count, bytes, &room, nullptr, kQuiet));

    count = 20, room = 160;
    EXPECT_EQ(CODECLIB_ERR_ARGUMENT, codecLibDecode(dec.h, bytes, &count, samples, nullptr, nullptr, kQuiet));
    EXPECT_EQ(0, count);
    count = 20;
    EXPECT_EQ(CODECLIB_ERR_ARGUMENT, codecLibDecode(dec.h, bytes, &count, nullptr, &room, nullptr, kQuiet));
    EXPECT_EQ(0, room);
    count = 20, room = 160;
    EXPECT_EQ(CODECLIB_ERR_ARGUMENT, codecLibDecode(dec.h, nullptr, &count, samples, &room, nullptr, kQuiet));

    EXPECT_EQ(CODECLIB_ERR_ARGUMENT, codecLibControl(enc.h, 1, 2));  // the G.729 driver has no Control
}

TEST(CodecLib, DriverRefusesTheWrongDirection)
{
    Handle enc(CODEC_ENCODE);
    uint8_t bytes[20] = {};
    int16_t samples[160];
    int32_t count = 20, room = 160;
    EXPECT_EQ(1, codecLibDecode(enc.h, bytes, &count, samples, &room, nullptr, kQuiet));
    EXPECT_EQ(0, room);
}

TEST(CodecLib, ResetEmptiesTheCarryAndKeepsCoding)
{
    Handle enc(CODEC_ENCODE);
    CodecParamBlock params = {};
    std::vector<int16_t> signal = TestSignal(160);
    uint8_t out[20];
    int32_t count = 50, room = 20;
    ASSERT_EQ(0, codecLibEncode(enc.h, signal.data(), &count, out, &room, &params, kQuiet));
    ASSERT_EQ(100, enc.h->carriedBytes);
    EXPECT_EQ(0, codecLibReset(enc.h, kQuiet));
    // The carry has to be checked here: had the 50 samples stayed, the next call would have 210,
    // still two frames and 20 bytes, and the final count would not show it.
    EXPECT_EQ(0, enc.h->carriedBytes);
    count = 160, room = 20;
    EXPECT_EQ(0, codecLibEncode(enc.h, signal.data(), &count, out, &room, &params, kQuiet));
    EXPECT_EQ(20, room);
}

// Every allocation the manager and its driver make, made to fail in turn: each failure is
// reported as a failure, nothing leaks, and the same call succeeds once allocation works.
TEST(CodecLib, EveryAllocationFailureIsReported)
{
    std::vector<int16_t> signal = TestSignal(160);
    CodecParamBlock params = {};
    bool succeeded = false;
    for (int nth = 1; nth < 50 && !succeeded; nth++) {
        // One allocation fails per round, as the countdown stays at 0 after firing. Once nth
        // passes the number of allocations made, nothing fails and the loop ends.
        AllocationFailure failure(nth);
        CodecHandle* handle = nullptr;
        int32_t result = codecLibOpen(&handle, CODECLIB_G729, CODEC_ENCODE, kQuiet);
        int32_t room = 20;
        if (result == 0) {
            int32_t count = 160;
            uint8_t out[20];
            result = codecLibEncode(handle, signal.data(), &count, out, &room, &params, kQuiet);
        }
        // Runs after a failed open too, so closing must cope with whatever the open left in
        // handle.
        codecLibClose(handle, kQuiet);
        if (failure.Fired()) {
            EXPECT_NE(0, result) << "allocation " << nth;
        } else {
            EXPECT_EQ(0, result);
            EXPECT_EQ(20, room);
            succeeded = true;
        }
    }
    EXPECT_TRUE(succeeded);

    succeeded = false;
    for (int nth = 1; nth < 50 && !succeeded; nth++) {
        AllocationFailure failure(nth);
        CodecHandle* handle = nullptr;
        int32_t result = codecLibOpen(&handle, CODECLIB_G729, CODEC_DECODE, kQuiet);
        int32_t room = 160;
        if (result == 0) {
            int32_t count = 20;
            uint8_t payload[20] = {};
            int16_t out[160];
            result = codecLibDecode(handle, payload, &count, out, &room, &params, kQuiet);
        }
        codecLibClose(handle, kQuiet);
        if (failure.Fired()) {
            EXPECT_NE(0, result) << "allocation " << nth;
        } else {
            EXPECT_EQ(0, result);
            EXPECT_EQ(160, room);
            succeeded = true;
        }
    }
    EXPECT_TRUE(succeeded);
}

TEST(CodecLib, TracesOnlyAboveLevelThree)
{
    testing::internal::CaptureStdout();
    // Only this open is measured for silence: the handle closes at the end of the test, after both
    // captures.
    Handle quiet(CODEC_ENCODE);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    testing::internal::CaptureStdout();
    CodecHandle* handle = nullptr;
    codecLibOpen(&handle, CODECLIB_G729, CODEC_ENCODE, 4);
    codecLibClose(handle, 4);
    EXPECT_NE("", testing::internal::GetCapturedStdout());
}

}  // namespace
