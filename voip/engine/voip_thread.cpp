// The processing thread: every 5 ms one pass under voip_lock that drains the stack's
// events, keeps calls alive, moves audio and refreshes registrations.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "audio_codec.h"
#include "voip_internal.h"

// Written by the thread that stops the engine, read by the processing thread.
static std::atomic<int> voip_quit_flag{-1};
static PlatThread voip_thread;
// Set after a successful start and cleared before the join, so a repeated start or stop returns 0
// without doing anything more.
static int voip_thread_started = 0;

// A pass that is stuck (a callback that waits on the UI thread) must not hold up exit for good.
static const unsigned kThreadJoinMs = 2000;
// Slept between passes, so the real period is this plus the time a pass takes.
static const int kPassMs = 5;

static const int64_t kPingIdleUs = 10000000;
static const int64_t kPingIntervalUs = 10000000;
static const int64_t kIdleHangupUs = 30000000;
// The longest gap between requests, and the one in use until a server's grant shortens it.
static const int64_t kRefreshUs = 60000000;
static const int kFirstRefreshSeconds = 300;
static const int kRefreshSeconds = 60;

static const char kTimeoutCause[] = "Timed out waiting for ping or activity";
static const char kBusyCause[] = "Too many calls, we're busy!";
static const char kNoCodecCause[] = "Could not negotiate common codec";
static const char kStrangerCause[] = "Calls are taken only from the voice server";

RegistrationEntry *voip_registrations = nullptr;

// Best first: voip_choose_format returns the first entry present in its mask, whatever the bit
// values are.
static const int kFormatPreference[] = {
    IAX_FORMAT_ULAW,  IAX_FORMAT_ALAW,  IAX_FORMAT_SLINEAR, IAX_FORMAT_G726,
    IAX_FORMAT_ADPCM, IAX_FORMAT_GSM,   IAX_FORMAT_ILBC,    IAX_FORMAT_SPEEX,
    IAX_FORMAT_LPC10, IAX_FORMAT_G729A, IAX_FORMAT_G723_1,
};

static void voip_debug(const char *text, int value) {
    fprintf(stderr, "%s: %s %d\n", VOIP_DIAG_TAG, text, value);
}

// ---- thread ----

static void voip_processing_thread_proc(void *) {
    plat_timer_resolution_begin();
    // The test comes last, so one pass is made even when the stop request arrives before the
    // thread gets to run.
    do {
        voip_process_calls();
        plat_sleep_ms(kPassMs);
    } while (voip_quit_flag == 0);
    plat_timer_resolution_end();
}

int voip_start_processing_thread(void) {
    if (voip_thread_started) return 0;
    // Set before the thread exists: if it still read -1, the thread would end after its first
    // pass.
    voip_quit_flag = 0;
    // The platform layer raises the thread to time-critical and reports a refusal itself.
    if (plat_thread_start(&voip_thread, voip_processing_thread_proc, nullptr, 1) != 0) {
        voip_quit_flag = -1;
        return -1;
    }
    voip_thread_started = 1;
    return 0;
}

// Call this without holding voip_lock. A pass waiting for the lock could not finish, and the join
// would run out after kThreadJoinMs.
int voip_stop_processing_thread(void) {
    voip_quit_flag = -1;
    if (!voip_thread_started) return 0;
    voip_thread_started = 0;
    if (plat_thread_join(&voip_thread, kThreadJoinMs) != 0) {
        fprintf(stderr, "%s: processing thread did not stop in time\n", VOIP_DIAG_TAG);
        return -1;
    }
    return 0;
}

void voip_process_calls(void) {
    VoipLockGuard guard;
    if (!voip_calls) return;
    // Events come first so that the later steps see this pass's state: a call the peer has just
    // ended gets no ping and no audio, and a newly accepted format is in place before capture.
    voip_handle_network_events();
    voip_check_pings();
    voip_service_audio();
    voip_refresh_registrations();
}

// ---- registrations ----

static RegistrationEntry *voip_find_registration(IaxSession *session, int *retiredIndex) {
    // Empty retired places hold null, so a null session would otherwise match the first entry that
    // has one. The index is written only when an entry is found.
    if (!session) return nullptr;
    for (RegistrationEntry *r = voip_registrations; r; r = r->next) {
        if (r->session == session) {
            *retiredIndex = -1;
            return r;
        }
        for (int i = 0; i < VOIP_RETIRED_REG_SESSIONS; i++) {
            if (r->retired[i] == session) {
                *retiredIndex = i;
                return r;
            }
        }
    }
    return nullptr;
}

