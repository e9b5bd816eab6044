// dialer_walkthrough: what tools/run-dialer does without a display. Starts the dialer,
// signs in, calls a number for a few seconds, hangs up and closes the dialer through its
// own Close button, saving a screenshot of the sign-in window, the signed-in main window
// and the call, and printing how long the dialer took to show its sign-in window and to
// sign in.
//
//   dialer_walkthrough --dialer EXE --account A --pin P --number N --seconds S --shots DIR
//                      [--pause-signed-in]
//
// --pause-signed-in: once signed in, prints "SIGNED-IN", waits for a line on standard input
// (the figures script measures the idle dialer meanwhile), prints each of the dialer's
// threads with its start address and processor time over the pause, and its committed
// memory regions, and goes on.
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "resource.h"
#include "ui_driver.h"
#include "whole_number.h"

using namespace ui_driver;

namespace {

struct Options {
  std::string dialer, account, pin, number, shots;
  int seconds = 3;
  bool pause = false;
};

// Every line starts with "walkthrough: ": the dialer's own output (its engine's trace) comes
// out on the same stream.
__attribute__((format(gnu_printf, 1, 2))) void Say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::printf("walkthrough: ");
  std::vprintf(format, args);
  std::printf("\n");
  std::fflush(stdout);
  va_end(args);
}

[[noreturn]] void Fail(const std::string& what, DWORD pid = 0) {
  Say("%s", what.c_str());
  // What the dialer shows instead, e.g. a message box.
  for (HWND top : pid ? TopWindows(pid) : std::vector<HWND>{}) {
    Say("  window \"%s\"", TryText(top).value_or("").c_str());
    for (HWND c = GetWindow(top, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      const std::string text = TryText(c).value_or("");
      const bool readable = !text.empty() && std::all_of(text.begin(), text.end(), [](char ch) {
        return ch >= ' ' && ch <= '~';
      });
      if (IsWindowVisible(c) && readable)
        Say("    %d \"%s\"", GetDlgCtrlID(c), text.c_str());
    }
  }
  std::exit(1);
}

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--pause-signed-in") o.pause = true;
    else if (a == "--dialer" && hasValue) o.dialer = argv[++i];
    else if (a == "--account" && hasValue) o.account = argv[++i];
    else if (a == "--pin" && hasValue) o.pin = argv[++i];
    else if (a == "--number" && hasValue) o.number = argv[++i];
    else if (a == "--seconds" && hasValue) o.seconds = std::atoi(argv[++i]);
    else if (a == "--shots" && hasValue) o.shots = argv[++i];
    else return false;
  }
  return !o.dialer.empty() && !o.account.empty() && !o.pin.empty() && !o.number.empty() &&
         !o.shots.empty();
}

double Ms(ULONGLONG from) { return double(GetTickCount64() - from); }

// As a user types it: the caret to the end, the field's text rubbed out, the new typed.
bool TypeInto(HWND field, const std::string& text) {
  return PressKey(field, VK_END) && Type(field, std::string(40, '\b') + text);
}

// A balance the web service sent: digits with a decimal point, not the "-" shown before.
bool IsAmount(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789.") == std::string::npos &&
         std::isdigit(static_cast<unsigned char>(text[0]));
}

