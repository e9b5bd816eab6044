// The pending call record: prepared when an outgoing call is answered, sent to
// "call_r_insert.php" at the next balance refresh, and dropped if it cannot be sent.
#pragma once

#include <ctime>

#include "WebForm.h"
#include "WebService.h"

// Holds the record while its variable "trigger" reads "d". Touch it only through the
// functions below: the call-event path prepares it while the UI thread may send it.
extern openutils::WebForm g_CallRecordForm;

// Longest called number put in a record.
constexpr size_t kMaxCalledNumber = 63;

// Starts a fresh record for the call answered at answeredAt, so a second record in one
// run never meets the fields of the first.
void PrepareCallRecord(const WebAccount& who, std::time_t answeredAt, const char* calledNumber);
// True while a record waits to be sent.
bool IsCallRecordPending();
// Sends a waiting record with its end time when the machine is connected and marks it
// handled either way: a record is never retried.
void SendPendingCallRecord();
