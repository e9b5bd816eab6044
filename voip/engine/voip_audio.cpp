// The selected call's audio: capture in whole frames, speech preprocessing, the silence
// decision, encoding into voice frames, decoding into the driver's output, level reports.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <speex/speex_preprocess.h>

#include "audio_codec.h"
#include "audio_driver.h"
#include "voip_internal.h"

// Moves sound between the driver and the selected call. On each pass voip_service_audio reads
// frames from the driver, and voip_encode_and_send runs them through the preprocessor and the
// silence test, then encodes and sends what is left. In the other direction voip_handle_voice
// decodes a received payload step by step and plays the result. Encoders and decoders are made at
// the first frame that needs them and replaced when the call's format changes. Both directions
// feed their own level meter but share one report, and the setters change file-wide state that
// later frames pick up.
enum { kCaptureSamples = 1024, kEncodeBytes = 1024, kDecodeSamples = 1024 };

static const int64_t kLevelReportUs = 100000;
static const int64_t kLevelQuietUs = 1000000;
static const int kIdleReportPasses = 50;
static const int kCngLevel = 10;

// Samples per capture read before rounding to the codec's frame: 160 at 8000 Hz is 20 ms.
static int voip_min_frame = 160;
// Also read by the sound-card driver's stream thread (the echo bit).
static std::atomic<int> voip_filters{VOIP_FILTER_DENOISE | VOIP_FILTER_AGC | 8 | VOIP_FILTER_CN};
// Above zero, the preprocessor's voice detector decides what is silent. Otherwise this is a level
// in dB below which input is silent; the default lies far under the lowest value level_to_db
// gives, so no frame is held back.
static double voip_silence_threshold = -9e99;
static int voip_audio_output_off = 0;
static std::atomic<int> voip_input_muted{0};  // written by the application's thread
static SpeexSettings voip_speex_settings = {1, -1.0f, -1, 0, 0, 3};
static VoipRawVoiceHook voip_raw_voice_hook = nullptr;

static SpeexPreprocessState *voip_preprocess = nullptr;
static int voip_preprocess_frame = 0;

static double voip_input_level = 0, voip_output_level = 0;
static IaxTimeVal voip_last_input, voip_last_output, voip_last_report;
static int voip_reported = 0;
static int voip_idle_no_call = 0, voip_idle_no_audio = 0;

// Settings, codecs and the preprocessor stay as they are. Clearing voip_reported lets the next
// level report out without waiting for the 100 ms gap.
void voip_audio_reset(void) {
    voip_input_level = voip_output_level = 0;
    memset(&voip_last_input, 0, sizeof voip_last_input);
    memset(&voip_last_output, 0, sizeof voip_last_output);
    voip_reported = 0;
    voip_idle_no_call = voip_idle_no_audio = 0;
}

// ---- settings ----

int voip_set_min_outgoing_framesize(int samples) {
    if (samples < 1 || samples > kCaptureSamples) return -1;
    VoipLockGuard guard;
    voip_min_frame = samples;
    return 0;
}

void voip_set_silence_threshold(double db) {
    VoipLockGuard guard;
    voip_silence_threshold = db;
    voip_apply_filters();
}

int voip_get_filters(void) { return voip_filters; }

void voip_set_filters(int filters) {
    VoipLockGuard guard;
    voip_filters = filters;
    voip_apply_filters();
}

void voip_set_audio_output(int off) { voip_audio_output_off = off; }

void voip_set_input_muted(int muted) { voip_input_muted = muted ? 1 : 0; }

// Read when voip_create_codec makes a Speex codec; a call's existing codecs are not replaced here.
void voip_set_speex_settings(int enhancement, float quality, int bitrate, int vbr, int abr,
                             int complexity) {
    voip_speex_settings.enhancement = enhancement;
    voip_speex_settings.quality = quality;
    voip_speex_settings.bitrate = bitrate;
    voip_speex_settings.vbr = vbr;
    voip_speex_settings.abr = abr;
    voip_speex_settings.complexity = complexity;
}

void voip_set_raw_voice_hook(VoipRawVoiceHook hook) { voip_raw_voice_hook = hook; }

// ---- codecs ----

AudioCodec *voip_create_codec(int format) {
    switch (format) {
    case IAX_FORMAT_GSM: return codec_gsm_create();
    case IAX_FORMAT_ULAW: return codec_ulaw_create();
    case IAX_FORMAT_ALAW: return codec_alaw_create();
    case IAX_FORMAT_G729A: return codec_g729a_create();
    case IAX_FORMAT_SPEEX: return codec_speex_create(&voip_speex_settings);
    default:
        fprintf(stderr, "ERROR: Codec not supported: %d\n", format);
        return nullptr;
    }
}

