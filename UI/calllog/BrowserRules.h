#pragma once
#include <cstdint>
#include <string>

// What the call-log browser shows and where it may go, as plain rules.

// The progress pane's text: "%d%%" of progress x 100 / maximum (integer division) while
// maximum > 0 and that is at most 100; otherwise empty.
std::string ProgressText(int32_t progress, int32_t maximum);

enum class NavigationVerdict {
  kStay,         // the browser goes there
  kOpenOutside,  // cancelled, and handed to the user's default browser
  kCancel,       // cancelled, and nothing else
};

// A navigation of the browser (topLevel) or of a frame inside its page, away from the page at
// address page, judged against the call-log address home. The browser stays on home's host
// (http or https, any port) and on the empty page "about:blank"; the browser itself also on
// its own error pages (res:), and a script address (javascript:) runs only in a page on
// home's host. Other web addresses of the whole browser open outside, those of a frame are
// only cancelled (a page may not open windows outside by itself), and anything else (file:,
// other schemes) is only cancelled.
NavigationVerdict JudgeNavigation(const std::string& url, const std::string& home, bool topLevel,
                                  const std::string& page);

// The lower-case host of an http or https address (no user part, port or brackets' contents
// changed), or empty when the address is neither or has none.
std::string WebHostOf(const std::string& url);

// How long after a user's input one address may still go outside, in milliseconds: long
// enough for a clicked link that its server redirects elsewhere to land, too short for a
// page's script to keep a click for later.
constexpr uint32_t kHandOutLifetime = 5000;

// Addresses handed to the user's default browser: at most one per user input (a click or a
// key) that reached the browser's windows since the last one, and only within
// kHandOutLifetime of that input, so that a page's script cannot open windows outside by
// itself. Times are the system's millisecond tick count, which wraps.
struct OutsideHandOuts {
  bool userInput = false;
  uint32_t inputTime = 0;
};
void NoteUserInput(OutsideHandOuts& handOuts, uint32_t now);
// True when an address may go outside now; it uses up the input that allowed it.
bool TakeHandOut(OutsideHandOuts& handOuts, uint32_t now);
