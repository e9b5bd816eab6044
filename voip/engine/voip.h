// The call engine's API: call slots, events to the application, the processing thread,
// registration and the audio path. Results are 0 or positive for success and -1 for failure.
//
// Threads: the application's UI thread calls the API; the processing thread runs a pass
// every 5 ms under voip_lock and calls the event callback with that lock held, so the
// callback must hand its work on without waiting or sleeping.
#pragma once

#include <stdint.h>

#include "iax2.h"

// The engine's diagnostics on standard error start with this tag; the audio driver's
// fatal text starts with the same word in lower case.
#define VOIP_DIAG_TAG "VOIP"
#define VOIP_ENGINE_NAME "voip"

#define VOIP_TEXT_LEN 256

enum VoipEventType {
    VOIP_EVENT_TEXT = 1,
    VOIP_EVENT_LEVELS = 2,
    VOIP_EVENT_STATE = 3,
    VOIP_EVENT_NETSTAT = 4,
};

enum VoipCallState {
    VOIP_CALL_FREE = 0,
    VOIP_CALL_ACTIVE = 2,
    VOIP_CALL_OUTGOING = 4,
    VOIP_CALL_RINGING = 8,
    VOIP_CALL_COMPLETE = 16,
    VOIP_CALL_SELECTED = 32,
};

enum VoipTextType {
    VOIP_TEXT_STATUS = 1,
    VOIP_TEXT_ERROR = 3,
    VOIP_TEXT_FATAL = 4,
    VOIP_TEXT_PEER = 5,
    VOIP_TEXT_REMOTE_HANGUP = 6,
    VOIP_TEXT_REG_REJECTED = 7,
    VOIP_TEXT_REG_PROBLEM = 8,
    VOIP_TEXT_REG_ACCEPTED = 9,
    VOIP_TEXT_UNKNOWN_SESSION = 10,
    VOIP_TEXT_LOCAL_HANGUP = 11,
};

// Audio driver types of voip_initialize: 2 is the file driver, anything else the sound card.
#define VOIP_AUDIO_FILE 2
#define VOIP_AUDIO_SOUNDCARD 99

struct VoipTextEvent {
    int32_t type;    // VoipTextType
    int32_t callNo;  // set only for VOIP_TEXT_PEER
    char message[VOIP_TEXT_LEN];
};

struct VoipLevelsEvent {
    float input;   // dB; -99 with no call, -99.9 after a second without audio
    float output;
};

struct VoipStateEvent {
    int32_t callNo;
    int32_t state;   // VoipCallState bits
    int32_t format;  // IAX_FORMAT_* bit
    char remote[VOIP_TEXT_LEN];
    char remoteName[VOIP_TEXT_LEN];
    char local[VOIP_TEXT_LEN];
    char localContext[VOIP_TEXT_LEN];
};

struct VoipNetstatEvent {
    int32_t callNo;
    int32_t rtt;  // ms
    IaxNetStat local;  // not filled
    IaxNetStat remote;
};

struct VoipEvent {
    int32_t type;  // VoipEventType
    union {
        VoipTextEvent text;
        VoipLevelsEvent levels;
        VoipStateEvent state;
        VoipNetstatEvent netstat;
    } ev;
};

// Above 0: consumed; 0: not consumed; below 0: failure.
typedef int (*VoipEventCallback)(VoipEvent event);

// Datagram functions that replace the stack's socket (before voip_initialize).
typedef IaxSendFn VoipSendFunc;
typedef IaxRecvFn VoipRecvFunc;

// Engine and calls.
int voip_initialize(int audioType, int numCalls);
void voip_shutdown(void);
void voip_set_event_callback(VoipEventCallback callback);
void voip_set_formats(int preferred, int allowed);
void voip_set_callerid(const char *name, const char *number);
void voip_set_networking(VoipSendFunc sendFn, VoipRecvFunc recvFn);
void voip_place_call(const char *dialString);
int voip_select_call(int callNo);
int voip_selected_call(void);
int voip_answer_call(int callNo);
void voip_hangup_selected_call(void);
void voip_reject_selected_call(void);
void voip_send_dtmf(char digit);
int voip_call_state(int callNo);
void voip_sleep_ms(int ms);
int voip_transfer_call(int callNo, const char *number);
int voip_unquelch(int callNo);

// Events posted to a window instead of a callback (Windows only). The receiver frees each
// copy with voip_free_event.
#ifdef _WIN32
void voip_set_event_post_target(HWND window, UINT message);
#endif
void voip_free_event(VoipEvent *event);
void *voip_event_payload(VoipEvent *event);

// Processing thread and registration.
int voip_start_processing_thread(void);
int voip_stop_processing_thread(void);
void voip_register(const char *user, const char *password, const char *server);
void voip_clear_registrations(void);
int voip_get_netstats(int callNo, int *rtt, IaxNetStat *local, IaxNetStat *remote);
int voip_send_voice_frame(int callNo, int format, const uint8_t *data, int length, int samples);

// The clock the stack borrows: seconds and microseconds, millisecond resolution, read from
// a monotonic source (a wall-clock change moves nothing).
int GetTimeOfDay(IaxTimeVal *tv, void *unused);

// Audio settings and the driver's controls.
#define VOIP_FILTER_DENOISE 1
#define VOIP_FILTER_AGC 2
#define VOIP_FILTER_ECHO 4
#define VOIP_FILTER_CN 16

struct AudioDevice;
typedef void (*VoipRawVoiceHook)(const uint8_t *payload, int length, uint32_t timestamp);

// The capture frame in samples, 1 to the capture buffer's 1024; -1 for any other size.
int voip_set_min_outgoing_framesize(int samples);
void voip_set_silence_threshold(double db);
int voip_get_filters(void);
void voip_set_filters(int filters);
void voip_set_audio_output(int off);
// Muted, the captured sound is replaced by silence before it is encoded: the peer hears
// nothing of the microphone, in a call up now or in one placed or answered later.
void voip_set_input_muted(int muted);
void voip_set_speex_settings(int enhancement, float quality, int bitrate, int vbr, int abr,
                             int complexity);
void voip_set_raw_voice_hook(VoipRawVoiceHook hook);
int voip_get_audio_devices(AudioDevice **devices, int *count, int *input, int *output, int *ring);
int voip_select_audio_devices(int input, int output, int ring);
double voip_input_level_get(void);
double voip_output_level_get(void);
int voip_input_level_set(double level);
int voip_output_level_set(double level);
struct SoundEntry;
int voip_play_sound(SoundEntry *sound, int ring);
int voip_stop_sound(int id);
int voip_mic_boost_get(void);
int voip_mic_boost_set(int on);
