#include "BalanceRefresh.h"

#include "CallRecord.h"
#include "WebService.h"

namespace {
const char kCallTimeReset[] = "00:00";
}

int RefreshBalance(BalanceLabels& labels, const WebAccount& who, unsigned waitMs) {
  char balance[kBalanceReplyLimit + 1];
  // Without a reply the label keeps the balance it showed.
  if (RequestBalance(who, balance, waitMs))
    labels.ShowBalance(balance);
  labels.ShowCallTime(kCallTimeReset);
  SendPendingCallRecord();
  labels.RedrawCallTime();
  return 1;
}
