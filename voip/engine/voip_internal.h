// State and helpers the engine's files share; not for the application.
#pragma once

#include <stdarg.h>
#include <stdint.h>

#include <atomic>

#include "platform.h"
#include "voip.h"

struct AudioCodec;
struct AudioDriver;

struct CallAppearance {
    AudioCodec *encoder;
    AudioCodec *decoder;
    int32_t state;
    char remote[VOIP_TEXT_LEN];
    char remoteName[VOIP_TEXT_LEN];  // an outgoing call's whole dial string: holds the secret
    char local[VOIP_TEXT_LEN];
    char localContext[VOIP_TEXT_LEN];
    char callerIdName[VOIP_TEXT_LEN];
    char callerIdNumber[VOIP_TEXT_LEN];
    IaxTimeVal lastActivity;
    IaxTimeVal lastPing;
    int32_t format;
    IaxSession *session;
};

// Superseded requests of one registration, kept until the stack times them out or a late
// reply comes, then destroyed; bounded so that nothing accumulates.
#define VOIP_RETIRED_REG_SESSIONS 4

struct RegistrationEntry {
    IaxSession *session;
    int firstReply;
    IaxTimeVal lastRequest;
    char server[VOIP_TEXT_LEN];
    char user[VOIP_TEXT_LEN];
    char password[VOIP_TEXT_LEN];
    int64_t refreshUs;
    RegistrationEntry *next;
    // The server's address, resolved once by voip_register so that refreshes never look up
    // a host name during a pass; also the only source incoming calls are taken from.
    struct sockaddr_in address;
    char addressText[32];  // dotted form with port, what the stack is given
    IaxSession *retired[VOIP_RETIRED_REG_SESSIONS];
};

extern PlatMutex voip_lock;
extern CallAppearance *voip_calls;
extern int voip_num_calls;
// Single words the application reads and sets without the lock.
extern std::atomic<int> voip_selected;
extern std::atomic<int> voip_preferred_format;
extern std::atomic<int> voip_allowed_formats;
extern AudioDriver voip_audio_driver;
extern int voip_audio_ready;
extern RegistrationEntry *voip_registrations;

// RAII holder of voip_lock for the bodies marked "lock".
struct VoipLockGuard {
    VoipLockGuard() { plat_mutex_lock(&voip_lock); }
    ~VoipLockGuard() { plat_mutex_unlock(&voip_lock); }
    VoipLockGuard(const VoipLockGuard &) = delete;
    VoipLockGuard &operator=(const VoipLockGuard &) = delete;
};

// Events.
int voip_post_event(const VoipEvent *event);
void voip_post_text(int type, const char *format, ...);
void voip_post_text_call(int type, int callNo, const char *format, ...);
void voip_post_levels(float inputDb, float outputDb);
void voip_post_state(int callNo);
void voip_print_text(const char *text);

// Slots.
int voip_first_free_call(void);
int voip_find_call_by_session(IaxSession *session);
void voip_note_activity(int callNo);
void voip_clear_call(int callNo);
void voip_hangup_call(int callNo);
void voip_hangup_all_calls(void);
void voip_network_startup(void);
void voip_copy_text(char *dst, const char *src);

// Time: now, and a minus b in microseconds, 64-bit so that long intervals stay right.
IaxTimeVal voip_now(void);
int64_t voip_elapsed_us(IaxTimeVal a, IaxTimeVal b);
// Replaces the clock's source (microseconds, monotonic) for tests; none restores the real one.
void voip_set_clock_source(int64_t (*nowUs)(void));

// The pass and its parts.
void voip_process_calls(void);
void voip_handle_network_events(void);
void voip_handle_call_event(IaxEvent *event, int callNo);
void voip_handle_text_frame(IaxEvent *event, int callNo);
void voip_post_netstat(int callNo);
void voip_handle_registration_reply(IaxEvent *event);
int voip_choose_format(int mask);
void voip_check_pings(void);
void voip_refresh_registrations(void);
// True when the address is that of a server we are registered with.
int voip_is_registration_server(const struct sockaddr_in *address);
const char *voip_screen_caller(const struct sockaddr_in *from);

// Audio path.
void voip_service_audio(void);
void voip_handle_voice(IaxEvent *event, int callNo);
void voip_audio_reset(void);
AudioCodec *voip_create_codec(int format);
void voip_destroy_codecs(CallAppearance *slot);
void voip_apply_filters(void);
