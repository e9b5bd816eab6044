// Call control, the dial string, registration and the answers to challenges.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "iax_internal.h"
#include "md5.h"

// Turns call, registration and media requests into frames: each sender builds its information
// elements or payload and hands them to the IaxSendCommand family. IaxCall, IaxRegister and
// IaxUnregister must come first on an outgoing session, because they resolve the peer into
// s->peeraddr and leave the user name and secret in the session. The handlers for received frames
// later read that state to answer a challenge or check the chosen format. A handler owns its
// event: it either returns it with etype set, for the engine to free, or frees it and returns
// nullptr. The secret itself stays local and leaves as an MD5 digest.
static const char kDefaultHangupCause[] = "Normal clearing";
static const char kDefaultRejectCause[] = "Unspecified";
static const char kNoCodecCause[] = "Unable to negotiate codec";
static const char kInsecureAuthCause[] = "No MD5 challenge offered";
// The one %d takes the AUTHMETHODS bits; the same text goes to the last error, the debug log and
// the error hook.
static const char kInsecureAuthError[] =
    "Refusing to send the secret in clear: no MD5 challenge offered (methods %d)\n";

// Cuts src to size - 1 characters and terminates it. A null src empties the field, so registering
// without a secret clears an earlier one.
static void CopyText(char *dst, size_t size, const char *src) {
  snprintf(dst, size, "%s", src ? src : "");
}

// Takes "[user[:secret]@]host[:port][/exten[@context]]". For "bob:pw@pbx:4570/100@office" it
// yields user bob, secret pw, host pbx, port 4570, exten 100 and context office. The fields point
// into d->copy, which is cut up in place, so they live no longer than d; missing parts stay null.
void IaxParseDialString(IaxDialString *d, const char *dialstr) {
  memset(d, 0, sizeof(*d));
  d->port = IAX_DEFAULT_PORT;
  CopyText(d->copy, sizeof(d->copy), dialstr);
  char *cursor = d->copy;
  // The slash is split first because "@" has two meanings: before it the user ends, behind it the
  // context starts. In "pbx/100@office" the address is just "pbx", so no user is found.
  char *address = IaxNextField(&cursor, '/');
  char *number = IaxNextField(&cursor, '/');
  char *userpart = nullptr;
  char *hostpart = address;
  if (address && strchr(address, '@')) {
    cursor = address;
    userpart = IaxNextField(&cursor, '@');
    hostpart = IaxNextField(&cursor, '@');
  }
  if (userpart) {
    if (strchr(userpart, ':')) {
      cursor = userpart;
      d->username = IaxNextField(&cursor, ':');
      d->secret = IaxNextField(&cursor, ':');
    } else {
      d->username = userpart;
    }
  }
  // Replaces the default port even when the text names none, since the split returns 4569 for
  // that; a port that is no number becomes 0.
  if (hostpart) d->port = IaxSplitHostPort(hostpart, &d->host);
  if (number) {
    cursor = number;
    d->exten = IaxNextField(&cursor, '@');
    d->context = IaxNextField(&cursor, '@');
  }
}

// Writes *out only on success, so a failed lookup keeps the session's previous peer address. The
// port comes from IaxSplitHostPort and is within 0 to 65535, so the cast loses nothing.
static int ResolvePeer(struct sockaddr_in *out, const char *host, int port) {
  struct in_addr addr;
  if (!host || plat_resolve_ipv4(host, &addr) < 0) {
    IaxSetLastError("Invalid hostname: %s", host ? host : "");
    return -1;
  }
  memset(out, 0, sizeof(*out));
  out->sin_family = AF_INET;
  out->sin_addr = addr;
  out->sin_port = htons((uint16_t)port);
  return 0;
}