// A negative index means the current session, as voip_find_registration reports it. The pointer is
// cleared with the session so that neither a later lookup nor voip_free_registration meets a
// destroyed one.
static void voip_forget_registration_session(RegistrationEntry *r, int retiredIndex) {
    if (retiredIndex < 0) {
        IaxDestroySession(r->session);
        r->session = nullptr;
    } else {
        IaxDestroySession(r->retired[retiredIndex]);
        r->retired[retiredIndex] = nullptr;
    }
}

// A request still under way when the next one starts is kept only until the stack gives up
// on it; the oldest goes when the room is full.
static void voip_retire_session(RegistrationEntry *r) {
    // An answered request has already been destroyed and its pointer cleared, which leaves nothing
    // to keep.
    if (!r->session) return;
    int slot = -1;
    for (int i = 0; i < VOIP_RETIRED_REG_SESSIONS; i++)
        if (!r->retired[i]) {
            slot = i;
            break;
        }
    if (slot < 0) {
        IaxDestroySession(r->retired[0]);
        // Entries 1 to 3 move down to 0 to 2, which frees the last place for the current session.
        memmove(&r->retired[0], &r->retired[1], sizeof(r->retired[0]) * (VOIP_RETIRED_REG_SESSIONS - 1));
        slot = VOIP_RETIRED_REG_SESSIONS - 1;
    }
    r->retired[slot] = r->session;
    r->session = nullptr;
}

// Address and port must both match; they are compared as stored, in network byte order. The list
// is walked without taking a lock, so the caller has to hold voip_lock.
int voip_is_registration_server(const struct sockaddr_in *address) {
    for (RegistrationEntry *r = voip_registrations; r; r = r->next)
        if (r->address.sin_addr.s_addr == address->sin_addr.s_addr &&
            r->address.sin_port == address->sin_port)
            return 1;
    return 0;
}

// The stack answers a stranger's NEW with one REJECT and keeps no session for it.
const char *voip_screen_caller(const struct sockaddr_in *from) {
    // nullptr lets the call through; otherwise the text is the cause to reject it with.
    return voip_is_registration_server(from) ? nullptr : kStrangerCause;
}

// The entry must be off the list before this runs, as in voip_clear_registrations, because the
// memory is gone afterwards.
static void voip_free_registration(RegistrationEntry *r) {
    if (r->session) IaxDestroySession(r->session);
    for (int i = 0; i < VOIP_RETIRED_REG_SESSIONS; i++)
        if (r->retired[i]) IaxDestroySession(r->retired[i]);
    free(r);
}

void voip_register(const char *user, const char *password, const char *server) {
    if (!user || !password || !server) return;
    // The host is looked up here, before the lock, once: passes never wait on a lookup.
    char text[VOIP_TEXT_LEN];
    voip_copy_text(text, server);
    const char *host;
    int port = IaxSplitHostPort(text, &host);
    struct in_addr addr;
    // addr is filled only by a successful lookup, and the code below reads it only after this flag
    // has been tested.
    int resolved = host && plat_resolve_ipv4(host, &addr) == 0 && port > 0;

    VoipLockGuard guard;
    // The zeros from calloc matter: empty retired places must read as null. A failed lookup and a
    // failed allocation both end in the same report.
    RegistrationEntry *r = resolved ? (RegistrationEntry *)calloc(1, sizeof *r) : nullptr;
    if (!r) {
        voip_post_text(VOIP_TEXT_REG_PROBLEM, "Can't make new registration");
        return;
    }
    r->session = IaxCreateSession();
    if (!r->session) {
        voip_post_text(VOIP_TEXT_ERROR, "Can't make new registration session");
        free(r);
        return;
    }
    r->lastRequest = voip_now();
    r->refreshUs = kRefreshUs;
    voip_copy_text(r->server, server);
    voip_copy_text(r->user, user);
    voip_copy_text(r->password, password);
    r->firstReply = 1;
    r->address.sin_family = AF_INET;
    r->address.sin_addr = addr;
    r->address.sin_port = htons((uint16_t)port);
    // s_addr is in network byte order, so its bytes in memory are already in dotted order on any
    // host.
    const unsigned char *b = (const unsigned char *)&addr.s_addr;
    snprintf(r->addressText, sizeof r->addressText, "%u.%u.%u.%u:%d", b[0], b[1], b[2], b[3], port);
    IaxRegister(r->session, r->addressText, r->user, r->password, kFirstRefreshSeconds);
    // Linked last, once it is complete, so the failure paths above can free the entry without
    // touching the list.
    r->next = voip_registrations;
    voip_registrations = r;
}

