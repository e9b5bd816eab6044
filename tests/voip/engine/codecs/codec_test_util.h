// Signals, spectra and fault injection shared by the codec tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "audio_codec.h"
#include "codec_memory.h"

namespace codec_test {

constexpr double kRate = 8000.0;
constexpr double kPi = 3.14159265358979323846;

// A sine at dBFS relative to a full-scale sine.
inline std::vector<int16_t> Tone(double hz, double dbfs, size_t samples, size_t start = 0)
{
    const double amplitude = 32767.0 * std::pow(10.0, dbfs / 20.0);
    std::vector<int16_t> out(samples);
    for (size_t i = 0; i < samples; i++)
        out[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * kPi * hz * (start + i) / kRate)));
    return out;
}

inline double GoertzelPower(const int16_t* x, size_t n, double hz)
{
    const double coeff = 2 * std::cos(2 * kPi * hz / kRate);
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < n; i++) {
        double s = x[i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}

// How far (dB) the power at hz stands above the strongest other probe from 100 Hz to
// 3950 Hz in 50-Hz steps, leaving out the probes within 100 Hz of hz.
inline double PeakMarginDb(const int16_t* x, size_t n, double hz)
{
    double peak = GoertzelPower(x, n, hz);
    double other = 1e-9;
    for (double f = 100; f < 4000; f += 50) {
        if (std::fabs(f - hz) <= 100)
            continue;
        other = std::max(other, GoertzelPower(x, n, f));
    }
    return 10 * std::log10(peak / other);
}

inline double Rms(const int16_t* x, size_t n)
{
    double sum = 0;
    for (size_t i = 0; i < n; i++)
        sum += double(x[i]) * x[i];
    return n ? std::sqrt(sum / n) : 0;
}

inline double Correlation(const int16_t* a, const int16_t* b, size_t n)
{
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; i++) {
        ab += double(a[i]) * b[i];
        aa += double(a[i]) * a[i];
        bb += double(b[i]) * b[i];
    }
    return (aa > 0 && bb > 0) ? ab / std::sqrt(aa * bb) : 0;
}

struct CodecDeleter {
    void operator()(AudioCodec* codec) const
    {
        if (codec)
            codec->destroy(codec);
    }
};
using CodecPtr = std::unique_ptr<AudioCodec, CodecDeleter>;

// Encodes one frame; the bytes written (empty on failure).
inline std::vector<uint8_t> EncodeFrame(AudioCodec* codec, const int16_t* samples, int32_t count)
{
    std::vector<uint8_t> out(1024);
    int32_t left = count;
    int32_t room = static_cast<int32_t>(out.size());
    if (codec->encode(codec, &left, samples, &room, out.data()) != 0)
        return {};
    out.resize(out.size() - room);
    return out;
}

// Decodes a whole payload the way the engine does: steps until every byte is used.
inline std::vector<int16_t> DecodePayload(AudioCodec* codec, const std::vector<uint8_t>& payload)
{
    std::vector<int16_t> out(1024);
    int32_t used = 0;
    int32_t produced = 0;
    do {
        int32_t left = static_cast<int32_t>(payload.size()) - used;
        int32_t before = left;
        int32_t room = static_cast<int32_t>(out.size()) - produced;
        int32_t roomBefore = room;
        if (codec->decode(codec, &left, payload.data() + used, &room, out.data() + produced) != 0)
            break;
        used += before - left;
        produced += roomBefore - room;
        if (before == left)
            break;
    } while (used < static_cast<int32_t>(payload.size()));
    out.resize(produced);
    return out;
}

// Makes the n-th allocation from now (1-based) fail; 0 turns failures off.
class AllocationFailure {
public:
    explicit AllocationFailure(int nth)
    {
        countdown() = nth;
        fired() = false;
        codec_mem_set_fail_hook(nth > 0 ? Hook : nullptr);
    }
    ~AllocationFailure() { codec_mem_set_fail_hook(nullptr); }
    bool Fired() const { return fired(); }

private:
    static int& countdown()
    {
        static int value = 0;
        return value;
    }
    static bool& fired()
    {
        static bool value = false;
        return value;
    }
    static bool Hook(size_t)
    {
        if (countdown() > 0 && --countdown() == 0) {
            fired() = true;
            return true;
        }
        return false;
    }
};

}  // namespace codec_test
