// The stack's core state: socket, session list, call numbers, matching, the scheduler
// queue, the pinger and the diagnostics.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "iax_internal.h"

// Holds the stack's global state and the two linked lists it runs on: the sessions, and a queue of
// events, frames and callbacks sorted by due time. IaxInit opens the socket and seeds the call
// numbers; incoming datagrams are then matched to sessions by address and call number. Queue
// entries point at sessions, so freeing a session first drops or disarms its entries, and a
// session still named by an event stays allocated until that event is freed. Nothing here takes a
// lock, so calls must not overlap between threads.
static int DefaultSend(PlatSocket s, const void *buf, int len, int flags,
                       const struct sockaddr *to, int tolen) {
  return (int)sendto(s, (const char *)buf, len, flags, to, tolen);
}

static int DefaultRecv(PlatSocket s, void *buf, int len, int flags, struct sockaddr *from,
                       int *fromlen) {
  plat_socklen_t l = (plat_socklen_t)*fromlen;
  int r = (int)recvfrom(s, (char *)buf, len, flags, from, &l);
  *fromlen = (int)l;
  return r;
}

// Monotonic time keeps deadlines steady when the system date is changed. It is cut to whole
// milliseconds: 12345678 us becomes 12 s and 345000 us.
static int DefaultClock(IaxTimeVal *now, void *) {
  int64_t us = plat_monotonic_us();
  int64_t ms = us / 1000;
  now->sec = (int32_t)(ms / 1000);
  now->usec = (int32_t)(ms % 1000) * 1000;
  return 0;
}

static void DefaultOutput(const char *text) { fputs(text, stdout); }
static void DefaultError(const char *text) { fprintf(stderr, "WARNING: %s", text); }

// The defaults are in place from the start, so the clock and the hooks can be called before
// IaxInit. The values are positional and must follow the field order of IaxState.
IaxState g_iax = {
    PLAT_INVALID_SOCKET, IAX_MAX_RETRIES, DefaultSend, DefaultRecv, 0, 10, 1, 1, 1,
    nullptr,             nullptr,         "",          DefaultClock, DefaultOutput,
    DefaultError,        nullptr,
};

// On Windows the root of drive C; elsewhere a file of that name in the current folder.
static const char kDefaultDebugPath[] = "c:\\debug.txt";
// Repeats kDefaultDebugPath, because an array cannot be initialised from another one; change both
// together.
static char g_debug_path[260] = "c:\\debug.txt";
// Opened by the first line logged, not when debugging is enabled.
static FILE *g_debug_file;
static int g_debug_failed;  // opening failed once: stop trying
// Any stray datagram adds a line, so the file stops growing at a size: one last line says
// so and nothing more is written until the stack is pointed at a file again.
static const long kDefaultDebugLimit = 8L * 1024 * 1024;
// Printed with g_debug_limit as its argument, so %ld and that variable's type must agree.
static const char kDebugFullLine[] = "Debug log stopped at its limit of %ld characters.\n";
static long g_debug_limit = kDefaultDebugLimit;
static long g_debug_written;
static int g_debug_full;

// Clock and time arithmetic.
void IaxSetClock(IaxClockFn clock) { g_iax.clock = clock ? clock : DefaultClock; }

// Due times and timestamps both come from this clock. Replacing it while entries are queued shifts
// when they fall due.
void IaxNow(IaxTimeVal *now) { g_iax.clock(now, nullptr); }

// Also takes negative steps, which the drift in IaxCalcTimestamp needs: adding -30 to 5 s and
// 10000 us gives -20000 us, which becomes 4 s and 980000 us. One carry is enough because the
// remainder stays under a second.
IaxTimeVal IaxAddMs(IaxTimeVal tv, int ms) {
  tv.sec += ms / 1000;
  tv.usec += (ms % 1000) * 1000;
  if (tv.usec >= 1000000) {
    tv.usec -= 1000000;
    tv.sec++;
  } else if (tv.usec < 0) {
    tv.usec += 1000000;
    tv.sec--;
  }
  return tv;
}

// Compares correctly only if usec lies within 0 to 999999, which is why the additions in this file
// carry into sec.
int IaxTimeCmp(const IaxTimeVal *a, const IaxTimeVal *b) {
  if (a->sec != b->sec) return a->sec < b->sec ? -1 : 1;
  if (a->usec != b->usec) return a->usec < b->usec ? -1 : 1;
  return 0;
}