void voip_clear_registrations(void) {
    VoipLockGuard guard;
    while (voip_registrations) {
        RegistrationEntry *r = voip_registrations;
        voip_registrations = r->next;
        voip_free_registration(r);
    }
}

void voip_refresh_registrations(void) {
    IaxTimeVal now = voip_now();
    for (RegistrationEntry *r = voip_registrations; r; r = r->next) {
        // Measured from the last request, not from the last reply, so a server that stays silent
        // is still asked again on time.
        if (voip_elapsed_us(now, r->lastRequest) <= r->refreshUs) continue;
        IaxSession *session = IaxCreateSession();
        if (!session) {
            voip_post_text(VOIP_TEXT_REG_PROBLEM, "Can't make new registration session");
            return;
        }
        // Retired only once the new session exists. If creation fails, the earlier request stays
        // current and lastRequest is unchanged, so the next pass tries again.
        voip_retire_session(r);
        r->session = session;
        // Uses the address text built in voip_register, so no name is looked up while voip_lock is
        // held.
        IaxRegister(session, r->addressText, r->user, r->password, kRefreshSeconds);
        r->lastRequest = now;
    }
}

void voip_handle_registration_reply(IaxEvent *event) {
    int retired;
    RegistrationEntry *r = voip_find_registration(event->session, &retired);
    if (!r) {
        voip_post_text(VOIP_TEXT_REG_PROBLEM, "Unexpected registration reply");
        return;
    }
    // Renewed halfway through what the server grants, so that a late or retransmitted
    // request still comes before it lapses; never less often than every minute.
    int64_t granted = event->etype == IAX_EV_REGACK ? (int64_t)event->ies.refresh * 1000000 : 0;
    // A grant of 60 s renews after 30 s; a grant of 300 s would give 150 s and is cut to 60 s. A
    // rejection or a grant of zero leaves the interval as it was.
    if (granted > 0) r->refreshUs = granted / 2 < kRefreshUs ? granted / 2 : kRefreshUs;
    // A late reply to a superseded request still answers the first question.
    if (r->firstReply) {
        // Cleared so that the routine renewals that follow do not post the outcome again.
        r->firstReply = 0;
        if (event->etype == IAX_EV_REGACK)
            voip_post_text(VOIP_TEXT_REG_ACCEPTED, "Registration accepted.");
        else
            voip_post_text(VOIP_TEXT_REG_REJECTED, "Registration rejected.");
    }
    // The reply ends this request, so its session goes now. If it was the current one, the next
    // refresh finds nothing to retire.
    voip_forget_registration_session(r, retired);
}

// ---- calls ----

int voip_choose_format(int mask) {
    for (int f : kFormatPreference)
        if (mask & f) return f;
    return 0;
}

// One format bit out of what the peer named and we allow; 0 when nothing is left.
static int voip_reduce_format(int format) {
    int f = format & voip_allowed_formats;
    // f & (f - 1) drops the lowest set bit, so it is nonzero when two or more formats remain: 6
    // gives 4 and a choice is made, while 4 gives 0 and stays. A single format is kept even if it
    // is not in kFormatPreference.
    if (f & (f - 1)) f = voip_choose_format(f);
    return f;
}

static void voip_handle_new_call(IaxEvent *event) {
    IaxSession *session = event->session;
    struct sockaddr_in peer;
    memset(&peer, 0, sizeof peer);
    IaxGetPeerAddress(&peer, session);
    // Tested before a slot is looked for, so a caller turned away here takes no slot and posts
    // nothing to the application.
    if (!voip_is_registration_server(&peer)) {
        fprintf(stderr, "%s: incoming call from a host that is not our voice server rejected\n",
                VOIP_DIAG_TAG);
        IaxReject(session, kStrangerCause);
        return;
    }
    int callNo = voip_first_free_call();
    if (callNo < 0) {
        voip_post_text(VOIP_TEXT_STATUS, "Incoming Call, but no appearances");
        IaxReject(session, kBusyCause);
        return;
    }
    const IaxIes *ies = &event->ies;
    // Three tries in order: the format the peer named, if we allow it; then our preferred one, if
    // the peer can handle it; then the best that both sides share. Zero after the third means
    // there is nothing in common.
    int format = voip_reduce_format((int)ies->format);
    if (!format) format = voip_preferred_format & (int)ies->capability;
    if (!format) format = voip_choose_format(voip_allowed_formats & (int)ies->capability);
    if (!format) {
        IaxReject(session, kNoCodecCause);
        return;
    }
    CallAppearance *c = &voip_calls[callNo];
    // The slot is written only from here on, after the last rejection, so a refused call leaves it
    // untouched.
    c->format = format;
    fprintf(stderr, "******** At connect Event setting format=%d\n", format);
    fflush(stderr);
    voip_copy_text(c->local, ies->called_number ? ies->called_number : "unknown");
    voip_copy_text(c->localContext, ies->called_context ? ies->called_context : "");
    voip_copy_text(c->remote, ies->calling_number ? ies->calling_number : "unknown");
    voip_copy_text(c->remoteName, ies->calling_name ? ies->calling_name : "unknown");
    c->lastActivity = voip_now();
    // Starting both clocks together puts the first ping ten seconds from now if the peer stays
    // silent.
    c->lastPing = c->lastActivity;
    voip_post_text(VOIP_TEXT_STATUS, "Call from (%s)", c->remote);
    // Codecs left by an earlier call in this slot would carry its coder state into this one.
    voip_destroy_codecs(c);
    c->session = session;
    // Neither OUTGOING nor COMPLETE is set, so voip_service_audio keeps the microphone closed
    // until the call is answered.
    c->state = VOIP_CALL_ACTIVE | VOIP_CALL_RINGING;
    IaxAccept(session, format);
    IaxSendRinging(session);
    voip_post_state(callNo);
    voip_post_text(VOIP_TEXT_STATUS, "Incoming call.");
}

