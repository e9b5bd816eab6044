#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Text rules of the log file, kept apart from the file handling so they can be checked
// on any platform. Every function fills a caller's fixed buffer and allocates nothing.

constexpr size_t kLogMessageBuffer = 1024;
constexpr size_t kLogLineBuffer = 1024;
constexpr size_t kLogTimestampBuffer = 400;

// "hh:mm:ss(counter)". Returns the length, or -1 when it does not fit.
int FormatLogTimestamp(char* out, size_t size, unsigned hour, unsigned minute, unsigned second,
                       int64_t counter);

// The message of one line; -1 (and no text) when it needs more than size - 1 characters.
int FormatLogMessage(char* out, size_t size, const char* format, va_list args);

// "<timestamp>,thr 0x<THREADID> : <message>\r\n" (the indent is always empty).
// Returns the length, or -1 when the whole line does not fit: a line is never cut short.
int FormatLogLine(char* out, size_t size, const char* timestamp, uint32_t threadId,
                  const char* message);