// Diagnostics.
void IaxSetOutputHook(IaxOutputFn fn) { g_iax.output = fn ? fn : DefaultOutput; }
void IaxSetErrorHook(IaxOutputFn fn) { g_iax.error = fn ? fn : DefaultError; }
// The hook sees the address of each caller asking for a new session; a text it returns refuses the
// call with that cause, null lets it in. With no hook set, no caller is refused this way.
void IaxSetCallScreen(IaxCallScreenFn screen) { g_iax.screen = screen; }
void IaxEnableDebug(void) { g_iax.debug = 1; }
void IaxDisableDebug(void) { g_iax.debug = 0; }

// Clears the failed and full flags too, so this is the way to restart a stopped log. The new file
// is opened by the next logged line, which empties an existing one; the limit stays as set.
void IaxSetDebugPath(const char *path) {
  if (g_debug_file) fclose(g_debug_file);
  g_debug_file = nullptr;
  g_debug_failed = 0;
  g_debug_written = 0;
  g_debug_full = 0;
  snprintf(g_debug_path, sizeof(g_debug_path), "%s", path ? path : kDefaultDebugPath);
}

// Zero or less restores the default. Raising the limit does not revive a log that has already
// stopped, since g_debug_full stays set.
void IaxSetDebugLimit(long characters) {
  g_debug_limit = characters > 0 ? characters : kDefaultDebugLimit;
}

void IaxDebugLog(const char *file, int line, const char *fmt, ...) {
  if (!g_iax.debug || g_debug_failed || g_debug_full) return;
  if (!g_debug_file) {
    g_debug_file = fopen(g_debug_path, "w+");
    if (!g_debug_file) {
      g_debug_failed = 1;
      return;
    }
  }
  // Tested before a line is written, so the file can pass the limit by the length of one line plus
  // the closing notice.
  if (g_debug_written >= g_debug_limit) {
    fprintf(g_debug_file, kDebugFullLine, g_debug_limit);
    fflush(g_debug_file);
    g_debug_full = 1;
    return;
  }
  int n = fprintf(g_debug_file, "%s line %d: ", file, line);
  if (n > 0) g_debug_written += n;
  va_list ap;
  // The list is started right before its one use; the prefix above has its own fprintf and does
  // not consume it.
  va_start(ap, fmt);
  n = vfprintf(g_debug_file, fmt, ap);
  va_end(ap);
  if (n > 0) g_debug_written += n;
}

void IaxSetLastError(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(g_iax.last_error, sizeof(g_iax.last_error), fmt, ap);
  va_end(ap);
}

// Points at the shared buffer, which the next error overwrites, so copy the text to keep it.
const char *IaxLastError(void) { return g_iax.last_error; }

void IaxOutput(const char *text) { g_iax.output(text); }

// Text beyond 255 characters is cut. The hook gets a buffer on this stack frame, so it must copy
// what it wants to keep.
void IaxError(const char *fmt, ...) {
  char text[256];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(text, sizeof(text), fmt, ap);
  va_end(ap);
  g_iax.error(text);
}

// Frees an unlinked session, or leaves that to the last event that still names it.
static void Release(IaxSession *s) {
  // An event handed to the engine still holds its session pointer, and IaxFreeEvent follows it, so
  // the memory has to last that long.
  if (s->event_refs > 0)
    s->unlinked = 1;
  else
    free(s);
}

// Undoes the count taken in IaxEventNew. The last event of an unlinked session frees it here, so
// the caller must not touch the session afterwards.
void IaxSessionEventGone(IaxSession *s) {
  if (--s->event_refs == 0 && s->unlinked) free(s);
}

// Socket.
static int RandomSeed(void) {
  uint32_t r = 0;
  if (plat_random_bytes(&r, sizeof(r)) < 0) {
    // No secure source: fall back to the clock rather than a fixed number.
    IaxTimeVal now;
    IaxNow(&now);
    r = (uint32_t)now.sec * 1000003u ^ (uint32_t)now.usec ^ (uint32_t)plat_monotonic_us();
  }
  // The result lies between 1 and 32767: call numbers have 15 bits on the wire, and 0 stands for
  // no call number.
  return (int)(r % 32767) + 1;
}