void voip_handle_text_frame(IaxEvent *event, int callNo) {
    char text[VOIP_TEXT_LEN];
    int n = event->datalen;
    if (n < 0) n = 0;
    // Keeps one byte for the terminator; longer text is cut. An empty or negative length skips the
    // copy, so the event's data is not read.
    if (n > VOIP_TEXT_LEN - 1) n = VOIP_TEXT_LEN - 1;
    if (n > 0) memcpy(text, event->data, (size_t)n);
    text[n] = '\0';
    // The peer's text is data, never a format.
    voip_post_text_call(VOIP_TEXT_PEER, callNo, "%s", text);
}

int voip_get_netstats(int callNo, int *rtt, IaxNetStat *local, IaxNetStat *remote) {
    VoipLockGuard guard;
    if (callNo < 0 || callNo >= voip_num_calls) return -1;
    return IaxGetNetStats(voip_calls[callNo].session, rtt, local, remote);
}

void voip_post_netstat(int callNo) {
    VoipEvent e;
    memset(&e, 0, sizeof e);
    // The processing thread comes here with voip_lock held, and voip_get_netstats takes it again,
    // so the lock has to let its owner in a second time. If there are no figures, no event is
    // posted.
    if (voip_get_netstats(callNo, &e.ev.netstat.rtt, &e.ev.netstat.local,
                          &e.ev.netstat.remote) != 0)
        return;
    e.type = VOIP_EVENT_NETSTAT;
    e.ev.netstat.callNo = callNo;
    voip_post_event(&e);
}

void voip_handle_call_event(IaxEvent *event, int callNo) {
    CallAppearance *c = &voip_calls[callNo];
    // Placed before the switch so that an event of any type counts as activity, comfort noise and
    // pongs included.
    voip_note_activity(callNo);
    int outgoing = (c->state & VOIP_CALL_OUTGOING) != 0;
    switch (event->etype) {
    case IAX_EV_ACCEPT: {
        // Accept and answer belong to our own calls: a caller's ANSWER must not open the
        // microphone of a call the user has not answered.
        if (!outgoing) break;
        // Reduced to a single bit because voip_create_codec switches on exact format values; a
        // mask of several would match no case.
        int format = voip_reduce_format((int)event->ies.format);
        fprintf(stderr, "************ outgoing call remote accepted, format=%d\n", format);
        fflush(stderr);
        if (!format) {
            // Sent while the slot still holds the session, before the call is cleared.
            IaxReject(c->session, kNoCodecCause);
            voip_post_text(VOIP_TEXT_REMOTE_HANGUP, "Call rejected.");
            voip_clear_call(callNo);
            break;
        }
        c->state |= VOIP_CALL_RINGING;
        c->format = format;
        voip_post_state(callNo);
        voip_post_text(VOIP_TEXT_STATUS, "Ringing Out..");
        break;
    }
    case IAX_EV_HANGUP:
        voip_post_text(VOIP_TEXT_REMOTE_HANGUP, "Call disconnected.");
        voip_clear_call(callNo);
        break;
    case IAX_EV_REJECT:
        voip_post_text(VOIP_TEXT_REMOTE_HANGUP, "Call rejected.");
        voip_clear_call(callNo);
        break;
    case IAX_EV_VOICE:
        voip_handle_voice(event, callNo);
        break;
    case IAX_EV_RINGING:
    case IAX_EV_CNG:
        break;
    case IAX_EV_PONG:
        voip_post_netstat(callNo);
        break;
    case IAX_EV_ANSWER:
        if (!outgoing) break;
        // The outgoing bit stays, so capture that began before the answer goes on. The call keeps
        // the format settled at ACCEPT; the one in the answer is only logged.
        c->state = (c->state & ~VOIP_CALL_RINGING) | VOIP_CALL_COMPLETE;
        fprintf(stderr, "************ 22 outgoing call remote accepted, format=%d\n",
                (int)event->ies.format);
        fflush(stderr);
        voip_post_state(callNo);
        voip_post_text(VOIP_TEXT_STATUS, "Call answered");
        break;
    case IAX_EV_TEXT:
        voip_handle_text_frame(event, callNo);
        break;
    default:
        voip_post_text(VOIP_TEXT_STATUS, "Unknown event: %d for call %d", event->etype, callNo);
        break;
    }
}

