// The voip_ API: initialisation, call slots and their state bits, event delivery, the clock.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "audio_codec.h"
#include "audio_driver.h"
#include "voip_internal.h"

// Holds the engine's call slots and carries the application's requests to the IAX stack and its
// events back. voip_initialize has to run first: it makes the lock, sets up the stack, allocates
// the slot table and starts the audio driver. Placing, selecting, answering and ending a call
// change a slot's state bits under voip_lock, call the stack when the slot has a session, and
// report through voip_post_event to a single sink, either a callback or a window. Some entry
// points call others while holding the lock, so the mutex must let its owner take it again.
PlatMutex voip_lock;
CallAppearance *voip_calls = nullptr;
int voip_num_calls = 0;
// The selection and the two format masks are atomic because voip_selected_call and
// voip_set_formats touch them without taking voip_lock.
std::atomic<int> voip_selected{0};
std::atomic<int> voip_preferred_format{IAX_FORMAT_GSM};
std::atomic<int> voip_allowed_formats{
    IAX_FORMAT_GSM | IAX_FORMAT_ULAW | IAX_FORMAT_ALAW | IAX_FORMAT_G729A};
AudioDriver voip_audio_driver;
int voip_audio_ready = 0;

static VoipEventCallback voip_event_sink = nullptr;
static int voip_audio_type = VOIP_AUDIO_SOUNDCARD;
static VoipSendFunc voip_send_hook = nullptr;
static VoipRecvFunc voip_recv_hook = nullptr;
// 1 from voip_initialize until voip_shutdown, so that a repeated initialisation does not
// initialise a live mutex and a repeated shutdown does nothing.
static int voip_lock_made = 0;

static const char kDefaultCallerIdName[] = "Not Available";
static const char kDefaultCallerIdNumber[] = "6660672748";
static const char kDefaultContext[] = "default";
static const char kHangupCause[] = "Dumped Call";
static const char kRejectCause[] = "Call rejected manually.";

// ---- clock ----

static int64_t (*voip_clock_source)(void) = nullptr;
static int64_t voip_clock_offset_us = 0;
static int voip_clock_anchored = 0;

// A source set here is used as it is, in microseconds, without the wall-clock offset; nullptr
// brings the monotonic clock back.
void voip_set_clock_source(int64_t (*nowUs)(void)) { voip_clock_source = nowUs; }

static int64_t voip_now_us(void) {
    if (voip_clock_source) return voip_clock_source();
    // Anchored once to the wall clock so the seconds still look like a date; from then on
    // only the monotonic source moves it.
    if (!voip_clock_anchored) {
        // The offset is wall time minus monotonic time: with the wall clock at 1000 s and the
        // monotonic one at 30 s it is 970 s, and 5 s later the sum reads 1005 s.
        voip_clock_offset_us = (int64_t)time(nullptr) * 1000000 - plat_monotonic_us();
        voip_clock_anchored = 1;
    }
    return plat_monotonic_us() + voip_clock_offset_us;
}

int GetTimeOfDay(IaxTimeVal *tv, void *) {
    // Microseconds are cut to whole milliseconds before the split: 5678901 us becomes 5678 ms,
    // which gives sec 5 and usec 678000.
    int64_t ms = voip_now_us() / 1000;
    tv->sec = (int32_t)(ms / 1000);
    tv->usec = (int32_t)(ms % 1000) * 1000;
    return 0;
}

IaxTimeVal voip_now(void) {
    IaxTimeVal tv;
    GetTimeOfDay(&tv, nullptr);
    return tv;
}

int64_t voip_elapsed_us(IaxTimeVal a, IaxTimeVal b) {
    // The result is a minus b, negative when a is the earlier. For a = 5 s 100000 us and b = 4 s
    // 900000 us it is 1000000 - 800000 = 200000. The casts come before the multiplication because
    // 32 bits would overflow beyond about 2147 seconds.
    return ((int64_t)a.sec - (int64_t)b.sec) * 1000000 +
           ((int64_t)a.usec - (int64_t)b.usec);
}

