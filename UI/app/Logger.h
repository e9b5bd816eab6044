#pragma once
#include <windows.h>

#include <atomic>
#include <string>

// The application's one diagnostic log: a text file beside the program, started afresh
// at the first use in each run. Any thread may write; lines never mix. Callers never pass
// the PIN, a dial string or a call's remote name.
class Logger {
public:
  Logger();
  virtual ~Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  // The program's path with its extension replaced by "_log.txt"; empty when the path
  // cannot be read.
  static std::string MakeFileName();

  // Deletes the old file, creates a new one and writes the opening lines. Does nothing
  // while open, and nothing once the logger has finished for good.
  bool Open(const char* name);
  // Writes "Log finished" and closes the file.
  void Close();
  // Close for the last time: later uses neither write nor recreate the file, so a thread
  // still logging while the process exits cannot wipe the finished log.
  void Finish();
  void WriteLine(const char* text);
  bool IsOpen() const { return m_open.load() != 0; }

private:
  friend void ClearLogFile(Logger& logger);

  HANDLE m_file = INVALID_HANDLE_VALUE;
  CRITICAL_SECTION m_lock;
  std::atomic<int> m_open{0};
  bool m_finished = false;
};

// The process-wide logger; every call made while the log is closed tries to open it.
Logger& GetLogger();

void LogPrintf(Logger& logger, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(gnu_printf, 2, 3)))
#endif
    ;

// Empties the log file; the logger stays open and its next line lands at byte 0.
void ClearLogFile(Logger& logger);