void Shot(HWND window, const Options& o, const char* name, DWORD pid) {
  const std::string path = o.shots + "\\" + name;
  if (!SavePng(CaptureWindow(window), path)) Fail("could not save " + path, pid);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// ---- The dialer's threads, for the figures: where each starts and what processor time
// it has used.

struct ThreadInfo {
  std::string start;  // module!+offset of its start address
  ULONGLONG cpu100ns = 0;
};

std::string ModuleOf(HANDLE process, ULONG_PTR address) {
  HMODULE modules[512];
  DWORD bytes = 0;
  if (!EnumProcessModules(process, modules, sizeof modules, &bytes)) return "?";
  for (DWORD i = 0; i < bytes / sizeof(HMODULE); ++i) {
    MODULEINFO info{};
    if (!GetModuleInformation(process, modules[i], &info, sizeof info)) continue;
    const ULONG_PTR base = reinterpret_cast<ULONG_PTR>(info.lpBaseOfDll);
    if (address >= base && address < base + info.SizeOfImage) {
      char name[MAX_PATH] = "?";
      GetModuleBaseNameA(process, modules[i], name, sizeof name);
      char text[MAX_PATH + 64];
      std::snprintf(text, sizeof text, "%s+0x%llx (at 0x%llx)", name,
                    static_cast<unsigned long long>(address - base),
                    static_cast<unsigned long long>(address));
      return text;
    }
  }
  return "?";
}

std::map<DWORD, ThreadInfo> Threads(HANDLE process, DWORD pid) {
  using QueryFn = NTSTATUS(WINAPI*)(HANDLE, THREADINFOCLASS, PVOID, ULONG, PULONG);
  auto query = reinterpret_cast<QueryFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationThread")));
  constexpr THREADINFOCLASS kStartAddress = static_cast<THREADINFOCLASS>(9);
  std::map<DWORD, ThreadInfo> threads;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snap == INVALID_HANDLE_VALUE) return threads;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snap, &entry); more; more = Thread32Next(snap, &entry)) {
    if (entry.th32OwnerProcessID != pid) continue;
    HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID);
    if (!thread) continue;
    ThreadInfo info;
    ULONG_PTR start = 0;
    if (query && query(thread, kStartAddress, &start, sizeof start, nullptr) == 0)
      info.start = ModuleOf(process, start);
    FILETIME created, exited, kernel, user;
    if (GetThreadTimes(thread, &created, &exited, &kernel, &user)) {
      auto value = [](const FILETIME& t) { return (ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
      info.cpu100ns = value(kernel) + value(user);
    }
    CloseHandle(thread);
    threads[entry.th32ThreadID] = info;
  }
  CloseHandle(snap);
  return threads;
}

// The dialer's committed memory as Windows sees it, one region a line, so that the figures
// script can tell which of the Linux process's pages belong to which module or allocation.
void PrintRegions(HANDLE process) {
  MEMORY_BASIC_INFORMATION m{};
  for (const char* at = nullptr; VirtualQueryEx(process, at, &m, sizeof m) == sizeof m;
       at = static_cast<const char*>(m.BaseAddress) + m.RegionSize) {
    if (m.State != MEM_COMMIT) continue;
    const char* type = m.Type == MEM_IMAGE ? "image" : m.Type == MEM_MAPPED ? "mapped" : "private";
    std::string owner = "-";
    if (m.Type == MEM_IMAGE) {
      char name[MAX_PATH];
      if (GetModuleBaseNameA(process, static_cast<HMODULE>(m.AllocationBase), name, sizeof name))
        owner = name;
    }
    Say("REGION %llx %llx %s %s", static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(m.BaseAddress)),
        static_cast<unsigned long long>(m.RegionSize), type, owner.c_str());
  }
}

void PauseSignedIn(const Program& dialer) {
  const auto before = Threads(dialer.Handle(), dialer.Id());
  const ULONGLONG t0 = GetTickCount64();
  Say("SIGNED-IN threads=%zu", before.size());
  char line[64];
  std::fgets(line, sizeof line, stdin);
  const double seconds = Ms(t0) / 1000.0;
  for (const auto& [id, now] : Threads(dialer.Handle(), dialer.Id())) {
    const auto was = before.find(id);
    const ULONGLONG used = now.cpu100ns - (was == before.end() ? 0 : was->second.cpu100ns);
    Say("THREAD %lu start=%s cpu=%.3f%%", static_cast<unsigned long>(id), now.start.c_str(),
        used / 1e5 / seconds);
  }
  PrintRegions(dialer.Handle());
}

}  // namespace