void voip_sleep_ms(int ms) {
    if (ms > 0) plat_sleep_ms((unsigned)ms);
}

// ---- events ----

void voip_print_text(const char *text) {
    fprintf(stderr, "%s: ", VOIP_DIAG_TAG);
    fputs(text, stderr);
    fputc('\n', stderr);
}

int voip_post_event(const VoipEvent *event) {
    VoipEventCallback sink = voip_event_sink;
    if (sink) {
        int rc = sink(*event);
        if (rc < 0) {
            fprintf(stderr, "%s: ", VOIP_DIAG_TAG);
            fputs("BIG PROBLEM, event callback returned failure!\n", stderr);
        }
        // Only a positive result ends delivery here. With no sink, or when the sink declines or
        // fails, a text event still reaches standard error, while the other event types are
        // dropped.
        if (rc > 0) return rc;
    }
    if (event->type == VOIP_EVENT_TEXT) voip_print_text(event->ev.text.message);
    return 0;
}

static void voip_post_vtext(int type, int callNo, const char *format, va_list ap) {
    VoipEvent e;
    memset(&e, 0, sizeof e);
    e.type = VOIP_EVENT_TEXT;
    e.ev.text.type = type;
    e.ev.text.callNo = callNo;
    // A message longer than the buffer is cut to 255 characters and stays terminated.
    vsnprintf(e.ev.text.message, sizeof e.ev.text.message, format, ap);
    voip_post_event(&e);
}

void voip_post_text(int type, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    voip_post_vtext(type, 0, format, ap);
    va_end(ap);
}

void voip_post_text_call(int type, int callNo, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    voip_post_vtext(type, callNo, format, ap);
    va_end(ap);
}

void voip_post_levels(float inputDb, float outputDb) {
    VoipEvent e;
    memset(&e, 0, sizeof e);
    e.type = VOIP_EVENT_LEVELS;
    e.ev.levels.input = inputDb;
    e.ev.levels.output = outputDb;
    voip_post_event(&e);
}

void voip_post_state(int callNo) {
    if (callNo < 0 || callNo >= voip_num_calls) return;
    const CallAppearance *c = &voip_calls[callNo];
    VoipEvent e;
    memset(&e, 0, sizeof e);
    e.type = VOIP_EVENT_STATE;
    e.ev.state.callNo = callNo;
    // The event carries a copy of the slot's fields as they are now, so the state bits must be
    // changed before this is called.
    e.ev.state.state = c->state;
    e.ev.state.format = c->format;
    voip_copy_text(e.ev.state.remote, c->remote);
    voip_copy_text(e.ev.state.remoteName, c->remoteName);
    voip_copy_text(e.ev.state.local, c->local);
    voip_copy_text(e.ev.state.localContext, c->localContext);
    voip_post_event(&e);
}

void voip_set_event_callback(VoipEventCallback callback) { voip_event_sink = callback; }

// Meant for the heap copies made by voip_window_poster, whose malloc this free matches; an event
// passed to a callback by value must not come here.
void voip_free_event(VoipEvent *event) { free(event); }

// The pointer leads into the event itself, so it is valid only until the event is freed.
void *voip_event_payload(VoipEvent *event) { return &event->ev; }

#ifdef _WIN32
static HWND voip_post_window = nullptr;
static UINT voip_post_message = 0;

static int voip_window_poster(VoipEvent event) {
    // PostMessage returns before the window handles the message, so the event needs a copy that
    // outlives this call. Once posted, the copy belongs to the receiver; when posting fails it is
    // still ours and is freed here.
    VoipEvent *copy = (VoipEvent *)malloc(sizeof event);
    if (!copy) return -1;
    *copy = event;
    if (!PostMessage(voip_post_window, voip_post_message, 0, (LPARAM)copy)) {
        free(copy);
        return -1;
    }
    // 1 marks the event as consumed, which keeps voip_post_event from also printing text events.
    return 1;
}