// Sends a NEW built from the dial string and returns the result of the send. A host that does not
// resolve costs the caller the session: it goes to IaxFreeSession and must not be used again. A
// null dial string or an invalid session returns -1 before anything is touched.
int IaxCall(IaxSession *s, const char *cidnum, const char *cidname, const char *dialstr,
            const char *lang, int wait, int format, int capability) {
  if (!dialstr) {
    IaxSetLastError("Invalid IAX Call Handle\n");
    IAX_DEBUG("Invalid IAX Call Handle\n");
    return -1;
  }
  if (!IaxSessionIsValid(s)) {
    IaxSetLastError("No private structure for packet?\n");
    return -1;
  }
  IaxIeBuffer ied;
  // The buffer is not initialised, and the append functions write at pos, so pos has to be zeroed
  // before the first element.
  ied.pos = 0;
  IaxIeAppendShort(&ied, IAX_IE_VERSION, 2);
  if (cidnum) IaxIeAppendStr(&ied, IAX_IE_CALLING_NUMBER, cidnum);
  if (cidname) IaxIeAppendStr(&ied, IAX_IE_CALLING_NAME, cidname);
  // Kept because IaxHandleAccept later tests the peer's chosen format against it.
  s->capability = capability;
  IaxIeAppendInt(&ied, IAX_IE_FORMAT, (uint32_t)format);
  IaxIeAppendInt(&ied, IAX_IE_CAPABILITY, (uint32_t)capability);
  if (lang) IaxIeAppendStr(&ied, IAX_IE_LANGUAGE, lang);

  IaxDialString d;
  IaxParseDialString(&d, dialstr);
  // The name goes into the NEW and into the session, where IaxHandleAuthRequest compares it with
  // the name in the challenge. The secret goes into the session alone and waits for that
  // challenge.
  if (d.username) {
    IaxIeAppendStr(&ied, IAX_IE_USERNAME, d.username);
    CopyText(s->username, sizeof(s->username), d.username);
  }
  if (d.secret) CopyText(s->secret, sizeof(s->secret), d.secret);
  if (d.exten && *d.exten) {
    IaxIeAppendStr(&ied, IAX_IE_CALLED_NUMBER, d.exten);
    IaxIeAppendStr(&ied, IAX_IE_DNID, d.exten);
  }
  if (d.context && *d.context) IaxIeAppendStr(&ied, IAX_IE_CALLED_CONTEXT, d.context);
  // Resolve before anything is scheduled: a call that cannot go anywhere leaves nothing.
  int resolved = ResolvePeer(&s->peeraddr, d.host, d.port);
  // The fields of d point into this copy, so d is unusable from here on; the elements and the
  // session hold copies of their own.
  memset(d.copy, 0, sizeof(d.copy));  // the copy held the secret
  if (resolved < 0) {
    IaxFreeSession(s);
    return -1;
  }
  IaxSchedule(nullptr, nullptr, IaxPinger, s, 2000);
  int res = IaxSendCommand(s, IAX_FRAME_IAX, IAX_CMD_NEW, 0, ied.buf, ied.pos, -1);
  if (res >= 0 && wait) {
    IAX_DEBUG("Waiting not yet implemented\n");
    return -1;
  }
  return res;
}

static int SendControl(IaxSession *s, int control) {
  return IaxSendCommand(s, IAX_FRAME_CONTROL, control, 0, nullptr, 0, -1);
}

// The format travels as the sole element. On the calling side IaxHandleAccept gives the call up
// when it shares no bit with the capability that was offered.
int IaxAccept(IaxSession *s, int format) {
  IaxIeBuffer ied;
  ied.pos = 0;
  IaxIeAppendInt(&ied, IAX_IE_FORMAT, (uint32_t)format);
  return IaxSendCommand(s, IAX_FRAME_IAX, IAX_CMD_ACCEPT, 0, ied.buf, ied.pos, -1);
}

int IaxAnswer(IaxSession *s) { return SendControl(s, IAX_CONTROL_ANSWER); }
int IaxSendRinging(IaxSession *s) { return SendControl(s, IAX_CONTROL_RINGING); }
int IaxSendBusy(IaxSession *s) { return SendControl(s, IAX_CONTROL_BUSY); }

// The cause must not be null, since its length is taken; both callers put a default in its place.
// A cause over 255 bytes is not appended, and the frame then goes out without one.
static int SendFinal(IaxSession *s, int command, const char *cause) {
  IaxIeBuffer ied;
  ied.pos = 0;
  IaxIeAppendStr(&ied, IAX_IE_CAUSE, cause);
  return IaxSendCommandFinal(s, IAX_FRAME_IAX, command, 0, ied.buf, ied.pos, -1);
}