// Returns the bound port, 0 if a socket is already open, or -1 on failure, so 0 is not an error.
// With a replaced receive function no socket is made and port comes back unchanged.
int IaxInit(int port) {
  if (!g_iax.recv_replaced) {
    if (g_iax.sock != PLAT_INVALID_SOCKET) {
      IAX_DEBUG("Already initialized.");
      return 0;
    }
    if (plat_socket_startup() < 0 ||
        (g_iax.sock = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)) == PLAT_INVALID_SOCKET) {
      g_iax.sock = PLAT_INVALID_SOCKET;
      IAX_DEBUG("Unable to allocate UDP socket\n");
      IaxSetLastError("Unable to allocate UDP socket\n");
      return -1;
    }
    if (port == 0) port = IAX_DEFAULT_PORT;
    struct sockaddr_in sin;
    memset(&sin, 0, sizeof(sin));
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_ANY);
    if (port > 0) {
      sin.sin_port = htons((uint16_t)port);
      if (bind(g_iax.sock, (struct sockaddr *)&sin, sizeof(sin)) < 0) {
        IAX_DEBUG("Unable to bind to preferred port.  Using random one instead.");
        // Port 0 lets the system choose; getsockname below then finds out which port it was.
        sin.sin_port = 0;
        bind(g_iax.sock, (struct sockaddr *)&sin, sizeof(sin));
      }
    }
    plat_socklen_t len = sizeof(sin);
    if (getsockname(g_iax.sock, (struct sockaddr *)&sin, &len) < 0) {
      plat_socket_close(g_iax.sock);
      g_iax.sock = PLAT_INVALID_SOCKET;
      IAX_DEBUG("Unable to figure out what I'm bound to.");
      IaxSetLastError("Unable to determine bound port number.");
      return -1;
    }
    // IaxGetEvent reads on until the socket is empty. On a blocking socket that last read would
    // hang the poll.
    if (plat_socket_set_nonblocking(g_iax.sock) < 0) {
      plat_socket_close(g_iax.sock);
      g_iax.sock = PLAT_INVALID_SOCKET;
      IAX_DEBUG("Unable to set non-blocking mode.");
      IaxSetLastError("Unable to set non-blocking mode.");
      return -1;
    }
    port = ntohs(sin.sin_port);
  }
  // Unpredictable numbers: a guessed call number lets anyone on the path inject frames.
  g_iax.callno_seed = RandomSeed();
  g_iax.transfer_id_seed = RandomSeed();
  IAX_DEBUG("Started on port %d\n", port);
  return port;
}

// Sessions copy the send function when created, so existing ones keep theirs; the receive function
// changes at once. A non-null recvfn also makes IaxInit skip the socket.
void IaxSetNetworking(IaxSendFn sendfn, IaxRecvFn recvfn) {
  g_iax.sendfn = sendfn ? sendfn : DefaultSend;
  g_iax.recvfn = recvfn ? recvfn : DefaultRecv;
  g_iax.recv_replaced = recvfn != nullptr;
}

PlatSocket IaxGetSocket(void) { return g_iax.sock; }

void IaxShutdown(void) {
  // The queue goes first: freeing its events drops their hold on the sessions, so the loop below
  // can free those whose events were all queued.
  while (g_iax.queue) {
    IaxSchedEntry *e = g_iax.queue;
    g_iax.queue = e->next;
    if (e->event) IaxFreeEvent(e->event);
    if (e->frame) IaxFrameFree(e->frame);
    free(e);
  }
  while (g_iax.sessions) {
    IaxSession *s = g_iax.sessions;
    g_iax.sessions = s->next;
    // A session whose event the engine still holds is only marked here and goes when that event is
    // freed.
    Release(s);
  }
  if (g_iax.sock != PLAT_INVALID_SOCKET) plat_socket_close(g_iax.sock);
  g_iax.sock = PLAT_INVALID_SOCKET;
  g_iax.sendfn = DefaultSend;
  g_iax.recvfn = DefaultRecv;
  g_iax.recv_replaced = 0;
  g_iax.callno_seed = 1;
  g_iax.transfer_id_seed = 1;
  g_iax.last_error[0] = '\0';
  g_iax.screen = nullptr;
}

// Sessions.
IaxSession *IaxCreateSession(void) {
  // The zeroed fields carry meaning: a zero offset or rxcore means that clock has not started, and
  // peercallno 0 that the peer's number is not yet known.
  IaxSession *s = (IaxSession *)calloc(1, sizeof(IaxSession));
  if (!s) return nullptr;
  // Without a known format, incoming mini frames are dropped, and the first outgoing voice frame
  // must be a full one.
  s->voiceformat = -1;
  s->svoiceformat = -1;
  s->pingtime = 30;
  s->callno = g_iax.callno_seed++;
  // Wraps past 0, which the lookups treat as no call, and stays within 15 bits because the top bit
  // marks a full frame.
  if (g_iax.callno_seed > 32767) g_iax.callno_seed = 1;
  s->sendto = g_iax.sendfn;
  s->next = g_iax.sessions;
  g_iax.sessions = s;
  return s;
}