void voip_set_event_post_target(HWND window, UINT message) {
    // Window and message are stored before the poster becomes the sink, since the poster reads
    // both. The poster takes the place of any callback set earlier, and a later
    // voip_set_event_callback replaces it in turn.
    voip_post_window = window;
    voip_post_message = message;
    voip_event_sink = voip_window_poster;
}
#endif

// ---- slots ----

void voip_copy_text(char *dst, const char *src) {
    // dst must have room for VOIP_TEXT_LEN bytes, as the size is not passed in. A null src gives
    // an empty string and a longer text is cut to 255 characters.
    snprintf(dst, VOIP_TEXT_LEN, "%s", src ? src : "");
}

int voip_first_free_call(void) {
    for (int i = 0; i < voip_num_calls; i++)
        if (voip_calls[i].state == VOIP_CALL_FREE) return i;
    return -1;
}

int voip_find_call_by_session(IaxSession *session) {
    // Slots without a session hold nullptr, so searching for a null session would match the first
    // of them instead of failing.
    if (!session) return -1;
    for (int i = 0; i < voip_num_calls; i++)
        if (voip_calls[i].session == session) return i;
    return -1;
}

void voip_note_activity(int callNo) {
    if (callNo < 0 || callNo >= voip_num_calls) return;
    voip_calls[callNo].lastActivity = voip_now();
}

void voip_clear_call(int callNo) {
    if (callNo < 0 || callNo >= voip_num_calls) return;
    CallAppearance *c = &voip_calls[callNo];
    // Setting the whole state to 0 drops the selected bit along with the call bits. The state
    // event goes out before the name is wiped, so the application still learns which call ended.
    c->state = VOIP_CALL_FREE;
    c->format = 0;
    c->session = nullptr;
    voip_post_state(callNo);
    // An outgoing call's name is its dial string, secret included: it goes with the call.
    volatile char *name = c->remoteName;
    for (size_t i = 0; i < sizeof c->remoteName; i++) name[i] = 0;
}

void voip_hangup_call(int callNo) {
    if (callNo < 0 || callNo >= voip_num_calls) return;
    CallAppearance *c = &voip_calls[callNo];
    // A free slot is left alone and posts nothing, which lets voip_hangup_all_calls walk the whole
    // table.
    if (c->state == VOIP_CALL_FREE) return;
    // A call whose host did not resolve has no session; it skips the stack but is still reported
    // and cleared.
    if (c->session) IaxHangup(c->session, kHangupCause);
    voip_post_text(VOIP_TEXT_LOCAL_HANGUP, "Call disconnected by client.");
    voip_clear_call(callNo);
}

void voip_hangup_all_calls(void) {
    VoipLockGuard guard;
    for (int i = 0; i < voip_num_calls; i++) voip_hangup_call(i);
}

void voip_network_startup(void) {
    // A failed socket startup ends the process, so voip_initialize has no error return for it.
    if (plat_socket_startup() != 0) exit(1);
}

// ---- the API ----

// The audio driver's text events (a sound device it gave up on) reach the application here.
static void voip_driver_text(int type, const char *text) { voip_post_text(type, "%s", text); }

void voip_set_networking(VoipSendFunc sendFn, VoipRecvFunc recvFn) {
    // Only stored here; voip_initialize hands the functions to the stack, so this must be called
    // before it.
    voip_send_hook = sendFn;
    voip_recv_hook = recvFn;
}