int IaxHangup(IaxSession *s, const char *cause) {
  return SendFinal(s, IAX_CMD_HANGUP, cause ? cause : kDefaultHangupCause);
}

int IaxReject(IaxSession *s, const char *cause) {
  return SendFinal(s, IAX_CMD_REJECT, cause ? cause : kDefaultRejectCause);
}

// The cast keeps a char above 127 from turning into a negative subclass where char is signed; '5'
// is sent as subclass 53.
int IaxSendDtmf(IaxSession *s, char digit) {
  return IaxSendCommand(s, IAX_FRAME_DTMF, (unsigned char)digit, 0, nullptr, 0, -1);
}

// While the session is quelched the voice is dropped and 0 returned, as for a success. The list
// check comes first so that quelch is not read through a stale pointer.
int IaxSendVoice(IaxSession *s, int format, const unsigned char *data, int datalen,
                 int samples) {
  if (IaxSessionInList(s) && s->quelch) return 0;
  return IaxSendCommandSamples(s, IAX_FRAME_VOICE, format, 0, data, datalen, -1, samples);
}

int IaxSendCng(IaxSession *s, int level, const unsigned char *data, int datalen) {
  if (IaxSessionInList(s)) s->notsilenttx = 0;
  return IaxSendCommand(s, IAX_FRAME_CNG, level, 0, data, datalen, -1);
}

int IaxSendImage(IaxSession *s, int format, const unsigned char *data, int datalen) {
  return IaxSendCommand(s, IAX_FRAME_IMAGE, format, 0, data, datalen, -1);
}

// The length leaves out the terminating zero; the receiving side puts its own zero byte behind the
// payload. The text must not be null.
int IaxSendText(IaxSession *s, const char *text) {
  return IaxSendCommand(s, IAX_FRAME_TEXT, 0, 0, text, (int)strlen(text), -1);
}

int IaxSendUrl(IaxSession *s, const char *url) {
  return IaxSendCommand(s, IAX_FRAME_HTML, IAX_HTML_URL, 0, url, (int)strlen(url), -1);
}

// With link zero this sends the same frame as IaxSendUrl.
int IaxSendLinkUrl(IaxSession *s, const char *url, int link) {
  return IaxSendCommand(s, IAX_FRAME_HTML, link ? IAX_HTML_LINKURL : IAX_HTML_URL, 0, url,
                        (int)strlen(url), -1);
}

int IaxSendLoadComplete(IaxSession *s) {
  return IaxSendCommand(s, IAX_FRAME_HTML, IAX_HTML_LDCOMPLETE, 0, nullptr, 0, -1);
}
int IaxSendUnlink(IaxSession *s) {
  return IaxSendCommand(s, IAX_FRAME_HTML, IAX_HTML_UNLINK, 0, nullptr, 0, -1);
}
int IaxSendLinkReject(IaxSession *s) {
  return IaxSendCommand(s, IAX_FRAME_HTML, IAX_HTML_LINKREJECT, 0, nullptr, 0, -1);
}

int IaxSendPing(IaxSession *s) {
  return IaxSendCommand(s, IAX_FRAME_IAX, IAX_CMD_PING, 0, nullptr, 0, -1);
}

int IaxSendLagRequest(IaxSession *s) {
  return IaxSendCommand(s, IAX_FRAME_IAX, IAX_CMD_LAGRQ, 0, nullptr, 0, -1);
}

// DIAL and DPREQ differ in the command alone; number must not be null.
static int SendNumber(IaxSession *s, int command, const char *number) {
  IaxIeBuffer ied;
  ied.pos = 0;
  IaxIeAppendStr(&ied, IAX_IE_CALLED_NUMBER, number);
  return IaxSendCommand(s, IAX_FRAME_IAX, command, 0, ied.buf, ied.pos, -1);
}

int IaxDial(IaxSession *s, const char *number) { return SendNumber(s, IAX_CMD_DIAL, number); }
int IaxDialplanRequest(IaxSession *s, const char *number) {
  return SendNumber(s, IAX_CMD_DPREQ, number);
}

