// What each codec wrapper costs over the library calls it wraps: one 20-ms frame (160
// samples) encoded and then decoded per iteration, through the AudioCodec record and
// through the same library calls made directly (for G.711, our own sample conversion and
// spandsp's plc_rx; for g729a, bcg729 with no codec manager or kit in between).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <gsm.h>
#include <speex/speex.h>

#include "audio_codec.h"
#include "bcg729_api.h"
#include "codec_plc.h"
#include "g711.h"

namespace {

const int kFrame = 160;
// 50 frames of 160 samples are 8000 samples, one second at 8000 Hz. Both tones complete whole
// cycles in that time, so they continue smoothly when the signal starts over.
const int kFrames = 50;

// The signal is built on the first call and then shared. The fixed seed gives both sides of a
// comparison the same input on every run.
const std::vector<int16_t>& Signal()
{
    static std::vector<int16_t> signal = [] {
        std::vector<int16_t> s(kFrame * kFrames);
        uint32_t seed = 1;
        for (size_t i = 0; i < s.size(); i++) {
            seed = seed * 1103515245 + 12345;
            double t = i / 8000.0;
            // The noise term runs from -512 to 511, so the sum stays within 6000 + 2500 + 512 =
            // 9012 and fits in 16 bits.
            s[i] = static_cast<int16_t>(6000 * std::sin(2 * 3.14159265 * 210 * t) +
                                        2500 * std::sin(2 * 3.14159265 * 1370 * t) + int((seed >> 16) & 1023) - 512);
        }
        return s;
    }();
    return signal;
}

// Any n is accepted: frame 50 is frame 0 again. The pointer leads into the shared signal, so
// callers must not write through it.
const int16_t* FrameAt(size_t n)
{
    return Signal().data() + (n % kFrames) * kFrame;
}

// Takes over both codecs and destroys them after the loop. Separate objects keep the encoder's
// state apart from the decoder's.
void RunWrapper(benchmark::State& state, AudioCodec* enc, AudioCodec* dec)
{
    uint8_t bytes[1024];
    int16_t samples[1024];
    size_t n = 0;
    for (auto _ : state) {
        // The calls update these counts in place, so they are set anew for each frame. After
        // encoding, room is what remains of the 1024 bytes, and the difference is the packet's
        // length.
        int32_t left = kFrame, room = sizeof bytes;
        enc->encode(enc, &left, FrameAt(n++), &room, bytes);
        int32_t produced = sizeof bytes - room;
        int32_t used = 0, free = 1024;
        // One decode call may take just part of the packet. If it takes 10 of 20 bytes, count
        // drops from 20 to 10, used becomes 10, and the next call starts at bytes + 10 and writes
        // after the samples already produced. An error, or a call that consumes nothing, ends the
        // loop, which would otherwise spin forever.
        while (used < produced) {
            int32_t count = produced - used, before = count;
            if (dec->decode(dec, &count, bytes + used, &free, samples + (1024 - free)) != 0 || count == before)
                break;
            used += before - count;
        }
        benchmark::DoNotOptimize(samples);
    }
    enc->destroy(enc);
    dec->destroy(dec);
}

void BM_ulaw_wrapper(benchmark::State& state)
{
    RunWrapper(state, codec_ulaw_create(), codec_ulaw_create());
}

// The same per-sample conversions the G.711 wrappers make, with spandsp's history update.
template <uint8_t (*Compress)(int16_t), int16_t (*Expand)(uint8_t)>
void RunG711Bare(benchmark::State& state)
{
    // Set up once before the loop, so the history carries over from frame to frame.
    plc_state_t plc;
    plc_init(&plc);
    uint8_t bytes[kFrame];
    int16_t samples[kFrame];
    size_t n = 0;
    for (auto _ : state) {
        const int16_t* in = FrameAt(n++);
        for (int i = 0; i < kFrame; i++)
            bytes[i] = Compress(in[i]);
        // Makes the compiler treat the encoded bytes as used, so it cannot merge the two loops
        // into a direct sample-to-sample conversion.
        benchmark::DoNotOptimize(bytes);
        for (int i = 0; i < kFrame; i++)
            samples[i] = Expand(bytes[i]);
        plc_rx(&plc, samples, kFrame);
        benchmark::DoNotOptimize(samples);
    }
}

void BM_ulaw_bare(benchmark::State& state)
{
    // Done ahead of the measured loop, so its cost does not count towards the time per frame.
    g711_ulaw_build_tables();
    RunG711Bare<g711_ulaw_encode, g711_ulaw_decode>(state);
}

void BM_alaw_wrapper(benchmark::State& state)
{
    RunWrapper(state, codec_alaw_create(), codec_alaw_create());
}

void BM_alaw_bare(benchmark::State& state)
{
    RunG711Bare<g711_alaw_encode, g711_alaw_decode>(state);
}

void BM_gsm_wrapper(benchmark::State& state)
{
    RunWrapper(state, codec_gsm_create(), codec_gsm_create());
}

void BM_gsm_bare(benchmark::State& state)
{
    // A gsm object carries the filter history of one stream, so encoding and decoding need one
    // each.
    gsm enc = gsm_create();
    gsm dec = gsm_create();
    plc_state_t plc;
    plc_init(&plc);
    // A GSM full-rate frame packs 160 samples into 33 bytes.
    gsm_byte bytes[33];
    gsm_signal samples[kFrame];
    size_t n = 0;
    for (auto _ : state) {
        gsm_encode(enc, const_cast<gsm_signal*>(FrameAt(n++)), bytes);
        gsm_decode(dec, bytes, samples);
        plc_rx(&plc, samples, kFrame);
        benchmark::DoNotOptimize(samples);
    }
    gsm_destroy(enc);
    gsm_destroy(dec);
}

AudioCodec* CreateSpeex()
{
    SpeexSettings settings = {1, -1.0f, -1, 0, 0, 3};
    return codec_speex_create(&settings);
}

void BM_speex_wrapper(benchmark::State& state)
{
    RunWrapper(state, CreateSpeex(), CreateSpeex());
}

void BM_speex_bare(benchmark::State& state)
{
    void* enc = speex_encoder_init(&speex_nb_mode);
    void* dec = speex_decoder_init(&speex_nb_mode);
    int enhancement = 1, complexity = 3;
    speex_decoder_ctl(dec, SPEEX_SET_ENH, &enhancement);
    speex_encoder_ctl(enc, SPEEX_SET_COMPLEXITY, &complexity);
    SpeexBits encBits, decBits;
    speex_bits_init(&encBits);
    speex_bits_init(&decBits);
    char bytes[1024];
    int16_t samples[kFrame];
    size_t n = 0;
    for (auto _ : state) {
        // Without the reset, the bits of earlier frames would stay in front and the packet would
        // grow with each iteration.
        speex_bits_reset(&encBits);
        speex_encode_int(enc, const_cast<spx_int16_t*>(FrameAt(n++)), &encBits);
        // These five bits belong to the packet, so they must be added after the frame is encoded
        // and before the bytes are written out.
        speex_bits_pack(&encBits, 15, 5);
        int length = speex_bits_write(&encBits, bytes, sizeof bytes);
        // Replaces whatever decBits held with this packet, which is why the decoder's side needs
        // no reset.
        speex_bits_read_from(&decBits, bytes, length);
        speex_decode_int(dec, &decBits, samples);
        benchmark::DoNotOptimize(samples);
    }
    speex_bits_destroy(&encBits);
    speex_bits_destroy(&decBits);
    speex_encoder_destroy(enc);
    speex_decoder_destroy(dec);
}

void BM_g729a_wrapper(benchmark::State& state)
{
    RunWrapper(state, codec_g729a_create(), codec_g729a_create());
}

void BM_g729a_bare(benchmark::State& state)
{
    // The 0 turns voice activity detection off, so silence is not shortened and each 80-sample
    // frame gives 10 bytes. The fixed offsets in the loop depend on that.
    bcg729EncoderChannelContextStruct* enc = initBcg729EncoderChannel(0);
    bcg729DecoderChannelContextStruct* dec = initBcg729DecoderChannel();
    uint8_t bytes[20];
    int16_t samples[kFrame];
    size_t n = 0;
    for (auto _ : state) {
        const int16_t* in = FrameAt(n++);
        uint8_t length = 0;
        // G.729 works on 10-ms frames, so the 160 samples go through as two halves: samples 0 to
        // 79 into bytes 0 to 9, samples 80 to 159 into bytes 10 to 19.
        bcg729Encoder(enc, in, bytes, &length);
        bcg729Encoder(enc, in + 80, bytes + 10, &length);
        bcg729Decoder(dec, bytes, 10, 0, 0, 0, samples);
        bcg729Decoder(dec, bytes + 10, 10, 0, 0, 0, samples + 80);
        benchmark::DoNotOptimize(samples);
    }
    closeBcg729EncoderChannel(enc);
    closeBcg729DecoderChannel(dec);
}

const int kRepetitions = 5;

// The pasted names must match the strings PrintRatios builds: a codec registered here but absent
// from its list is measured but gets no ratio line.
#define CODEC_PAIR(name)                                                                              \
    BENCHMARK(BM_##name##_wrapper)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);            \
    BENCHMARK(BM_##name##_bare)->Repetitions(kRepetitions)->ReportAggregatesOnly(true)

CODEC_PAIR(ulaw);
CODEC_PAIR(alaw);
CODEC_PAIR(gsm);
CODEC_PAIR(speex);
CODEC_PAIR(g729a);

// Keeps the median CPU time of each benchmark of this run for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // The base call keeps the normal console table. Medians are stored under the bare function
    // name, without the repetition suffix, so that PrintRatios can find them.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.aggregate_name == "median")
                medians_[run.run_name.function_name] = run.GetAdjustedCPUTime();
    }

    void PrintRatios() const
    {
        printf("\nwrapper / bare library, median CPU time per 20-ms frame (goal: at most 1.05)\n");
        for (const char* codec : {"ulaw", "alaw", "gsm", "speex", "g729a"}) {
            auto wrapper = medians_.find(std::string("BM_") + codec + "_wrapper");
            auto bare = medians_.find(std::string("BM_") + codec + "_bare");
            // A command-line filter can leave one half of a pair unrun, and then there is nothing
            // to compare. The test for a positive time also avoids dividing by zero.
            if (wrapper == medians_.end() || bare == medians_.end() || bare->second <= 0)
                continue;
            printf("%-6s %8.0f ns / %8.0f ns = %.3f\n", codec, wrapper->second, bare->second,
                   wrapper->second / bare->second);
        }
    }

private:
    std::map<std::string, double> medians_;
};

}  // namespace

// The reporter has to be passed to the run, since it collects the medians as results arrive; the
// ratios can be printed once the run is over.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