int voip_initialize(int audioType, int numCalls) {
    voip_network_startup();
    if (!voip_lock_made) {
        plat_mutex_init(&voip_lock);
        voip_lock_made = 1;
    }
    VoipLockGuard guard;

    IaxSetClock(GetTimeOfDay);
    IaxSetCallScreen(voip_screen_caller);
    // One replacement function is enough to take this path, and IaxInit is then not called.
    if (voip_send_hook || voip_recv_hook) {
        IaxSetNetworking(voip_send_hook, voip_recv_hook);
    } else if (IaxInit(0) < 0) {
        voip_post_text(VOIP_TEXT_ERROR, "Fatal error: failed to initialize iax with port %d", 0);
        return -1;
    }

    if (numCalls <= 0) numCalls = 1;
    // The new table is allocated before the old one is released, so running out of memory leaves
    // the old slots in place. calloc's zeros also mean VOIP_CALL_FREE and no session.
    CallAppearance *table = (CallAppearance *)calloc((size_t)numCalls, sizeof *table);
    if (!table) {
        voip_post_text(VOIP_TEXT_ERROR, "Fatal error: can't allocate memory");
        return -1;
    }
    if (voip_calls) {
        for (int i = 0; i < voip_num_calls; i++) voip_destroy_codecs(&voip_calls[i]);
        free(voip_calls);
    }
    voip_calls = table;
    voip_num_calls = numCalls;
    voip_audio_type = audioType;
    voip_selected = 0;
    for (int i = 0; i < numCalls; i++) {
        // Each initialisation puts the default caller id in every slot, so voip_set_callerid has
        // to come afterwards.
        voip_copy_text(table[i].callerIdName, kDefaultCallerIdName);
        voip_copy_text(table[i].callerIdNumber, kDefaultCallerIdNumber);
    }
    voip_audio_reset();

    // A second initialisation (tests) lets the driver it replaces go first.
    if (voip_audio_driver.destroy) voip_audio_driver.destroy(&voip_audio_driver);
    memset(&voip_audio_driver, 0, sizeof voip_audio_driver);
    // Both hooks are set after the memset, which would erase them, and before the driver's
    // initialisation, so that they are already in place while it runs.
    voip_audio_driver.post_text = voip_driver_text;
    voip_audio_driver.filters = voip_get_filters;
    voip_audio_ready = 0;
    int rc = audioType == VOIP_AUDIO_FILE ? filedrv_initialize(&voip_audio_driver)
                                          : padrv_initialize(&voip_audio_driver);
    // On a driver failure the new slot table stays in place and voip_audio_ready stays 0.
    if (rc != 0) return -1;
    voip_audio_ready = 1;

    // The format masks go back to their defaults here, so voip_set_formats must follow a
    // successful initialisation to have effect.
    voip_allowed_formats = IAX_FORMAT_GSM | IAX_FORMAT_ULAW | IAX_FORMAT_ALAW | IAX_FORMAT_G729A;
    voip_preferred_format = IAX_FORMAT_GSM;
    return 0;
}

void voip_shutdown(void) {
    if (!voip_lock_made) return;
    // The hangups take the lock and release it before it is destroyed; no other thread may hold or
    // want the lock by then. The slot table stays allocated until the next voip_initialize frees
    // it.
    voip_hangup_all_calls();
    plat_mutex_destroy(&voip_lock);
    voip_lock_made = 0;
}

void voip_set_formats(int preferred, int allowed) {
    voip_preferred_format = preferred;
    voip_allowed_formats = allowed;
}

void voip_set_callerid(const char *name, const char *number) {
    VoipLockGuard guard;
    for (int i = 0; i < voip_num_calls; i++) {
        voip_copy_text(voip_calls[i].callerIdName, name);
        voip_copy_text(voip_calls[i].callerIdNumber, number);
    }
}

// Where the stack's dial-string reading finds the host: behind the first "@" of the address
// (the part before the first "/"), up to a ":" port; runs of separators count as one.
static void voip_find_dial_host(const char *dial, const char **host, size_t *length) {
    const char *p = dial;
    while (*p == '/') p++;
    // Without a "/" the address runs to the end of the string. For "user:pw@host:4569/100" it ends
    // before "/100", the scan passes the "@", and the result points at "host" with length 4.
    const char *end = p + strcspn(p, "/");
    // The search stops at end, so an "@" in the number part is not taken for the end of the user
    // part.
    const char *at = (const char *)memchr(p, '@', (size_t)(end - p));
    if (at) {
        while (p < end && *p == '@') p++;
        while (p < end && *p != '@') p++;
        while (p < end && *p == '@') p++;
    }
    while (p < end && *p == ':') p++;
    const char *stop = p;
    while (stop < end && *stop != ':' && *stop != '@') stop++;
    *host = p;
    *length = (size_t)(stop - p);
}