// Only compares the pointer and never follows it, so it can be asked about a session that may
// already be freed. Closing sessions still count as listed.
int IaxSessionInList(const IaxSession *s) {
  if (!s) return 0;
  for (IaxSession *c = g_iax.sessions; c; c = c->next) {
    if (c == s) return 1;
  }
  return 0;
}

int IaxSessionIsValid(const IaxSession *s) {
  // A closing session is already ended for its owner.
  for (IaxSession *c = g_iax.sessions; c; c = c->next) {
    // Any nonzero result means valid. A closing session gives 0, which makes IaxHandleEvent
    // discard its remaining events.
    if (c == s) return c->closing ? 0 : -1;
  }
  return 0;
}

// Unlinks queued events of the session and its pinger; with cancel, its queued frames
// are marked never to be sent again.
static void DropQueuedWork(IaxSession *s, int cancel) {
  // Walking by the address of the link lets an entry be removed without treating the head as a
  // special case.
  IaxSchedEntry **pp = &g_iax.queue;
  while (*pp) {
    IaxSchedEntry *e = *pp;
    // The frame stays queued until its time comes; IaxRetransmitDue then sees -1 and frees it
    // without looking at the session.
    if (cancel && e->frame && e->frame->session == s) e->frame->retries = -1;
    int drop = (e->event && e->event->session == s) ||
               (e->func == IaxPinger && e->arg == (void *)s);
    if (drop) {
      *pp = e->next;
      if (e->event) IaxFreeEvent(e->event);
      free(e);
    } else {
      pp = &e->next;
    }
  }
}

void IaxFreeSession(IaxSession *s) {
  if (!s) return;
  // Must run while the session is still linked: freeing the events lowers event_refs, and Release
  // then decides by what is left.
  DropQueuedWork(s, 1);
  for (IaxSession **pp = &g_iax.sessions; *pp; pp = &(*pp)->next) {
    if (*pp == s) {
      *pp = s->next;
      Release(s);
      return;
    }
  }
}

void IaxDestroySession(IaxSession *s) { IaxFreeSession(s); }

void IaxEndSession(IaxSession *s) {
  if (!IaxSessionInList(s)) return;
  // Without a final frame on its way there is nothing to wait for, and the session goes at once.
  if (!s->final_pending) {
    IaxFreeSession(s);
    return;
  }
  // The peer takes frames in order: everything still unacknowledged before the final
  // frame keeps being retransmitted, or the final frame could never be accepted.
  s->closing = 1;
  // Events and the pinger go, but the frames stay queued with their retries, since the peer still
  // needs them.
  DropQueuedWork(s, 0);
}

IaxSession *IaxFindSessionByCallno(int callno) {
  if (callno == 0) return nullptr;
  for (IaxSession *s = g_iax.sessions; s; s = s->next) {
    if (s->callno == callno) return s;
  }
  return nullptr;
}

int IaxGetNetStats(IaxSession *s, int *rtt, IaxNetStat *, IaxNetStat *remote) {
  if (!IaxSessionIsValid(s)) return -1;
  if (rtt) *rtt = s->pingtime;
  if (remote) *remote = s->remote_netstats;
  return 0;
}

void IaxSetPrivate(IaxSession *s, void *pvt) { s->pvt = pvt; }
void *IaxGetPrivate(IaxSession *s) { return s->pvt; }
void IaxSetSessionSendto(IaxSession *s, IaxSendFn fn) { s->sendto = fn; }
void IaxGetPeerAddress(struct sockaddr_in *out, IaxSession *s) { *out = s->peeraddr; }

// Matching.
int IaxAddressDiffers(const struct sockaddr_in *a, const struct sockaddr_in *b) {
  // Both sides are in network byte order, so they compare without conversion. A memcmp of the
  // whole structure would also compare padding, which need not match.
  return a->sin_addr.s_addr != b->sin_addr.s_addr || a->sin_port != b->sin_port;
}

int IaxMatchSession(const struct sockaddr_in *sin, int callno, int dcallno, IaxSession *s) {
  // During a transfer the peer may write from the new address while the old one still matches
  // below.
  if (s->transferring && !IaxAddressDiffers(sin, &s->transfer) && dcallno == s->callno)
    return 1;
  if (!IaxAddressDiffers(sin, &s->peeraddr) && dcallno == s->callno && dcallno != 0) {
    // The first answer to a call we placed tells us the peer's number, so this match also changes
    // the session.
    if (s->peercallno == 0) s->peercallno = callno;
    return 1;
  }
  return 0;
}

