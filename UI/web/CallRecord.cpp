/*
 * Keeps one call record in a shared form and sends it later. PrepareCallRecord fills a local form
 * and moves it into the global one; SendPendingCallRecord moves it out, adds the end time and
 * makes the request. Both moves and the pending test hold the same mutex, while network work runs
 * without it. A newer record replaces an unsent one.
 */
#include "CallRecord.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "HttpTransport.h"
#include "WebService.h"

using openutils::WebForm;
using openutils::WebFormException;

WebForm g_CallRecordForm;

namespace {

const char kCallRecordScript[] = "call_r_insert.php";
const char kTrigger[] = "trigger";
const char kPending[] = "d";

// Built on first use, so the lock is ready even for a caller that runs during static
// initialisation.
std::mutex& CallRecordLock() {
  static std::mutex lock;
  return lock;
}

std::string SecondsText(std::time_t t) {
  return std::to_string(static_cast<long long>(t));
}

bool IsPendingLocked() {
  return g_CallRecordForm.HasField(kTrigger) && g_CallRecordForm.ValueOf(kTrigger) == kPending;
}

}  // namespace

void PrepareCallRecord(const WebAccount& who, std::time_t answeredAt, const char* calledNumber) {
  WebForm record;
  record.SetServer(who.base);
  record.SetScript(kCallRecordScript);
  record.AddField("callduration", "0");
  record.AddField("starttime", SecondsText(answeredAt));
  record.AddField(kTrigger, kPending);
  record.AddField("accnumber", who.account);
  std::string number = calledNumber ? calledNumber : "";
  record.AddField("callednumber", number.substr(0, kMaxCalledNumber));
  record.AddField("resellercost", "0");
  // The record is complete before the lock is taken, so a sender sees either the old one or the
  // whole new one.
  std::lock_guard<std::mutex> guard(CallRecordLock());
  g_CallRecordForm = std::move(record);
}

bool IsCallRecordPending() {
  std::lock_guard<std::mutex> guard(CallRecordLock());
  return IsPendingLocked();
}

void SendPendingCallRecord() {
  // Take the record out under the lock and send it outside: the network may block for
  // long, and the call-event path must never wait for it.
  WebForm record;
  {
    std::lock_guard<std::mutex> guard(CallRecordLock());
    if (!IsPendingLocked())
      return;
    record = std::move(g_CallRecordForm);
    // A fresh form has no trigger field, so a second call finds nothing pending and the record
    // cannot go out twice.
    g_CallRecordForm = WebForm();
  }
  record.AddField("endtime", SecondsText(std::time(nullptr)));
  if (!IsInternetConnected())
    return;
  try {
    char reply[kCallRecordReplyLimit + 1] = {};
    if (record.Send())
      record.ReadReply(reply, kCallRecordReplyLimit);
  } catch (const WebFormException& e) {
    std::fputs(e.Message().c_str(), stdout);
    std::fputc('\n', stdout);
  }
}
