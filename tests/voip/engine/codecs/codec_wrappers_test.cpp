/*
 * Runs five speech codecs, u-law, A-law, GSM 06.10, Speex and G.729a, through the one AudioCodec
 * record they share. Encode and decode count downwards: left and room go in as amounts offered and
 * come back as amounts unused. A CodecKind pairs a create function with the values its record must
 * show, and the parameterised suites run over lists built on these; the other tests mostly cover
 * rules of a single codec. The g729a codecs share handles, so there the order of creating and
 * destroying codecs is part of the test.
 */
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec_test_util.h"

using namespace codec_test;

namespace {

AudioCodec* CreateSpeex()
{
    // The engine's defaults.
    SpeexSettings settings = {1, -1.0f, -1, 0, 0, 3};
    return codec_speex_create(&settings);
}

// What the suites need to know of a codec. The name serves twice, as the string expected in the
// record and as the source of the test name.
struct CodecKind {
    const char* name;
    std::function<AudioCodec*()> create;
    uint32_t format;
};

void PrintTo(const CodecKind& kind, std::ostream* os)
{
    *os << kind.name;
}

const CodecKind kUlaw{"ulaw", codec_ulaw_create, 4};
const CodecKind kAlaw{"alaw", codec_alaw_create, 8};
const CodecKind kGsm{"gsm 06.10", codec_gsm_create, 2};
const CodecKind kSpeex{"speex", CreateSpeex, 512};
const CodecKind kG729a{"g729a", codec_g729a_create, 256};

std::string KindName(const ::testing::TestParamInfo<CodecKind>& info)
{
    // GoogleTest takes only letters, digits and underscores in test names, so "gsm 06.10" becomes
    // gsm_06_10.
    std::string name = info.param.name;
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// Encodes signal in 160-sample frames; the payloads in order.
std::vector<std::vector<uint8_t>> EncodeStream(AudioCodec* codec, const std::vector<int16_t>& signal)
{
    std::vector<std::vector<uint8_t>> payloads;
    // A tail shorter than 160 samples is dropped. A frame that fails still adds an empty payload,
    // so payload i always belongs to frame i.
    for (size_t i = 0; i + 160 <= signal.size(); i += 160)
        payloads.push_back(EncodeFrame(codec, signal.data() + i, 160));
    return payloads;
}

class EveryCodec : public ::testing::TestWithParam<CodecKind> {};

TEST_P(EveryCodec, RecordDescribesTheCodec)
{
    CodecPtr codec(GetParam().create());
    ASSERT_NE(nullptr, codec);
    EXPECT_STREQ(GetParam().name, codec->name);
    EXPECT_EQ(GetParam().format, codec->format);
    EXPECT_EQ(160, codec->minimumFrame);
}

TEST_P(EveryCodec, ToneComesBackAsTheSameTone)
{
    CodecPtr enc(GetParam().create());
    CodecPtr dec(GetParam().create());
    std::vector<int16_t> tone = Tone(1000, -10, 8000);
    std::vector<int16_t> decoded;
    for (const std::vector<uint8_t>& payload : EncodeStream(enc.get(), tone)) {
        ASSERT_FALSE(payload.empty());
        std::vector<int16_t> frame = DecodePayload(dec.get(), payload);
        ASSERT_EQ(160u, frame.size());
        decoded.insert(decoded.end(), frame.begin(), frame.end());
    }
    // The last 200 ms, well past each codec's start-up.
    const int16_t* tail = decoded.data() + decoded.size() - 1600;
    // Each probe frequency makes a whole number of cycles in 1600 samples (50 Hz makes 10), so a
    // pure tone does not leak into the other probes and what they find is the codec's distortion.
    EXPECT_GE(PeakMarginDb(tail, 1600, 1000), 20.0);
    double levelDb = 20 * std::log10(Rms(tail, 1600) / Rms(tone.data(), 1600));
    EXPECT_NEAR(0.0, levelDb, 3.0);
}

INSTANTIATE_TEST_SUITE_P(Codecs, EveryCodec, ::testing::Values(kUlaw, kAlaw, kGsm, kSpeex, kG729a), KindName);

// g729a is left out of this suite because it refuses an empty payload, as G729aHasNone shows.
class Concealment : public ::testing::TestWithParam<CodecKind> {};

// Two decoders get the same frames; at frame 30 one loses it. Its concealment must go on
// where the real frame would have: same length, about as loud, same shape, and joined to
// the last real sample without a jump larger than the signal's own sample-to-sample steps.
// The tone peaks at each frame's last sample, so a frame of silence would jump.
TEST_P(Concealment, EmptyPayloadContinuesTheSignal)
{
    CodecPtr enc(GetParam().create());
    CodecPtr lossy(GetParam().create());
    CodecPtr clean(GetParam().create());
    // Starting at sample 3 puts the peak on the frame's end: the tone repeats every 8 samples and
    // the last sample of the first frame is 3 + 159 = 162, two past a multiple of 8, a quarter
    // period.
    std::vector<std::vector<uint8_t>> payloads = EncodeStream(enc.get(), Tone(1000, -10, 160 * 31, 3));
    std::vector<int16_t> before;
    for (size_t i = 0; i < 30; i++) {
        before = DecodePayload(lossy.get(), payloads[i]);
        DecodePayload(clean.get(), payloads[i]);
    }
    std::vector<int16_t> real = DecodePayload(clean.get(), payloads[30]);
    ASSERT_EQ(160u, before.size());
    ASSERT_EQ(160u, real.size());

    std::vector<int16_t> concealed(1024);
    int32_t left = 0;
    int32_t room = 1024;
    // No bytes and a null pointer are how a lost frame is announced.
    ASSERT_EQ(0, lossy->decode(lossy.get(), &left, nullptr, &room, concealed.data()));
    ASSERT_EQ(1024 - 160, room);
    concealed.resize(160);

    EXPECT_GT(Rms(concealed.data(), 160), 0.5 * Rms(real.data(), 160));
    // Correlation ignores loudness and the level check ignores shape, so both are needed.
    EXPECT_GT(Correlation(concealed.data(), real.data(), 160), 0.8);
    int32_t largestStep = 0;
    for (size_t i = 1; i < before.size(); i++)
        largestStep = std::max(largestStep, std::abs(before[i] - before[i - 1]));
    // The tone peaks near 10362 and its largest step is about 7327, so the limit is about 8060.
    // Falling from the peak to silence would be a jump of 10362 and fail.
    EXPECT_LE(std::abs(concealed[0] - before.back()), 1.1 * largestStep)
        << "last " << before.back() << " concealed " << concealed[0];
}

INSTANTIATE_TEST_SUITE_P(Codecs, Concealment, ::testing::Values(kUlaw, kAlaw, kGsm, kSpeex), KindName);

// With little room, nothing is written past it, at the start of a gap or inside one.
TEST(Concealment, FillsNoMoreThanTheRoom)
{
    // Marks samples that were not written; the 200-sample buffer is longer than a 160-sample
    // frame, so a frame written in full would show.
    const int16_t kUntouched = 0x1234;
    for (const CodecKind& kind : {kUlaw, kAlaw, kGsm, kSpeex}) {
        for (int32_t roomSize : {5, 90}) {
            CodecPtr enc(kind.create());
            CodecPtr dec(kind.create());
            for (const std::vector<uint8_t>& payload : EncodeStream(enc.get(), Tone(330, -6, 160 * 4)))
                DecodePayload(dec.get(), payload);
            // The decoder is kept between rounds, so the second empty payload falls inside the gap
            // the first one opened.
            for (int gap = 0; gap < 2; gap++) {
                std::vector<int16_t> out(200, kUntouched);
                int32_t left = 0;
                int32_t room = roomSize;
                EXPECT_EQ(0, dec->decode(dec.get(), &left, nullptr, &room, out.data())) << kind.name;
                EXPECT_EQ(0, room) << kind.name;
                for (size_t i = roomSize; i < out.size(); i++)
                    ASSERT_EQ(kUntouched, out[i]) << kind.name << " room " << roomSize << " sample " << i;
            }
        }
    }
}

TEST(Concealment, G729aHasNone)
{
    CodecPtr codec(codec_g729a_create());
    int16_t out[160];
    int32_t left = 0;
    int32_t room = 160;
    EXPECT_EQ(-1, codec->decode(codec.get(), &left, nullptr, &room, out));
    EXPECT_EQ(160, room);
}

// Encode of n samples: bytes written and samples left.
struct FrameCase {
    CodecKind kind;
    std::vector<int32_t> offers;  // samples offered per call, one codec
    // One entry per call, in step with offers. A negative entry means the size is not checked, as
    // for Speex.
    std::vector<int32_t> bytes;
    std::vector<int32_t> samplesLeft;
};

void PrintTo(const FrameCase& c, std::ostream* os)
{
    *os << c.kind.name << " offers";
    for (int32_t n : c.offers)
        *os << " " << n;
}

class FrameSizes : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameSizes, Encode)
{
    const FrameCase& c = GetParam();
    CodecPtr codec(c.kind.create());
    std::vector<int16_t> signal = Tone(1000, -10, 1000);
    for (size_t i = 0; i < c.offers.size(); i++) {
        std::vector<uint8_t> out(1024);
        int32_t left = c.offers[i];
        int32_t room = 1024;
        ASSERT_EQ(0, codec->encode(codec.get(), &left, signal.data(), &room, out.data())) << "call " << i;
        if (c.bytes[i] >= 0) {
            EXPECT_EQ(c.bytes[i], 1024 - room) << "call " << i;
        }
        EXPECT_EQ(c.samplesLeft[i], left) << "call " << i;
    }
}

// GSM codes one frame per call, so of 320 samples 160 come back. G.729a takes everything: 100
// samples give one 80-sample frame and hold 20, and 160 more make 180, two frames or 20 bytes. The
// index is added to the test name because a codec occurs more than once and names must be unique.
INSTANTIATE_TEST_SUITE_P(
    Codecs, FrameSizes,
    ::testing::Values(FrameCase{kGsm, {160, 320}, {33, 33}, {0, 160}},
                      FrameCase{kG729a, {80, 160}, {10, 20}, {0, 0}},
                      // 20 samples stay inside the manager and open the next call's frames.
                      FrameCase{kG729a, {100, 160}, {10, 20}, {0, 0}},
                      FrameCase{kUlaw, {160}, {160}, {0}},
                      // Two frames and the terminator; the rest stays with the caller.
                      FrameCase{kSpeex, {330}, {-1}, {10}}),
    [](const auto& info) { return KindName({info.param.kind, info.index}) + std::to_string(info.index); });

TEST(Gsm, DecodesOneFramePerCall)
{
    CodecPtr codec(codec_gsm_create());
    std::vector<int16_t> signal = Tone(1000, -10, 320);
    std::vector<uint8_t> payload = EncodeFrame(codec.get(), signal.data(), 160);
    std::vector<uint8_t> second = EncodeFrame(codec.get(), signal.data() + 160, 160);
    payload.insert(payload.end(), second.begin(), second.end());
    ASSERT_EQ(66u, payload.size());
    std::vector<int16_t> out(1024);
    // Both frames and plenty of room are offered, yet one frame is decoded and 33 bytes remain, so
    // a caller has to loop as DecodePayload does.
    int32_t left = 66;
    int32_t room = 1024;
    ASSERT_EQ(0, codec->decode(codec.get(), &left, payload.data(), &room, out.data()));
    EXPECT_EQ(33, left);
    EXPECT_EQ(1024 - 160, room);
}

TEST(Gsm, RejectsAFrameWithoutItsMagic)
{
    CodecPtr codec(codec_gsm_create());
    // The length is right, so only the missing mark can cause the refusal: a packed GSM frame
    // starts with the four bits 0xD.
    std::vector<uint8_t> payload(33, 0x00);
    std::vector<int16_t> out(160);
    int32_t left = 33;
    int32_t room = 160;
    EXPECT_EQ(-1, codec->decode(codec.get(), &left, payload.data(), &room, out.data()));
    EXPECT_EQ(33, left);
    EXPECT_EQ(160, room);
}

// Count and room take their units from the direction: samples and bytes for encode, bytes and
// samples for decode.
struct ShortCase {
    CodecKind kind;
    bool encode;
    int32_t count;
    int32_t room;
};

void PrintTo(const ShortCase& c, std::ostream* os)
{
    *os << c.kind.name << (c.encode ? " encode " : " decode ") << c.count << "/" << c.room;
}

class TooSmall : public ::testing::TestWithParam<ShortCase> {};

TEST_P(TooSmall, FailsAndTouchesNothing)
{
    const ShortCase& c = GetParam();
    CodecPtr codec(c.kind.create());
    std::vector<int16_t> samples(400, 100);
    // 0xD5 starts with the bits 0xD that a GSM frame needs, so the GSM decode cases fail for their
    // size and not for a missing mark.
    std::vector<uint8_t> bytes(400, 0xD5);
    int32_t count = c.count;
    int32_t room = c.room;
    int result = c.encode ? codec->encode(codec.get(), &count, samples.data(), &room, bytes.data())
                          : codec->decode(codec.get(), &count, bytes.data(), &room, samples.data());
    EXPECT_EQ(-1, result);
    EXPECT_EQ(c.count, count);
    EXPECT_EQ(c.room, room);
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, TooSmall,
    ::testing::Values(ShortCase{kGsm, true, 159, 33}, ShortCase{kGsm, true, 160, 32},
                      ShortCase{kGsm, false, 32, 160}, ShortCase{kGsm, false, 33, 159},
                      ShortCase{kG729a, true, 79, 10}, ShortCase{kG729a, true, 80, 9},
                      ShortCase{kG729a, false, 9, 80}, ShortCase{kG729a, false, 10, 79}));

// A payload never reaches into the next one: the part-frame at its end is dropped, so a
// following packet decodes exactly as it would alone. (All g729a codecs share one decoder,
// so each run starts when no other g729a codec is alive.)
TEST(G729a, EachPayloadIsDecodedOnItsOwn)
{
    std::vector<std::vector<uint8_t>> payloads;
    {
        // The encoder lives only in this block, so it no longer holds the shared handles when the
        // first decoder is created.
        CodecPtr enc(codec_g729a_create());
        payloads = EncodeStream(enc.get(), Tone(600, -12, 160 * 3));
    }
    std::vector<uint8_t> odd = payloads[0];
    // The 20 bytes before are two whole frames; these 3 make the part-frame. If they were kept,
    // the next payload would be read 3 bytes out of step.
    odd.insert(odd.end(), {0xAA, 0xBB, 0xCC});

    std::vector<int16_t> withOdd, withoutOdd;
    {
        CodecPtr dec(codec_g729a_create());
        EXPECT_EQ(160u, DecodePayload(dec.get(), odd).size());
        withOdd = DecodePayload(dec.get(), payloads[1]);
    }
    {
        CodecPtr dec(codec_g729a_create());
        DecodePayload(dec.get(), payloads[0]);
        withoutOdd = DecodePayload(dec.get(), payloads[1]);
    }
    // Without this two empty results would compare equal and pass.
    ASSERT_EQ(160u, withOdd.size());
    EXPECT_EQ(withoutOdd, withOdd);
}

TEST(G729a, WholeFramesThatDoNotFitAreLeftForTheCaller)
{
    CodecPtr enc(codec_g729a_create());
    CodecPtr dec(codec_g729a_create());
    std::vector<uint8_t> payload = EncodeStream(enc.get(), Tone(600, -12, 160))[0];
    payload.push_back(0x11);  // 21 bytes: two frames and a part
    std::vector<int16_t> out(160);
    int32_t left = 21;
    int32_t room = 100;
    // Room 100 holds one 80-sample frame, leaving 20. Of the 21 bytes 10 are used, and the 11 left
    // are a whole frame and the part, since the part is not dropped while a whole frame waits.
    ASSERT_EQ(0, dec->decode(dec.get(), &left, payload.data(), &room, out.data()));
    EXPECT_EQ(11, left);
    EXPECT_EQ(20, room);
}

TEST(G729a, HandlesOutliveAnyOneCodec)
{
    CodecPtr first(codec_g729a_create());
    CodecPtr second(codec_g729a_create());
    // Destroying one of two codecs must leave the shared handles usable for the other. After
    // second goes too, third starts with no codec alive and has to get working handles again.
    first.reset();
    std::vector<int16_t> tone = Tone(1000, -10, 160);
    EXPECT_EQ(20u, EncodeFrame(second.get(), tone.data(), 160).size());
    second.reset();
    CodecPtr third(codec_g729a_create());
    EXPECT_EQ(20u, EncodeFrame(third.get(), tone.data(), 160).size());
}

// A failed opening leaves the shared handles closed, and the next codec opens them.
TEST(G729a, FailedOpeningIsRetriedByTheNextCodec)
{
    std::vector<int16_t> tone = Tone(1000, -10, 160);
    CodecPtr broken;
    {
        AllocationFailure failure(2);  // the record succeeds, opening the handles fails
        broken.reset(codec_g729a_create());
        ASSERT_TRUE(failure.Fired());
    }
    // Creation gives a codec even though the handles could not be opened; its encode is what
    // fails. CreateUnderAllocationFailure expects no codec at all, so g729a is not in that suite.
    ASSERT_NE(nullptr, broken);
    EXPECT_TRUE(EncodeFrame(broken.get(), tone.data(), 160).empty());

    CodecPtr working(codec_g729a_create());
    EXPECT_EQ(20u, EncodeFrame(working.get(), tone.data(), 160).size());
    // The earlier codec recovers without being created again, because it works through the same
    // shared handles.
    EXPECT_EQ(20u, EncodeFrame(broken.get(), tone.data(), 160).size());
}

TEST(Speex, BackToBackPayloadsResynchroniseAtTheByteBoundary)
{
    CodecPtr enc(CreateSpeex());
    CodecPtr dec(CreateSpeex());
    std::vector<int16_t> tone = Tone(1000, -10, 640);
    // Each payload holds two frames and a terminator. One decode call must pass the first
    // terminator, find the second payload at the next byte and deliver all four frames, 640
    // samples.
    std::vector<uint8_t> payload = EncodeFrame(enc.get(), tone.data(), 320);
    std::vector<uint8_t> second = EncodeFrame(enc.get(), tone.data() + 320, 320);
    payload.insert(payload.end(), second.begin(), second.end());
    std::vector<int16_t> out(1024);
    int32_t left = static_cast<int32_t>(payload.size());
    int32_t room = 1024;
    ASSERT_EQ(0, dec->decode(dec.get(), &left, payload.data(), &room, out.data()));
    EXPECT_EQ(0, left);
    EXPECT_EQ(1024 - 640, room);
}

TEST(Speex, DecodingStopsAtTheRoom)
{
    CodecPtr enc(CreateSpeex());
    CodecPtr dec(CreateSpeex());
    std::vector<int16_t> tone = Tone(1000, -10, 480);
    std::vector<uint8_t> payload = EncodeFrame(enc.get(), tone.data(), 480);
    // The buffer is longer than the room, and the fill shows whether anything was written after
    // the 320 samples of the two frames that fit; the third would need 480.
    std::vector<int16_t> out(400, 0x4321);
    int32_t left = static_cast<int32_t>(payload.size());
    int32_t room = 330;
    ASSERT_EQ(0, dec->decode(dec.get(), &left, payload.data(), &room, out.data()));
    EXPECT_EQ(10, room);
    EXPECT_EQ(0x4321, out[320]);
}

// Whatever the bits say, decoding stays inside the payload and the room (the sanitizers
// watch the reads) and never fails.
TEST(Speex, HostileBitsStayInsideThePayload)
{
    const std::vector<std::vector<uint8_t>> payloads = {
        std::vector<uint8_t>(1, 0xFF),      std::vector<uint8_t>(40, 0xFF),  std::vector<uint8_t>(40, 0x00),
        std::vector<uint8_t>(7, 0x80),      std::vector<uint8_t>(3, 0xF0),   std::vector<uint8_t>(200, 0xA5),
        std::vector<uint8_t>{0xE0, 0x01},   std::vector<uint8_t>{0x7C, 0x7C, 0x7C, 0x7C},
    };
    for (const std::vector<uint8_t>& bytes : payloads) {
        CodecPtr dec(CreateSpeex());
        std::vector<uint8_t> payload(bytes);  // exactly sized, so ASan sees any over-read
        std::vector<int16_t> out(1024);
        int32_t left = static_cast<int32_t>(payload.size());
        int32_t room = 1024;
        // Captured and thrown away, to keep decoder messages about bad bits out of the test log.
        testing::internal::CaptureStderr();
        EXPECT_EQ(0, dec->decode(dec.get(), &left, payload.data(), &room, out.data()));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(0, left);
        EXPECT_GE(room, 0);
        EXPECT_EQ(0, (1024 - room) % 160);
    }
}

class CreateUnderAllocationFailure : public ::testing::TestWithParam<CodecKind> {};

// Each allocation of creation made to fail in turn: no codec (and no leak), until every
// allocation succeeds.
TEST_P(CreateUnderAllocationFailure, GivesNoCodec)
{
    bool created = false;
    // Ends at the first round in which no allocation fails, when nth has passed the number
    // creation makes.
    for (int nth = 1; nth < 20 && !created; nth++) {
        AllocationFailure failure(nth);
        CodecPtr codec(GetParam().create());
        if (failure.Fired()) {
            EXPECT_EQ(nullptr, codec) << "allocation " << nth;
        } else {
            EXPECT_NE(nullptr, codec);
            created = true;
        }
    }
    EXPECT_TRUE(created);
}

INSTANTIATE_TEST_SUITE_P(Codecs, CreateUnderAllocationFailure, ::testing::Values(kUlaw, kAlaw, kGsm, kSpeex),
                         KindName);

}  // namespace
