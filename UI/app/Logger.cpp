/*
 * Writes time-stamped lines to one process-wide log that GetLogger opens on demand. LogPrintf
 * formats the message, and WriteLine adds the time, counter and thread id in stack buffers before
 * appending the result. One critical section guards the file handle and the finished flag. It has
 * to be re-entrant, as Windows critical sections are, because Open, Close and Finish call other
 * locking methods while they hold it. A message or line that does not fit its buffer is dropped.
 */
#include "Logger.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "AppDirectory.h"
#include "LogFormat.h"
#include "PathRules.h"

namespace {
constexpr char kSeparatorLine[] = "=============================================";
constexpr char kStartLine[] =
    "Log is started on %02u.%02u.%04u, at %02u:%02u:%02u:%03u, executable: %s "
    "(ProcID: 0x%08x), compile time : %s %s";
constexpr char kFinishedLine[] = "Log finished";

class LockGuard {
public:
  explicit LockGuard(CRITICAL_SECTION& cs) : m_cs(cs) { EnterCriticalSection(&m_cs); }
  ~LockGuard() { LeaveCriticalSection(&m_cs); }

private:
  CRITICAL_SECTION& m_cs;
};

void LogPrintfV(Logger& logger, const char* format, va_list args) {
  char message[kLogMessageBuffer];
  if (FormatLogMessage(message, sizeof message, format, args) < 0)
    return;
  logger.WriteLine(message);
}

void LogPrintfRaw(Logger& logger, const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogPrintfV(logger, format, args);
  va_end(args);
}
}  // namespace

Logger::Logger() {
  InitializeCriticalSection(&m_lock);
}

Logger::~Logger() {
  // Close takes the lock, so it has to run before the critical section is deleted.
  Close();
  DeleteCriticalSection(&m_lock);
}

std::string Logger::MakeFileName() {
  std::string path;
  if (!ReadProgramPath(path))
    return std::string();  // no log rather than one in another folder
  return LogFileNameOf(path);
}

bool Logger::Open(const char* name) {
  LockGuard guard(m_lock);
  // Tested again under the lock: two threads may both have seen a closed log, and the second must
  // not delete the file the first just opened.
  if (IsOpen())
    return true;
  if (m_finished)
    return false;
  DeleteFileA(name);  // a file held open without delete sharing is appended to
  HANDLE file = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  // OPEN_ALWAYS keeps the contents of a file that could not be deleted, so writing starts behind
  // them.
  SetFilePointer(file, 0, nullptr, FILE_END);
  m_file = file;
  // Set before the opening lines, since WriteLine discards text while this is 0.
  m_open.store(1);

  SYSTEMTIME now;
  GetLocalTime(&now);
  std::string program;
  ReadProgramPath(program);
  WriteLine(kSeparatorLine);
  LogPrintfRaw(*this, kStartLine, now.wDay, now.wMonth, now.wYear, now.wHour, now.wMinute,
               now.wSecond, now.wMilliseconds, program.c_str(),
               static_cast<unsigned>(GetCurrentProcessId()), __DATE__, __TIME__);
  return true;
}

void Logger::Close() {
  LockGuard guard(m_lock);
  if (!IsOpen())
    return;
  WriteLine(kFinishedLine);
  CloseHandle(m_file);
  m_file = INVALID_HANDLE_VALUE;
  m_open.store(0);
}

void Logger::Finish() {
  // Held over both steps, so no thread can reopen the log between Close and setting m_finished.
  LockGuard guard(m_lock);
  Close();
  m_finished = true;
}

void Logger::WriteLine(const char* text) {
  LockGuard guard(m_lock);
  if (!IsOpen())
    return;  // closed by another thread since the caller looked
  SYSTEMTIME now;
  GetLocalTime(&now);
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  char timestamp[kLogTimestampBuffer];
  if (FormatLogTimestamp(timestamp, sizeof timestamp, now.wHour, now.wMinute, now.wSecond,
                         counter.QuadPart) < 0)
    return;
  // The prefix shares this buffer: a 20-character timestamp, 18 characters of thread text and the
  // line end leave 983 for the message, although LogPrintfV accepts 1023.
  char line[kLogLineBuffer];
  int length = FormatLogLine(line, sizeof line, timestamp, GetCurrentThreadId(), text);
  if (length <= 0)
    return;
  // ClearLogFile truncates through a second handle, which leaves this handle's position behind the
  // new end; without the seek the next line would follow a gap.
  SetFilePointer(m_file, 0, nullptr, FILE_END);
  DWORD written = 0;
  WriteFile(m_file, line, static_cast<DWORD>(length), &written, nullptr);
  if (written < static_cast<DWORD>(length))
    FlushFileBuffers(m_file);
}

namespace {
void FinishProcessLog();

Logger* ProcessLogger() {
  // Never destroyed: the engine thread may still log while the process exits. The log is
  // closed at exit instead, and stays closed.
  static Logger* instance = [] {
    // Placement new into static storage registers no destructor, so the lock stays usable during
    // exit.
    alignas(Logger) static unsigned char storage[sizeof(Logger)];
    Logger* logger = new (storage) Logger();
    std::atexit(FinishProcessLog);
    return logger;
  }();
  return instance;
}

void FinishProcessLog() {
  ProcessLogger()->Finish();
}
}  // namespace

Logger& GetLogger() {
  Logger& logger = *ProcessLogger();
  // This unlocked test is only a shortcut. An empty file name makes Open fail, and the next call
  // tries again.
  if (!logger.IsOpen())
    logger.Open(Logger::MakeFileName().c_str());
  return logger;
}

void LogPrintf(Logger& logger, const char* format, ...) {
  if (!logger.IsOpen())
    return;
  va_list args;
  va_start(args, format);
  LogPrintfV(logger, format, args);
  va_end(args);
}

void ClearLogFile(Logger& logger) {
  LockGuard guard(logger.m_lock);
  // TRUNCATE_EXISTING never creates a file. Opening it beside the logger's own handle works
  // because both sides share write access.
  HANDLE file = CreateFileA(Logger::MakeFileName().c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, TRUNCATE_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return;
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  FlushFileBuffers(file);
  CloseHandle(file);
}