// Clearing both pointers makes a second call harmless and has the next frame build new codecs, so
// no coder state passes from one call to the next in a slot.
void voip_destroy_codecs(CallAppearance *slot) {
    if (slot->encoder) slot->encoder->destroy(slot->encoder);
    if (slot->decoder) slot->decoder->destroy(slot->decoder);
    slot->encoder = slot->decoder = nullptr;
}

// ---- levels ----

static void level_meter_update(const int16_t *samples, int count, double *level) {
    // The frame's peak, as a share of full scale, pulls the level a fifth of the way: from 0, a
    // peak of 16384 gives about 0.1 and a second such frame about 0.18.
    int peak = 0;
    for (int i = 0; i < count; i++) {
        // The negation is done in int, so -32768 becomes 32768 instead of overflowing.
        int v = samples[i] < 0 ? -samples[i] : samples[i];
        if (v > peak) peak = v;
    }
    *level += ((double)peak / 32767.0 - *level) / 5.0;
}

// Level 1.0 gives 0 dB and 0.1 gives -20 dB; the tiny addend keeps level 0 finite, at -1980 dB.
static double level_to_db(double level) { return 20.0 * log10(level + 1e-99); }

static void voip_report_levels(void) {
    IaxTimeVal now = voip_now();
    if (voip_reported && voip_elapsed_us(now, voip_last_report) < kLevelReportUs) return;
    voip_reported = 1;
    voip_last_report = now;
    // A meter moves only when frames arrive, so after a second without them its stale value is
    // replaced by -99.9.
    double in = voip_elapsed_us(now, voip_last_input) < kLevelQuietUs
                    ? level_to_db(voip_input_level) : -99.9;
    double out = voip_elapsed_us(now, voip_last_output) < kLevelQuietUs
                     ? level_to_db(voip_output_level) : -99.9;
    voip_post_levels((float)in, (float)out);
}

// ---- capture side ----

void voip_apply_filters(void) {
    // Made at first use, so filters set before audio has run have a state to go to.
    if (!voip_preprocess) {
        voip_preprocess = speex_preprocess_state_init(160, 8000);
        voip_preprocess_frame = 160;
        if (!voip_preprocess) return;
    }
    spx_int32_t vad = voip_silence_threshold > 0 ? 1 : 0;
    spx_int32_t agc = (voip_filters & VOIP_FILTER_AGC) ? 1 : 0;
    spx_int32_t denoise = (voip_filters & VOIP_FILTER_DENOISE) ? 1 : 0;
    // Setting the detector prints a library warning each time; only change it when it differs.
    spx_int32_t vadNow = 0;
    speex_preprocess_ctl(voip_preprocess, SPEEX_PREPROCESS_GET_VAD, &vadNow);
    if (vadNow != vad) speex_preprocess_ctl(voip_preprocess, SPEEX_PREPROCESS_SET_VAD, &vad);
    speex_preprocess_ctl(voip_preprocess, SPEEX_PREPROCESS_SET_AGC, &agc);
    speex_preprocess_ctl(voip_preprocess, SPEEX_PREPROCESS_SET_DENOISE, &denoise);
}

static int voip_input_is_silent(int16_t *samples, int count) {
    // The state is built for one frame length. A new one starts with the library's defaults, hence
    // the filters are applied again.
    if (!voip_preprocess || voip_preprocess_frame != count) {
        if (voip_preprocess) speex_preprocess_state_destroy(voip_preprocess);
        voip_preprocess = speex_preprocess_state_init(count, 8000);
        voip_preprocess_frame = count;
        voip_apply_filters();
    }
    // Measured before the preprocessor rewrites the samples in place, so the meter shows the
    // microphone as read, without gain control or denoising.
    level_meter_update(samples, count, &voip_input_level);
    int voice = 1;
    int useVad = voip_silence_threshold > 0;
    if (voip_preprocess && ((voip_filters & (VOIP_FILTER_DENOISE | VOIP_FILTER_AGC)) || useVad))
        voice = speex_preprocess_run(voip_preprocess, samples);
    if (useVad && !voice) voip_input_level = 0;
    voip_report_levels();
    if (useVad) return !voice;
    // The smoothed level decides, not this frame alone, so word endings are not cut at once: from
    // level 0.1 with a threshold of -30 dB, five frames of zeros still pass and the sixth is
    // silent.
    return level_to_db(voip_input_level) < voip_silence_threshold;
}