// The dial string with its host name replaced by the address it resolves to, so that the
// stack, entered under the lock, never waits on a lookup; -1 when the name does not resolve.
static int voip_resolve_dial_string(const char *dial, char *out, size_t size) {
    const char *host;
    size_t length;
    voip_find_dial_host(dial, &host, &length);
    char name[VOIP_TEXT_LEN];
    // A missing host or a name too long for the buffer counts as unresolved, without a lookup.
    if (length == 0 || length >= sizeof name) return -1;
    memcpy(name, host, length);
    name[length] = '\0';
    struct in_addr addr;
    if (plat_resolve_ipv4(name, &addr) != 0) return -1;
    // s_addr is in network byte order, so its bytes in memory already are the four dotted numbers
    // from left to right on any machine.
    const unsigned char *b = (const unsigned char *)&addr.s_addr;
    // Text before and after the host is kept: "user:pw@host:4569/100" changes only at "host", so
    // user part, port and number still reach the stack.
    snprintf(out, size, "%.*s%u.%u.%u.%u%s", (int)(host - dial), dial, b[0], b[1], b[2], b[3],
             host + length);
    return 0;
}

void voip_place_call(const char *dialString) {
    if (!dialString) return;
    // The host is looked up here, before the lock: a slow name server never holds up a pass.
    char resolved[VOIP_TEXT_LEN];
    int reachable = voip_resolve_dial_string(dialString, resolved, sizeof resolved) == 0;
    VoipLockGuard guard;
    if (!voip_calls) return;
    // The selected slot is tested for the active bit rather than for being free, because an idle
    // slot that was selected has state 32, not 0, and can still take the call. With slot 0
    // selected and active, the first free slot is used instead.
    int sel = voip_selected;
    int callNo;
    if (sel >= 0 && sel < voip_num_calls && !(voip_calls[sel].state & VOIP_CALL_ACTIVE))
        callNo = sel;
    else
        callNo = voip_first_free_call();
    if (callNo < 0) {
        voip_post_text(VOIP_TEXT_STATUS, "No free call appearances");
        return;
    }
    // A host that does not resolve gets no session and sends nothing; the call stays silent
    // until the idle check ends it.
    IaxSession *session = reachable ? IaxCreateSession() : nullptr;
    // Nothing in the slot has been written yet, so failing here leaves it as it was.
    if (reachable && !session) {
        voip_post_text(VOIP_TEXT_ERROR, "Can't make new session");
        return;
    }
    CallAppearance *c = &voip_calls[callNo];
    c->session = session;
    // Drops the codecs left from the slot's previous call.
    voip_destroy_codecs(c);
    voip_copy_text(c->remoteName, dialString);
    // The number follows the last "/": nothing of the user part, which holds the secret.
    const char *slash = strrchr(dialString, '/');
    voip_copy_text(c->remote, slash ? slash + 1 : "");
    voip_copy_text(c->local, c->callerIdName);
    voip_copy_text(c->localContext, kDefaultContext);
    c->state = VOIP_CALL_ACTIVE | VOIP_CALL_OUTGOING;
    c->lastActivity = voip_now();
    c->lastPing = c->lastActivity;
    int preferred = voip_preferred_format, allowed = voip_allowed_formats;
    // The result is 0 when the preferred format is not among the allowed ones.
    c->format = preferred & allowed;
    if (session) {
        IaxCall(session, c->callerIdNumber, c->callerIdName, resolved, nullptr, 0, preferred,
                allowed);
        // The stack may still end the session; the slot must not keep it.
        if (!IaxSessionIsValid(session)) c->session = nullptr;
    }
    voip_select_call(callNo);
}