// An event for a session no call holds.
static void voip_handle_stray_event(IaxEvent *event) {
    int type = event->etype;
    if (type == IAX_EV_REGACK || type == IAX_EV_REGREJ) {
        voip_handle_registration_reply(event);
    } else if (type == IAX_EV_REGREQ) {
        voip_post_text(VOIP_TEXT_REG_PROBLEM,
                       "Registration requested by someone, but we don't understand!");
    } else if (type == IAX_EV_NEW) {
        voip_handle_new_call(event);
    } else {
        // Filled only when a registration is found, so it is read only inside the branch that
        // tests r.
        int retired;
        RegistrationEntry *r =
            type == IAX_EV_TIMEOUT ? voip_find_registration(event->session, &retired) : nullptr;
        if (r) {
            // The only sign of a silent server; the sign-in waits for it.
            voip_post_text(VOIP_TEXT_UNKNOWN_SESSION,
                           "Event (type %d) for a non-existant session.  Dropping", type);
            voip_forget_registration_session(r, retired);
        } else {
            // A stranger's datagram must neither end a call nor spoil a sign-in.
            voip_debug("dropped an event for a session we do not hold, type", type);
        }
    }
}

void voip_handle_network_events(void) {
    IaxEvent *event;
    while ((event = IaxGetEvent(0)) != nullptr) {
        int callNo = voip_find_call_by_session(event->session);
        if (callNo >= 0)
            voip_handle_call_event(event, callNo);
        else
            voip_handle_stray_event(event);
        // Freed as soon as the handler returns, so a handler must copy whatever text or payload it
        // wants to keep, as voip_handle_new_call does.
        IaxFreeEvent(event);
    }
}

void voip_check_pings(void) {
    IaxTimeVal now = voip_now();
    for (int i = 0; i < voip_num_calls; i++) {
        CallAppearance *c = &voip_calls[i];
        if (!(c->state & VOIP_CALL_ACTIVE)) continue;
        int64_t idle = voip_elapsed_us(now, c->lastActivity);
        int64_t sincePing = voip_elapsed_us(now, c->lastPing);
        // With no activity at all, pings go out at about 10, 20 and 30 seconds. Sending one skips
        // the hang-up test for that pass, so the call ends on a pass just after the third, once
        // the idle time is over 30 seconds.
        if (idle < kPingIdleUs) continue;
        // At least (not more than) ten seconds: with strictly more, a steady pass rhythm
        // always reaches the 30-s hang-up just before the third ping is due.
        if (sincePing >= kPingIntervalUs) {
            c->lastPing = now;
            if (c->session) IaxSendPing(c->session);
            continue;
        }
        if (idle > kIdleHangupUs) {
            // The peer is told first, while the slot still holds the session; clearing the slot
            // comes last.
            if (c->session) IaxHangup(c->session, kTimeoutCause);
            voip_post_text(VOIP_TEXT_STATUS, "call %d timed out (ping/act = %ld/%ld)", i,
                           (long)(sincePing / 1000000), (long)(idle / 1000000));
            voip_clear_call(i);
        }
    }
}

// Sends a frame that is already encoded, on any call that has a session, selected or not. It goes
// past capture, so the silence test and the input mute do not apply. The caller must give the
// sample count that matches the data.
int voip_send_voice_frame(int callNo, int format, const uint8_t *data, int length, int samples) {
    VoipLockGuard guard;
    if (callNo < 0 || callNo >= voip_num_calls || !voip_calls[callNo].session) return -1;
    return IaxSendVoice(voip_calls[callNo].session, format, data, length, samples);
}