static void voip_encode_and_send(CallAppearance *slot, int16_t *samples, int format, int count) {
    // Stamped before the silence test, because that test may send a level report that reads this
    // time.
    voip_last_input = voip_now();
    if (voip_input_is_silent(samples, count)) {
        if (voip_filters & VOIP_FILTER_CN) IaxSendCng(slot->session, kCngLevel, nullptr, 0);
        return;
    }
    // Silenced after the preprocessor, whose output still carries the end of the frame
    // before.
    if (voip_input_muted) memset(samples, 0, sizeof samples[0] * count);
    if (slot->encoder && (int)slot->encoder->format != format) {
        slot->encoder->destroy(slot->encoder);
        slot->encoder = nullptr;
    }
    if (format == 0) return;
    if (!slot->encoder) {
        slot->encoder = voip_create_codec(format);
        if (!slot->encoder) {
            fprintf(stderr, "ERROR: Codec could not be created: %d\n", format);
            return;
        }
    }
    uint8_t out[kEncodeBytes];
    // The encoder counts both down: left is samples not consumed, room is bytes not filled. If 160
    // samples became 33 bytes, left would be 0 and room 991, so 33 bytes go out as 160 samples.
    int32_t left = count, room = kEncodeBytes;
    if (slot->encoder->encode(slot->encoder, &left, samples, &room, out) != 0) {
        fprintf(stderr, "ERROR: encode error: %d\n", format);
        return;
    }
    if (left == count) {
        fprintf(stderr, "ERROR encoding (no samples output (samples=%d)\n", count);
        return;
    }
    if (IaxSendVoice(slot->session, format, out, kEncodeBytes - room, count - left) < 0)
        printf("Failed to send voice!\n");
}

static void voip_idle_pass(int *counter) {
    // Posts on counts 0, 50, 100 and so on, which the 5 ms sleep spaces at least 250 ms apart, so
    // the meters drop without flooding the application.
    if ((*counter)++ % kIdleReportPasses == 0) voip_post_levels(-99.0f, -99.0f);
    if (voip_audio_ready) voip_audio_driver.stop(&voip_audio_driver);
}

void voip_service_audio(void) {
    // Copied once because the application can change voip_selected during the pass; the range
    // check and the index must see the same value.
    int sel = voip_selected;
    if (sel < 0 || sel >= voip_num_calls) {
        voip_idle_pass(&voip_idle_no_call);
        return;
    }
    CallAppearance *slot = &voip_calls[sel];
    // An outgoing call captures before it is answered; an incoming one waits for
    // VOIP_CALL_COMPLETE, so the microphone stays shut while it rings.
    if (!(slot->state & (VOIP_CALL_OUTGOING | VOIP_CALL_COMPLETE)) || !slot->session) {
        voip_idle_pass(&voip_idle_no_audio);
        return;
    }
    if (!voip_audio_ready) return;
    if (voip_audio_driver.start(&voip_audio_driver) != 0)
        voip_post_text(VOIP_TEXT_ERROR, "Can't start audio");
    int16_t buf[kCaptureSamples];
    for (;;) {
        // Worked out again on each round, since the first frame may create the encoder and with it
        // the real unit.
        int frame = voip_min_frame;
        int unit = 1;
        if (slot->encoder) {
            unit = slot->encoder->minimumFrame > 0 ? slot->encoder->minimumFrame : 1;
            if (unit > frame) frame = unit;
        }
        // With a unit of 160, a minimum of 200 gives 320. A minimum of 1000 gives 1120, past the
        // buffer, and is then cut to 6 * 160 = 960.
        frame = (frame + unit - 1) / unit * unit;
        // Rounding up to the codec's frame can pass the buffer: then the whole codec
        // frames that fit.
        if (frame > kCaptureSamples) frame = kCaptureSamples / unit * unit;
        int got = frame;
        if (voip_audio_driver.input(&voip_audio_driver, buf, &got) != 0) {
            voip_post_text(VOIP_TEXT_ERROR, "ERROR reading audio\n");
            break;
        }
        if (got <= 0) break;
        voip_encode_and_send(slot, buf, slot->format, got);
    }
}

// ---- playback side ----

static void voip_output_postprocess(const int16_t *samples, int count) {
    level_meter_update(samples, count, &voip_output_level);
    voip_report_levels();
}