int Walk(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) {
    std::printf("usage: dialer_walkthrough --dialer EXE --account A --pin P --number N "
                "--seconds S --shots DIR [--pause-signed-in]\n");
    return 2;
  }
  Program dialer;
  const ULONGLONG started = GetTickCount64();
  if (!dialer.Start(o.dialer)) Fail("could not start " + o.dialer);
  const DWORD pid = dialer.Id();

  HWND login = dialer.WaitWindow("Login");
  if (!login) Fail("no sign-in window", pid);
  Say("sign-in window shown %.0f ms after the start", Ms(started));
  HWND account = WaitControl(login, IDC_ACCOUNT), pin = WaitControl(login, IDC_PIN);
  HWND loginButton = WaitControl(login, IDC_LOGIN);
  if (!account || !pin || !loginButton) Fail("the sign-in window lacks its fields", pid);
  if (!TypeInto(account, o.account) || !TypeInto(pin, o.pin)) Fail("could not type into the sign-in window", pid);
  // The screenshot shows the PIN field: it must show no digit of it.
  if (Send(pin, EM_GETPASSWORDCHAR).value_or(0) == 0) Fail("the PIN field shows what is typed", pid);
  Shot(login, o, "sign-in.png", pid);

  const ULONGLONG loginAt = GetTickCount64();
  if (!Click(loginButton)) Fail("could not click Login", pid);
  HWND main = nullptr, user = nullptr, balance = nullptr;
  const bool signedIn = WaitUntil([&] {
    if (IsWindow(login) || !dialer.Running()) return false;
    main = FindTopWindow(pid, "quillora");
    user = main ? FindControl(main, IDC_USERNAME) : nullptr;
    balance = main ? FindControl(main, IDC_BALANCE) : nullptr;
    return main && Enabled(main) && user && Text(user) == o.account && balance &&
           IsAmount(Text(balance));
  });
  if (!signedIn) Fail("not signed in", pid);
  Say("signed in %.0f ms after Login (balance %s)", Ms(loginAt), Text(balance).c_str());
  if (o.pause) PauseSignedIn(dialer);
  Shot(main, o, "signed-in.png", pid);

  HWND number = WaitControl(main, IDC_NUMBER), dial = WaitControl(main, IDC_DIAL);
  HWND clear = WaitControl(main, IDC_CLEAR), status = WaitControl(main, IDC_STATUS);
  HWND callTime = WaitControl(main, IDC_CALL_TIME), close = WaitControl(main, IDC_CLOSE_APP);
  if (!number || !dial || !clear || !status || !callTime || !close)
    Fail("the main window lacks its call controls", pid);
  if (!TypeInto(number, o.number) || !Click(dial)) Fail("could not dial", pid);
  if (!WaitUntil([&] { return Text(status) == "Call Accepted"; }))
    Fail("the call to " + o.number + " was not answered", pid);
  // The call-time label counts the minute in progress: "00:01" once the timer runs.
  if (!WaitUntil([&] { return Text(callTime) == "00:01"; }))
    Fail("the call timer did not start", pid);
  Say("the call to %s is answered", o.number.c_str());
  Shot(main, o, "call.png", pid);
  // The call lasts its seconds, unless it ends before.
  const ULONGLONG answered = GetTickCount64();
  WaitUntil([&] { return Text(status) != "Call Accepted" || Ms(answered) >= o.seconds * 1000.0; },
            o.seconds * 1000 + kWait);
  if (Text(status) != "Call Accepted") Fail("the call ended by itself", pid);

  if (!Click(clear)) Fail("could not click Clear", pid);
  if (!WaitUntil([&] { return Text(status) != "Call Accepted"; })) Fail("no hang-up", pid);
  // Read before the close, which empties the log.
  const std::string logPath = o.dialer.substr(0, o.dialer.rfind('.')) + "_log.txt";
  const std::string log = ReadFile(logPath);
  if (whole_number::Holds(log, o.pin)) Fail("the PIN shows in " + logPath, pid);
  Say("the dialer's log (%zu bytes) does not show the PIN", log.size());
  if (!Click(close)) Fail("could not click Close", pid);
  DWORD code = 0;
  if (!dialer.WaitExit(kWait, &code)) Fail("the dialer did not end by its Close button", pid);
  // The Close button ends the dialer with its own id as the exit code.
  if (code != IDC_CLOSE_APP)
    Fail("the dialer closed with exit code " + std::to_string(code) + ", not " +
         std::to_string(IDC_CLOSE_APP));
  Say("hung up; the dialer closed by its Close button");
  return 0;
}

int main(int argc, char** argv) {
  try {
    return Walk(argc, argv);
  } catch (const ReadError& e) {
    Fail(std::string("a read failed: ") + e.what());
  }
}
