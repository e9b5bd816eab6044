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

// A navigation of the browser (topLevel) or of a frame inside its page, judged against the
// address the program itself opened (home). The browser stays on home's host (http or https,
// any port) and its own pages (about:, res:, javascript:); other web addresses of the whole
// browser open outside, those of a frame are only cancelled (a page may not open windows
// outside by itself), and anything else (file:, other schemes) is only cancelled.
NavigationVerdict JudgeNavigation(const std::string& url, const std::string& home, bool topLevel);

// The lower-case host of an http or https address (no user part, port or brackets' contents
// changed), or empty when the address is neither or has none.
std::string WebHostOf(const std::string& url);
