/*
 * Writes through LogPrintf and reads the log file back as bytes, which Lines splits and MessageOf
 * takes apart. The tests inside this process mostly share the one logger from GetLogger(), so they
 * call ClearLogFile before they count lines. What the log holds at program start and exit shows
 * only from outside, so RunsAreSeparateAndEndWithLogFinished copies this executable, runs the copy
 * with kChildVar set, and reads the log it leaves behind.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "Logger.h"
#include "whole_file.h"

namespace {
constexpr char kChildVar[] = "QUILLORA_LOGGER_CHILD";

void WriteWhole(const std::string& path, const std::string& text) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
  CloseHandle(f);
}

// The CR LF is dropped from the returned lines. After the loop, start is just past the last CR LF,
// so an unfinished tail shows up as a mismatch: "a\r\nb" ends with start 3 and size 4, and "b" is
// not returned. Empty text gives no lines and passes.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
  return lines;
}

// timestamp, thread id, message; the indent between " : " and the message is empty.
const std::regex kLine(R"(^(\d\d:\d\d:\d\d\(\d+\)),thr 0x([0-9A-F]{8}) : (.*)$)");

// A dot in kLine matches neither CR nor LF, so a stray one inside a line counts as malformed. The
// failure is only recorded, and the caller goes on with an empty message. The thread id is parsed
// as hexadecimal.
std::string MessageOf(const std::string& line, unsigned* threadId = nullptr) {
  std::smatch m;
  if (!std::regex_match(line, m, kLine)) {
    ADD_FAILURE() << "malformed line: " << line;
    return std::string();
  }
  if (threadId)
    *threadId = static_cast<unsigned>(std::stoul(m[2].str(), nullptr, 16));
  return m[3].str();
}

std::string ModulePath() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  return path;
}

// Runs a copy of this program under another name, so that its log is its own.
int RunChild(const std::string& exe) {
  std::string cmd = "\"" + exe + "\" --gtest_filter=LoggerChild.LogsWhileTheProcessExits";
  // CreateProcessA gets no environment block, so the child inherits this variable from us. It must
  // be set before the call, and is removed again straight after.
  SetEnvironmentVariableA(kChildVar, "1");
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  BOOL ok = CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                           &pi);
  SetEnvironmentVariableA(kChildVar, nullptr);
  if (!ok)
    return -1;
  // If the child is still running after 60 seconds, the exit code reads STILL_ACTIVE (259), which
  // is not 0, so a hang fails the test instead of blocking it.
  WaitForSingleObject(pi.hProcess, 60000);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}
}  // namespace

// The child's part: two threads make the first use at once, then an "engine thread" keeps
// logging while the program ends.
TEST(LoggerChild, LogsWhileTheProcessExits) {
  if (!std::getenv(kChildVar))
    GTEST_SKIP() << "runs only as the child of RunsAreSeparateAndEndWithLogFinished";
  std::atomic<bool> go{false};
  auto firstUse = [&](int n) {
    // Both threads spin here until go is set, which brings their first GetLogger() calls as close
    // together as possible.
    while (!go.load()) {
    }
    LogPrintf(GetLogger(), "first use %d", n);
  };
  std::thread a(firstUse, 1), b(firstUse, 2);
  go = true;
  a.join();
  b.join();
  LogPrintf(GetLogger(), "child line %d", 1);
  // The lambda captures nothing, so the detached thread can outlive this test body without
  // touching its stack.
  std::thread([] {
    for (int i = 0;; ++i)
      LogPrintf(GetLogger(), "engine %d", i);
  }).detach();
  // Gives the detached thread time to be in the middle of logging when the test returns and the
  // process starts to exit.
  Sleep(50);
}

TEST(Logger, RunsAreSeparateAndEndWithLogFinished) {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string dir = std::string(temp) + "quillora-logger-" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(dir.c_str(), nullptr);
  std::string exe = dir + "\\logchild.exe";
  std::string log = dir + "\\logchild_log.txt";
  ASSERT_TRUE(CopyFileA(ModulePath().c_str(), exe.c_str(), FALSE));
  // Old content for the first run to replace. The second run finds the first run's log instead,
  // and both must begin with the ruler line.
  WriteWhole(log, "previous run\r\n");

  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(RunChild(exe), 0);
    std::vector<std::string> lines = Lines(whole_file::Read(log));
    // Six is the ruler, the start line, two first uses, the child line and "Log finished". It is
    // an ASSERT because the fixed indexes below rely on it.
    ASSERT_GE(lines.size(), 6u) << "run " << run;
    EXPECT_EQ(MessageOf(lines[0]), "=============================================");
    EXPECT_TRUE(std::regex_match(
        MessageOf(lines[1]),
        std::regex(R"(Log is started on \d\d\.\d\d\.\d{4}, at \d\d:\d\d:\d\d:\d{3}, executable: .*logchild\.exe \(ProcID: 0x[0-9a-f]{8}\), compile time : \w{3} [ \d]\d \d{4} \d\d:\d\d:\d\d)")))
        << lines[1];
    // Opened once, whichever thread came first.
    std::string first = MessageOf(lines[2]) + "|" + MessageOf(lines[3]);
    EXPECT_TRUE(first == "first use 1|first use 2" || first == "first use 2|first use 1") << first;
    EXPECT_EQ(MessageOf(lines[4]), "child line 1");
    // The detached thread never stops by itself, so this also shows that none of its lines lands
    // after the closing one.
    EXPECT_EQ(MessageOf(lines.back()), "Log finished");
    for (const std::string& line : lines)
      MessageOf(line);
  }
  // RemoveDirectoryA only removes an empty folder, so both files go first.
  DeleteFileA(exe.c_str());
  DeleteFileA(log.c_str());
  RemoveDirectoryA(dir.c_str());
}

TEST(Logger, ClearEmptiesAndTheNextLineStartsAtByteZero) {
  Logger& logger = GetLogger();
  ASSERT_TRUE(logger.IsOpen());
  const std::string path = Logger::MakeFileName();
  LogPrintf(logger, "before clear");
  ClearLogFile(logger);
  EXPECT_TRUE(whole_file::Exists(path));
  EXPECT_EQ(whole_file::Read(path), "");
  EXPECT_TRUE(logger.IsOpen());
  LogPrintf(logger, "after clear %s", "x");
  // A write position left over from before the clear would put a gap ahead of this line, and it
  // would no longer match kLine.
  std::vector<std::string> lines = Lines(whole_file::Read(path));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(MessageOf(lines[0]), "after clear x");
}

TEST(Logger, OverlongMessagesLeaveNoTrace) {
  Logger& logger = GetLogger();
  ClearLogFile(logger);
  // The first call passes 1023 characters and the second 2046. Neither may leave even a partial
  // line, so the file has to stay empty.
  std::string fitsMessageBuffer(1023, 'm');
  LogPrintf(logger, "%s", fitsMessageBuffer.c_str());
  LogPrintf(logger, "%s%s", fitsMessageBuffer.c_str(), fitsMessageBuffer.c_str());
  EXPECT_TRUE(whole_file::Exists(Logger::MakeFileName()));
  EXPECT_EQ(whole_file::Read(Logger::MakeFileName()), "");
  // The format's own text is never interpreted twice.
  LogPrintf(logger, "%s", "100%d done %s");
  std::vector<std::string> lines = Lines(whole_file::Read(Logger::MakeFileName()));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(MessageOf(lines[0]), "100%d done %s");
}

TEST(Logger, LinesOfTwoThreadsNeverMixAndCarryTheirWriter) {
  Logger& logger = GetLogger();
  ClearLogFile(logger);
  constexpr int kLines = 300;
  std::atomic<unsigned> ids[2];
  auto writer = [&](int n) {
    ids[n] = GetCurrentThreadId();
    // Padding makes the messages over 200 characters long and different per writer, so a mix of
    // two writes would spoil the text compared below.
    std::string pad(200, static_cast<char>('a' + n));
    for (int i = 0; i < kLines; ++i)
      LogPrintf(GetLogger(), "w%d %d %s", n, i, pad.c_str());
  };
  std::thread a(writer, 0), b(writer, 1);
  a.join();
  b.join();
  ASSERT_NE(ids[0].load(), ids[1].load());

  std::map<int, int> next;
  for (const std::string& line : Lines(whole_file::Read(Logger::MakeFileName()))) {
    unsigned tid = 0;
    std::string msg = MessageOf(line, &tid);
    int n = msg[1] - '0';
    ASSERT_TRUE(n == 0 || n == 1) << line;
    EXPECT_EQ(tid, ids[n].load()) << line;
    EXPECT_EQ(msg, "w" + std::to_string(n) + " " + std::to_string(next[n]) + " " +
                       std::string(200, static_cast<char>('a' + n)));
    ++next[n];
  }
  EXPECT_EQ(next[0], kLines);
  EXPECT_EQ(next[1], kLines);
}

// Uses a Logger of its own, so the shared one stays open. After the failed Open, both LogPrintf
// and Close must still be harmless.
TEST(Logger, AFolderThatCannotBeWrittenLogsNothing) {
  Logger logger;
  EXPECT_FALSE(logger.Open("Z:\\no such folder\\quillora\\x_log.txt"));
  EXPECT_FALSE(logger.IsOpen());
  LogPrintf(logger, "dropped");
  logger.Close();
}
