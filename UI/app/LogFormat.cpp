#include "LogFormat.h"

#include <cstdio>

namespace {
// snprintf's result says whether everything fitted; a partial text is wiped so it can
// never be mistaken for a line.
int Checked(int n, char* out, size_t size) {
  if (n < 0 || static_cast<size_t>(n) >= size) {
    if (size > 0)
      out[0] = '\0';
    return -1;
  }
  return n;
}
}  // namespace

int FormatLogTimestamp(char* out, size_t size, unsigned hour, unsigned minute, unsigned second,
                       int64_t counter) {
  return Checked(std::snprintf(out, size, "%02u:%02u:%02u(%lld)", hour, minute, second,
                               static_cast<long long>(counter)),
                 out, size);
}

int FormatLogMessage(char* out, size_t size, const char* format, va_list args) {
  return Checked(std::vsnprintf(out, size, format, args), out, size);
}

int FormatLogLine(char* out, size_t size, const char* timestamp, uint32_t threadId,
                  const char* message) {
  static const char kIndent[] = "";
  return Checked(std::snprintf(out, size, "%s,thr 0x%08X : %s%s\r\n", timestamp,
                               static_cast<unsigned>(threadId), kIndent, message),
                 out, size);
}