int voip_select_call(int callNo) {
    VoipLockGuard guard;
    if (callNo >= voip_num_calls) {
        voip_post_text(VOIP_TEXT_ERROR, "Error: tried to select out_of_range call %d", callNo);
        return -1;
    }
    // A negative number leaves no call selected and posts no event; hangup, reject and DTMF then
    // do nothing, and voip_place_call looks for a free slot.
    if (callNo < 0) {
        voip_selected = -1;
        return 0;
    }
    int prev = voip_selected;
    if (callNo != prev) {
        if (prev >= 0 && prev < voip_num_calls) voip_calls[prev].state &= ~VOIP_CALL_SELECTED;
        voip_selected = callNo;
        voip_calls[callNo].state |= VOIP_CALL_SELECTED;
    }
    const CallAppearance *c = &voip_calls[callNo];
    // Selecting a ringing incoming call also answers it, and voip_answer_call then posts the
    // state. The outgoing test keeps a call we placed ourselves from being answered while it
    // rings.
    if ((c->state & VOIP_CALL_RINGING) && !(c->state & VOIP_CALL_OUTGOING) && c->session)
        voip_answer_call(callNo);
    else
        voip_post_state(callNo);
    return 0;
}

int voip_selected_call(void) { return voip_selected; }

int voip_answer_call(int callNo) {
    VoipLockGuard guard;
    if (callNo < 0 || callNo >= voip_num_calls) return -1;
    CallAppearance *c = &voip_calls[callNo];
    // Only a ringing incoming call that still has its session: a call that ended just
    // before the user answered must not turn a free slot into a busy one.
    if (!(c->state & VOIP_CALL_ACTIVE) || !(c->state & VOIP_CALL_RINGING) ||
        (c->state & VOIP_CALL_OUTGOING) || !c->session)
        return -1;
    // A selected ringing call goes from 2 + 8 + 32 = 42 to 2 + 16 + 32 = 50: ringing gives way to
    // complete and the other bits stay.
    c->state = (c->state & ~VOIP_CALL_RINGING) | VOIP_CALL_COMPLETE;
    IaxAnswer(c->session);
    voip_post_state(callNo);
    return 0;
}

void voip_hangup_selected_call(void) {
    VoipLockGuard guard;
    int sel = voip_selected;
    if (sel >= 0 && sel < voip_num_calls) voip_hangup_call(sel);
}

void voip_reject_selected_call(void) {
    VoipLockGuard guard;
    int sel = voip_selected;
    // Unlike a hangup this needs a session, since the refusal goes to the peer; a slot without one
    // is left untouched.
    if (sel < 0 || sel >= voip_num_calls || !voip_calls[sel].session) return;
    IaxReject(voip_calls[sel].session, kRejectCause);
    voip_clear_call(sel);
}

void voip_send_dtmf(char digit) {
    VoipLockGuard guard;
    int sel = voip_selected;
    if (sel < 0 || sel >= voip_num_calls) return;
    CallAppearance *c = &voip_calls[sel];
    if ((c->state & VOIP_CALL_ACTIVE) && c->session) IaxSendDtmf(c->session, digit);
}

int voip_call_state(int callNo) {
    VoipLockGuard guard;
    // An out-of-range number gives 0, the same value as a free slot.
    if (callNo < 0 || callNo >= voip_num_calls) return 0;
    return voip_calls[callNo].state;
}

int voip_transfer_call(int callNo, const char *number) {
    VoipLockGuard guard;
    if (callNo < 0 || callNo >= voip_num_calls || !voip_calls[callNo].session) return -1;
    // Past the slot check, the stack's own result is returned unchanged, and the slot's state is
    // not altered here.
    return IaxTransfer(voip_calls[callNo].session, number);
}

int voip_unquelch(int callNo) {
    VoipLockGuard guard;
    if (callNo < 0 || callNo >= voip_num_calls || !voip_calls[callNo].session) return -1;
    return IaxUnquelch(voip_calls[callNo].session);
}
