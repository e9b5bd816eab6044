// A stand-in for the IAX2 stack at the engine's seam: it records every operation the
// engine asks for and hands out events the test queues.
#pragma once

#include <string>
#include <vector>

#include "iax2.h"

struct IaxSession {
  int id;
  struct sockaddr_in peer;
  IaxNetStat remote;
  int rtt;
};

namespace fake_iax {
void reset();
// Every operation as one line, e.g. "Reject s2 Too many calls, we're busy!".
const std::vector<std::string> &log();
void clear_log();
// The payload of every voice frame sent since the last reset or clear_log.
const std::vector<std::vector<unsigned char>> &voice_payloads();
// Lines of the log that start with the given word.
std::vector<std::string> find(const std::string &word);
// A session the way the stack makes one for an incoming NEW from that address.
IaxSession *new_peer_session(const char *ip, int port);
// The screen the engine gave the stack for incoming NEWs.
IaxCallScreenFn screen();
// The newest session the engine created.
IaxSession *last_created();
// Queues an event; the returned record may be filled further before the next pass.
IaxEvent *push(int type, IaxSession *session);
// Copies text into the event's payload and points an element at it.
const char *keep(IaxEvent *event, const char *text);
void set_text_payload(IaxEvent *event, const char *text);
void set_payload(IaxEvent *event, const unsigned char *data, int len);
}  // namespace fake_iax