// Covers frames that do not name our number, such as mini frames, by the peer's own number and
// address. While a transfer is under way only the transfer address is accepted.
int IaxForwardMatch(const struct sockaddr_in *sin, int callno, int, IaxSession *s) {
  if (callno != s->peercallno) return 0;
  const struct sockaddr_in *addr = s->transferring ? &s->transfer : &s->peeraddr;
  return !IaxAddressDiffers(sin, addr);
}

IaxSession *IaxFindSession(const struct sockaddr_in *sin, int callno, int dcallno,
                           int makenew) {
  // All sessions are tried for the exact match first, so a looser match on an earlier session
  // cannot win over it.
  for (IaxSession *s = g_iax.sessions; s; s = s->next) {
    if (IaxMatchSession(sin, callno, dcallno, s)) return s;
  }
  for (IaxSession *s = g_iax.sessions; s; s = s->next) {
    if (IaxForwardMatch(sin, callno, dcallno, s)) return s;
  }
  // Only a NEW may open a session (the caller decides); anything else is no one's.
  if (makenew && dcallno == 0) {
    IaxSession *s = IaxCreateSession();
    if (!s) return nullptr;
    s->peercallno = callno;
    s->peeraddr = *sin;
    // The first ping follows after 2 s; from then on IaxPinger sets its own next run.
    IaxSchedule(nullptr, nullptr, IaxPinger, s, 2000);
    IAX_DEBUG("Making new session, peer callno %d, our callno %d\n", callno, s->callno);
    return s;
  }
  IAX_DEBUG("No session, peer = %d, us = %d\n", callno, dcallno);
  return nullptr;
}

// Scheduler queue.
int IaxSchedule(IaxEvent *event, IaxFrame *frame, void (*func)(void *), void *arg, int ms) {
  // One of the three is expected per entry. On a result of -1 the event or frame still belongs to
  // the caller, which has to free it.
  if (!event && !frame && !func) {
    IAX_DEBUG("No event, no frame, no func?  what are we scheduling?\n");
    return -1;
  }
  IaxSchedEntry *e = (IaxSchedEntry *)calloc(1, sizeof(IaxSchedEntry));
  if (!e) {
    IAX_DEBUG("Out of memory!\n");
    return -1;
  }
  IaxNow(&e->when);
  e->when.sec += ms / 1000;
  e->when.usec += (ms % 1000) * 1000;
  // At 900000 us, a delay of 2300 ms gives 1200000 us, carried to 3 s more and 200000 us.
  if (e->when.usec >= 1000000) {
    e->when.usec -= 1000000;
    e->when.sec++;
  }
  e->event = event;
  e->frame = frame;
  e->func = func;
  e->arg = arg;
  // Entries with the same due time keep the order in which they were added, so voice queued with
  // no delay comes out as it arrived.
  IaxSchedEntry **pp = &g_iax.queue;
  while (*pp && IaxTimeCmp(&(*pp)->when, &e->when) <= 0) pp = &(*pp)->next;
  e->next = *pp;
  *pp = e;
  return 0;
}

// The queue is sorted, so checking the head is enough. The entry is unlinked before the caller
// acts on it, leaving handlers free to change the queue; the caller frees it.
IaxSchedEntry *IaxPopDueEntry(const IaxTimeVal *now) {
  IaxSchedEntry *e = g_iax.queue;
  if (!e || IaxTimeCmp(&e->when, now) > 0) return nullptr;
  g_iax.queue = e->next;
  e->next = nullptr;
  return e;
}

// Gives -1 for an empty queue, which IaxGetEvent takes as waiting without limit, and 0 when the
// head is due or less than 1 ms away.
int IaxTimeToNextEvent(void) {
  if (!g_iax.queue) return -1;
  IaxTimeVal now;
  IaxNow(&now);
  int64_t ms = ((int64_t)g_iax.queue->when.sec - now.sec) * 1000 +
               ((int64_t)g_iax.queue->when.usec - now.usec) / 1000;
  return ms < 0 ? 0 : (int)ms;
}

void IaxPinger(void *arg) {
  IaxSession *s = (IaxSession *)arg;
  // Returning without scheduling again ends the chain of pings for a session that is gone or
  // closing.
  if (!IaxSessionInList(s) || s->closing) return;
  IaxSendPing(s);
  IaxSchedule(nullptr, nullptr, IaxPinger, s, g_iax.ping_interval * 1000);
}

void IaxCancelRetransmissions(IaxSession *s) {
  for (IaxSchedEntry *e = g_iax.queue; e; e = e->next) {
    // Marks instead of unlinking, as in DropQueuedWork; the memory is released when each entry
    // falls due.
    if (e->frame && e->frame->session == s) e->frame->retries = -1;
  }
}