// Splits "host[:port]", sets the secret and user name and resolves the server.
static int PrepareRegistration(IaxSession *s, const char *server, const char *user,
                               const char *secret) {
  if (!IaxSessionIsValid(s) || !server || !user) {
    IaxSetLastError("No private structure for packet?\n");
    return -1;
  }
  // The split writes zero bytes into its text, so it works on a copy; host points into that copy
  // and is used before it goes out of scope.
  char text[256];
  CopyText(text, sizeof(text), server);
  const char *host;
  int port = IaxSplitHostPort(text, &host);
  CopyText(s->secret, sizeof(s->secret), secret);
  // Unlike IaxCall, a failed lookup leaves the session to the caller. By then the secret is
  // already replaced, while the user name is still the old one.
  if (ResolvePeer(&s->peeraddr, host, port) < 0) return -1;
  CopyText(s->username, sizeof(s->username), user);
  return 0;
}

// The first REGREQ carries no proof of the secret. When the server answers with REGAUTH,
// IaxRegAuthReply repeats the request from the user name and refresh stored here and adds the
// digest.
int IaxRegister(IaxSession *s, const char *server, const char *user, const char *secret,
                int refresh) {
  if (PrepareRegistration(s, server, user, secret) < 0) return -1;
  s->refresh = refresh;
  IaxIeBuffer ied;
  ied.pos = 0;
  IaxIeAppendStr(&ied, IAX_IE_USERNAME, user);
  // The element holds 16 bits, so 65535 is the largest refresh it can carry.
  IaxIeAppendShort(&ied, IAX_IE_REFRESH, (uint16_t)refresh);
  return IaxSendCommand(s, IAX_FRAME_IAX, IAX_CMD_REGREQ, 0, ied.buf, ied.pos, -1);
}

int IaxUnregister(IaxSession *s, const char *server, const char *user, const char *secret) {
  if (PrepareRegistration(s, server, user, secret) < 0) return -1;
  IaxIeBuffer ied;
  ied.pos = 0;
  IaxIeAppendStr(&ied, IAX_IE_USERNAME, user);
  IAX_DEBUG("Sent Reg Release Message\n");
  return IaxSendCommand(s, IAX_FRAME_IAX, IAX_CMD_REGREL, 0, ied.buf, ied.pos, -1);
}

// out needs 33 bytes: each step writes two digits and a zero, the next step overwrites that zero,
// and the last one ends the text. A byte 0x0a becomes "0a".
void IaxHexDigest(char *out, const unsigned char digest[16]) {
  for (int i = 0; i < 16; i++) snprintf(out + 2 * i, 3, "%2.2x", digest[i]);
}

// Anyone on the path can forge a request for plain text: only an MD5 challenge is
// answered, the PIN never goes in clear. Reports and returns 1 when refusing.
static int RefuseInClear(int methods, const char *challenge) {
  // Methods 3 (plain text and MD5) with a challenge pass; methods 1, or MD5 without a challenge,
  // are refused.
  if ((methods & IAX_AUTH_MD5) && challenge) return 0;
  IaxSetLastError(kInsecureAuthError, methods);
  IAX_DEBUG(kInsecureAuthError, methods);
  IaxError(kInsecureAuthError, methods);
  return 1;
}

// Appends MD5(challenge + secret) as 32 hex digits. A null secret counts as empty. Returns -1 with
// ied unchanged when the challenge is refused or the buffer is full.
int IaxAppendAuthResponse(IaxIeBuffer *ied, const char *secret, const char *challenge,
                          int methods) {
  if (!secret) secret = "";
  if (RefuseInClear(methods, challenge)) return -1;
  Md5Context md5;
  unsigned char digest[16];
  char hex[33];
  Md5Init(&md5);
  // Challenge first, then secret, both without their zero byte, because the server hashes the same
  // sequence: "123" and "pw" give the digest of "123pw".
  Md5Update(&md5, (const unsigned char *)challenge, strlen(challenge));
  Md5Update(&md5, (const unsigned char *)secret, strlen(secret));
  Md5Final(digest, &md5);
  IaxHexDigest(hex, digest);
  int res = IaxIeAppendStr(ied, IAX_IE_MD5_RESULT, hex);
  memset(hex, 0, sizeof(hex));
  memset(digest, 0, sizeof(digest));
  return res;
}