// Does one decoding step: returns the bytes consumed, or -1 on failure, and lowers room by the
// samples written.
static int decode_audio(CallAppearance *slot, int16_t *out, const uint8_t *payload, int length,
                        int format, int32_t *room) {
    voip_last_output = voip_now();
    if (format == 0) {
        fprintf(stderr, "decode_audio: Format is zero (should't happen)!\n");
        return -1;
    }
    if (slot->decoder && (int)slot->decoder->format != format) {
        slot->decoder->destroy(slot->decoder);
        slot->decoder = nullptr;
    }
    if (!slot->decoder) {
        slot->decoder = voip_create_codec(format);
        if (!slot->decoder) {
            fprintf(stderr, "ERROR: Codec could not be created: %d\n", format);
            return -1;
        }
    }
    int32_t left = length, before = *room;
    if (slot->decoder->decode(slot->decoder, &left, payload, room, out) != 0) {
        fprintf(stderr, "ERROR: decode error: %d\n", format);
        return -1;
    }
    voip_output_postprocess(out, before - *room);
    return length - left;
}

void voip_handle_voice(IaxEvent *event, int callNo) {
    if (callNo != voip_selected) return;
    CallAppearance *slot = &voip_calls[callNo];
    if (voip_raw_voice_hook) voip_raw_voice_hook(event->data, event->datalen, event->ts);
    int16_t buf[kDecodeSamples];
    int32_t room = kDecodeSamples;
    int used = 0;
    while (used < event->datalen) {
        int32_t before = room;
        int n = decode_audio(slot, buf + (kDecodeSamples - room), event->data + used,
                             event->datalen - used, slot->format, &room);
        if (n < 0) {
            voip_post_text(VOIP_TEXT_STATUS,
                           "Bad or incomplete voice packet.  Unable to decode. dropping");
            return;
        }
        int produced = before - room;
        // Switching output off skips just the driver; decoding and metering go on. If the first
        // step makes 160 samples, room falls from 1024 to 864, they play from buf, and the next
        // step writes at buf + 160.
        if (produced > 0 && !voip_audio_output_off && voip_audio_ready)
            voip_audio_driver.output(&voip_audio_driver, buf + (kDecodeSamples - before),
                                     produced);
        // Without this, a decoder that consumes nothing would keep the loop, and the pass, running
        // for good.
        if (n == 0) break;
        used += n;
    }
}

// ---- the driver's controls ----
// Under the lock like every other use of the driver: a pass may be starting or stopping it,
// which opens and closes the streams and mixers these calls reach.

int voip_get_audio_devices(AudioDevice **devices, int *count, int *input, int *output,
                           int *ring) {
    VoipLockGuard guard;
    *devices = voip_audio_driver.devices;
    *count = voip_audio_driver.numDevices;
    // A driver may leave this out; input, output and ring are then not written.
    if (voip_audio_driver.selected_devices)
        voip_audio_driver.selected_devices(&voip_audio_driver, input, output, ring);
    return 0;
}

int voip_select_audio_devices(int input, int output, int ring) {
    VoipLockGuard guard;
    return voip_audio_driver.select_devices(&voip_audio_driver, input, output, ring);
}

// Asks the driver for its own level, which is separate from voip_input_level, the measured peak.
double voip_input_level_get(void) {
    VoipLockGuard guard;
    return voip_audio_driver.input_level_get(&voip_audio_driver);
}

double voip_output_level_get(void) {
    VoipLockGuard guard;
    return voip_audio_driver.output_level_get(&voip_audio_driver);
}

int voip_input_level_set(double level) {
    VoipLockGuard guard;
    return voip_audio_driver.input_level_set(&voip_audio_driver, level);
}

int voip_output_level_set(double level) {
    VoipLockGuard guard;
    return voip_audio_driver.output_level_set(&voip_audio_driver, level);
}

int voip_play_sound(SoundEntry *sound, int ring) {
    VoipLockGuard guard;
    return voip_audio_driver.play_sound(&voip_audio_driver, sound, ring);
}

int voip_stop_sound(int id) {
    VoipLockGuard guard;
    return voip_audio_driver.stop_sound(&voip_audio_driver, id);
}

// Mic boost is optional in a driver; -1 tells the application that there is no such control.
int voip_mic_boost_get(void) {
    VoipLockGuard guard;
    if (!voip_audio_driver.mic_boost_get) return -1;
    return voip_audio_driver.mic_boost_get(&voip_audio_driver);
}

int voip_mic_boost_set(int on) {
    VoipLockGuard guard;
    if (!voip_audio_driver.mic_boost_set) return -1;
    return voip_audio_driver.mic_boost_set(&voip_audio_driver, on);
}
