// The main window's balance refresh, kept apart from the window: it fetches the
// balance, resets the call time and delivers a pending call record.
#pragma once

struct WebAccount;

// The labels the refresh writes; the main window implements them on its controls.
class BalanceLabels {
 public:
  virtual ~BalanceLabels() = default;
  // Shows the text and redraws the label at once.
  virtual void ShowBalance(const char* text) = 0;
  virtual void ShowCallTime(const char* text) = 0;
  virtual void RedrawCallTime() = 0;
};

// Pause before the balance request, so the service has booked the call that just ended.
constexpr unsigned kBalanceWaitMs = 1000;

// Result 1, as the window message handler returns it.
int RefreshBalance(BalanceLabels& labels, const WebAccount& who, unsigned waitMs = kBalanceWaitMs);