int IaxAuthReply(IaxSession *s, const char *secret, const char *challenge, int methods) {
  IaxIeBuffer ied;
  ied.pos = 0;
  if (IaxAppendAuthResponse(&ied, secret, challenge, methods) < 0) return -1;
  int res = IaxSendCommand(s, IAX_FRAME_IAX, IAX_CMD_AUTHREP, 0, ied.buf, ied.pos, -1);
  memset(ied.buf, 0, sizeof(ied.buf));
  return res;
}

// The answer to a REGAUTH is a complete REGREQ once more, so the user name and refresh are sent
// again beside the digest.
int IaxRegAuthReply(IaxSession *s, const char *secret, const char *challenge, int methods) {
  IaxIeBuffer ied;
  ied.pos = 0;
  IaxIeAppendStr(&ied, IAX_IE_USERNAME, s->username);
  IaxIeAppendShort(&ied, IAX_IE_REFRESH, (uint16_t)s->refresh);
  if (IaxAppendAuthResponse(&ied, secret, challenge, methods) < 0) return -1;
  int res = IaxSendCommand(s, IAX_FRAME_IAX, IAX_CMD_REGREQ, 0, ied.buf, ied.pos, -1);
  memset(ied.buf, 0, sizeof(ied.buf));
  return res;
}

// Our side gives the call up: a REJECT sent like a final frame (retransmitted until
// acknowledged, even after the session has ended for the engine), and a REJECT event.
static IaxEvent *GiveUpCall(IaxSession *s, IaxEvent *e, const char *cause) {
  IaxIeBuffer ied;
  ied.pos = 0;
  IaxIeAppendStr(&ied, IAX_IE_CAUSE, cause);
  IaxFrameDesc f = {IAX_FRAME_IAX, IAX_CMD_REJECT, ied.pos, 0, ied.buf};
  IaxSendFrame(s, &f, 0, -1, 0, 0, 1);
  // Only the type changes: ies still describes the peer's frame, so the cause sent to the peer is
  // not found in the event.
  e->etype = IAX_EV_REJECT;
  return e;
}

// Answers by itself when the session has a user name and secret and the challenge asks for that
// same name. Otherwise the engine gets an AUTHREQ event and has to reply.
IaxEvent *IaxHandleAuthRequest(IaxSession *s, const IaxRxFrame *, IaxEvent *e) {
  if (s->username[0] && e->ies.username && strcmp(e->ies.username, s->username) == 0 &&
      s->secret[0]) {
    if (RefuseInClear(e->ies.authmethods, e->ies.challenge))
      return GiveUpCall(s, e, kInsecureAuthCause);
    // The challenge points into the event's payload, so the reply has to be built before the event
    // is freed.
    IaxAuthReply(s, s->secret, e->ies.challenge, e->ies.authmethods);
    IaxFreeEvent(e);
    return nullptr;
  }
  e->etype = IAX_EV_AUTHREQ;
  return e;
}

// Both values are format bits: with capability 6 (GSM and ULAW) a format of 4 is accepted, and 8
// (ALAW) gives 0 and rejects the call. A missing FORMAT element reads as 0 and also rejects it.
IaxEvent *IaxHandleAccept(IaxSession *s, const IaxRxFrame *, IaxEvent *e) {
  if (e->ies.format & (uint32_t)s->capability) {
    e->etype = IAX_EV_ACCEPT;
    return e;
  }
  return GiveUpCall(s, e, kNoCodecCause);
}

IaxEvent *IaxHandleRegAuth(IaxSession *s, const IaxRxFrame *, IaxEvent *e) {
  // Prove the PIN only to a server that asks about our own account.
  if (!e->ies.username || strcmp(e->ies.username, s->username) != 0) {
    IAX_DEBUG("Ignoring REGAUTH for another user name\n");
    IaxFreeEvent(e);
    return nullptr;
  }
  if (RefuseInClear(e->ies.authmethods, e->ies.challenge)) {
    // The engine hears a rejection instead of waiting for an answer that cannot come.
    e->etype = IAX_EV_REGREJ;
    return e;
  }
  // Here too the event is freed after the reply, because the challenge lives in its payload.
  IaxRegAuthReply(s, s->secret, e->ies.challenge, e->ies.authmethods);
  IaxFreeEvent(e);
  return nullptr;
}
