/*
 * Drives the G.729 kit through its table of operations: framing, the serial form, restarting a
 * stream, and the requests it turns down. KitCodec owns one encoder or decoder together with the
 * memory blocks it was created on, and EncodeFrames cuts a signal into frames and codes them with
 * that state. Since the state carries over between frames, the order of the Encode calls matters,
 * and Reinit is what makes it start anew.
 */
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "codec_test_util.h"
#include "g729_kit.h"

using namespace codec_test;

namespace {

// Follows the kit's creation order: ask for the number of blocks, have them described, allocate
// each at its stated size, then Create. The outcome is kept in result, so a test must check it
// before it uses state.
struct KitCodec {
    explicit KitCodec(int32_t direction)
    {
        const G729KitOps* kit = G729KitGetOps();
        int32_t count = 0;
        EXPECT_EQ(G729_KIT_OK, kit->NumAlloc(direction, &count));
        EXPECT_GE(count, 1);
        EXPECT_LE(count, G729_KIT_MAX_BLOCKS);
        EXPECT_EQ(G729_KIT_OK, kit->MemAlloc(direction, blocks));
        for (int32_t i = 0; i < count; i++)
            blocks[i].mem = G729KitAlloc(blocks[i].size);
        blockCount = count;
        result = kit->Create(direction, blocks, &state);
    }
    // Closing comes before the release, because the state was created on these blocks. A state
    // left null is not closed, but the blocks are still released.
    ~KitCodec()
    {
        if (state)
            G729KitGetOps()->Control(state, G729_KIT_CTL_CLOSE, nullptr);
        for (int32_t i = 0; i < blockCount; i++)
            G729KitRelease(blocks[i].mem);
    }
    G729KitBlock blocks[G729_KIT_MAX_BLOCKS] = {};
    int32_t blockCount = 0;
    G729KitState* state = nullptr;
    int32_t result = 0;
};

std::vector<G729KitFrame> EncodeFrames(G729KitState* state, const std::vector<int16_t>& signal)
{
    std::vector<G729KitFrame> frames;
    // A tail shorter than a frame is left out.
    for (size_t i = 0; i + G729_KIT_FRAME_SAMPLES <= signal.size(); i += G729_KIT_FRAME_SAMPLES) {
        G729KitFrame frame = {};
        EXPECT_EQ(G729_KIT_OK, G729KitGetOps()->Encode(state, signal.data() + i, &frame));
        frames.push_back(frame);
    }
    return frames;
}

TEST(G729Kit, FrameTypeByLength)
{
    const struct {
        int32_t bytes;
        int32_t type;
    } cases[] = {{0, G729_FRAME_NONE},   {2, G729_FRAME_SID},       {8, G729_FRAME_6K4},
                 {10, G729_FRAME_8K},    {15, G729_FRAME_11K8},     {1, G729_FRAME_INVALID},
                 {9, G729_FRAME_INVALID}, {11, G729_FRAME_INVALID}, {-10, G729_FRAME_INVALID}};
    for (const auto& c : cases)
        EXPECT_EQ(c.type, G729KitFrameType(c.bytes)) << c.bytes << " bytes";
}

TEST(G729Kit, EncoderGivesOneEightyBitFrameInSerialForm)
{
    KitCodec enc(G729_KIT_ENCODER);
    ASSERT_EQ(G729_KIT_OK, enc.result);
    std::vector<G729KitFrame> frames = EncodeFrames(enc.state, Tone(1000, -10, 80));
    ASSERT_EQ(1u, frames.size());
    EXPECT_EQ(G729_FRAME_8K, frames[0].frameType);
    EXPECT_EQ(80, frames[0].bits);

    uint16_t words[2 + G729_KIT_MAX_FRAME_BYTES];
    // Two header words and one word per byte: 2 + 80 / 8 = 12. With room for 11 the result is -1.
    ASSERT_EQ(12, G729KitPackSerial(&frames[0], words, 12));
    EXPECT_EQ(0x6B21, words[0]);
    EXPECT_EQ(80, words[1]);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(frames[0].bytes[i], words[2 + i]) << "byte " << i;
    EXPECT_EQ(-1, G729KitPackSerial(&frames[0], words, 11));
}

TEST(G729Kit, ReinitStartsAFreshStream)
{
    KitCodec enc(G729_KIT_ENCODER);
    ASSERT_EQ(G729_KIT_OK, enc.result);
    std::vector<int16_t> signal = Tone(700, -15, 800);
    std::vector<G729KitFrame> first = EncodeFrames(enc.state, signal);
    // The same input coded again without Reinit, to show that a fresh start really differs from
    // carrying on.
    std::vector<G729KitFrame> continued = EncodeFrames(enc.state, signal);
    ASSERT_EQ(G729_KIT_OK, G729KitGetOps()->Reinit(G729_KIT_MODE_DEFAULT, enc.state));
    std::vector<G729KitFrame> again = EncodeFrames(enc.state, signal);
    ASSERT_EQ(first.size(), again.size());
    bool sameAsContinued = true;
    for (size_t i = 0; i < first.size(); i++) {
        EXPECT_EQ(0, memcmp(first[i].bytes, again[i].bytes, 10)) << "frame " << i;
        sameAsContinued = sameAsContinued && memcmp(first[i].bytes, continued[i].bytes, 10) == 0;
    }
    EXPECT_FALSE(sameAsContinued);  // the state does carry over without Reinit
}

TEST(G729Kit, RefusesWhatItDoesNotCode)
{
    KitCodec dec(G729_KIT_DECODER);
    ASSERT_EQ(G729_KIT_OK, dec.result);
    const G729KitOps* kit = G729KitGetOps();
    EXPECT_EQ(G729_KIT_ERR_MODE, kit->Reinit(G729_KIT_MODE_11K8, dec.state));
    int16_t samples[G729_KIT_FRAME_SAMPLES];
    // A SID frame of 15 bits in 2 bytes: G729KitFrameType knows the type, yet Decode refuses it.
    G729KitFrame sid = {G729_FRAME_SID, 15, {0x12, 0x34}};
    EXPECT_EQ(G729_KIT_ERR_FRAME, kit->Decode(dec.state, &sid, samples));
    EXPECT_EQ(G729_KIT_ERR_REQUEST, kit->Control(dec.state, 99, nullptr));
    G729KitInfo info;
    EXPECT_EQ(G729_KIT_ERR_ARGUMENT, kit->GetInfo(2, &info));
    // A decoder state cannot encode.
    G729KitFrame out;
    EXPECT_EQ(G729_KIT_ERR_ARGUMENT, kit->Encode(dec.state, samples, &out));
}

}  // namespace
