// dialer_walkthrough: what tools/run-dialer does without a display. Starts the dialer
// (with --first-start as at its first start, so that the tuning wizard comes first), signs
// in, calls a number for a few seconds and hangs up, opens and closes every window of the
// main window, and closes the dialer through its own Close button. It saves a screenshot of
// each window and page, and prints how long the dialer took to show its sign-in window and
// to sign in. Each step of the walk is a row of kSteps; each window a row of dialer_tour's
// table.
//
//   dialer_walkthrough --dialer EXE --account A --pin P --number N --seconds S --shots DIR
//                      [--first-start] [--pause-signed-in] [--cycles N]
//
// --pause-signed-in: once signed in, prints "SIGNED-IN", waits for a line on standard input
// (the figures script measures the idle dialer meanwhile), prints each of the dialer's
// threads with its start address and processor time over the pause, and its committed
// memory regions, and goes on.
// --cycles N: after the walk through the windows (which warms them up), prints "WARMED" with
// the dialer's GDI and USER objects and waits for a line; then opens and closes each window
// N times, printing what each changed ("WINDOW"), and does the same as before with "CYCLED".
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

#include "dialer_tour.h"
#include "resource.h"
#include "ui_driver.h"
#include "whole_number.h"

using namespace ui_driver;

namespace {

struct Options {
  std::string dialer, account, pin, number, shots;
  int seconds = 3;
  int cycles = 0;
  bool firstStart = false;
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

const char* g_step = "start";  // the step of the walk under way, named in a failure

[[noreturn]] void Fail(const std::string& what, DWORD pid = 0) {
  Say("%s: %s", g_step, what.c_str());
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
    else if (a == "--first-start") o.firstStart = true;
    else if (a == "--dialer" && hasValue) o.dialer = argv[++i];
    else if (a == "--account" && hasValue) o.account = argv[++i];
    else if (a == "--pin" && hasValue) o.pin = argv[++i];
    else if (a == "--number" && hasValue) o.number = argv[++i];
    else if (a == "--seconds" && hasValue) o.seconds = std::atoi(argv[++i]);
    else if (a == "--cycles" && hasValue) o.cycles = std::atoi(argv[++i]);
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

// ---- The walk

struct Walk {
  Options o;
  Program dialer;
  DWORD pid = 0;
  HWND main = nullptr;
  ULONGLONG started = 0;
  dialer_tour::Dialer Tour() const { return {pid, main}; }
  [[noreturn]] void Fail(const std::string& what) const { ::Fail(what, pid); }
  void Shot(HWND window, const std::string& name) const {
    const std::string path = o.shots + "\\" + name + ".png";
    if (!SavePng(CaptureWindow(window), path)) Fail("could not save " + path);
  }
  HWND Item(int id) const {
    HWND item = WaitControl(main, id);
    if (!item) Fail("the main window lacks item " + std::to_string(id));
    return item;
  }
};

void Pause(const Walk& w, const char* label) {
  const GuiObjects objects = w.dialer.Objects();
  Say("%s gdi=%ld user=%ld", label, objects.gdi, objects.user);
  char line[64];
  std::fgets(line, sizeof line, stdin);
}

void Start(Walk& w) {
  if (w.o.firstStart) {
    // As a new installation leaves it: the dialer runs the tuning wizard first.
    RegSetKeyValueA(HKEY_CURRENT_USER, "Software\\CorvaneApp", "Run", REG_SZ, "0", 2);
  }
  w.started = GetTickCount64();
  if (!w.dialer.Start(w.o.dialer)) w.Fail("could not start " + w.o.dialer);
  w.pid = w.dialer.Id();
}

void FirstStartWizard(Walk& w) {
  if (!w.o.firstStart) return;
  HWND sheet = dialer_tour::WaitWizard(w.pid);
  if (!sheet) w.Fail("no tuning wizard at the first start");
  int page = 0;
  std::string failed;
  if (!dialer_tour::WalkWizard(sheet, [&](HWND s, const char* name) {
        w.Shot(s, "wizard-" + std::to_string(++page) + "-" + name);
      }, &failed))
    w.Fail("the wizard's " + failed + " page did not come");
  Say("the tuning wizard showed its %d pages", page);
}

void SignIn(Walk& w) {
  HWND login = w.dialer.WaitWindow("Login");
  if (!login) w.Fail("no sign-in window");
  Say("sign-in window shown %.0f ms after the start", Ms(w.started));
  HWND account = WaitControl(login, IDC_ACCOUNT), pin = WaitControl(login, IDC_PIN);
  HWND loginButton = WaitControl(login, IDC_LOGIN);
  if (!account || !pin || !loginButton) w.Fail("the sign-in window lacks its fields");
  if (!TypeInto(account, w.o.account) || !TypeInto(pin, w.o.pin))
    w.Fail("could not type into the sign-in window");
  // The screenshot shows the PIN field: it must show no digit of it.
  if (Send(pin, EM_GETPASSWORDCHAR).value_or(0) == 0) w.Fail("the PIN field shows what is typed");
  w.Shot(login, "sign-in");

  const ULONGLONG loginAt = GetTickCount64();
  if (!Click(loginButton)) w.Fail("could not click Login");
  HWND user = nullptr, balance = nullptr;
  const bool signedIn = WaitUntil([&] {
    if (IsWindow(login) || !w.dialer.Running()) return false;
    w.main = FindTopWindow(w.pid, "quillora");
    user = w.main ? FindControl(w.main, IDC_USERNAME) : nullptr;
    balance = w.main ? FindControl(w.main, IDC_BALANCE) : nullptr;
    return w.main && Enabled(w.main) && user && Text(user) == w.o.account && balance &&
           IsAmount(Text(balance));
  });
  if (!signedIn) w.Fail("not signed in");
  Say("signed in %.0f ms after Login (balance %s)", Ms(loginAt), Text(balance).c_str());
  if (w.o.pause) PauseSignedIn(w.dialer);
  w.Shot(w.main, "signed-in");
}

void Call(Walk& w) {
  HWND number = w.Item(IDC_NUMBER), dial = w.Item(IDC_DIAL), clear = w.Item(IDC_CLEAR);
  HWND status = w.Item(IDC_STATUS), callTime = w.Item(IDC_CALL_TIME);
  if (!TypeInto(number, w.o.number) || !Click(dial)) w.Fail("could not dial");
  if (!WaitUntil([&] { return Text(status) == "Call Accepted"; }))
    w.Fail("the call to " + w.o.number + " was not answered");
  // The call-time label counts the minute in progress: "00:01" once the timer runs.
  if (!WaitUntil([&] { return Text(callTime) == "00:01"; })) w.Fail("the call timer did not start");
  Say("the call to %s is answered", w.o.number.c_str());
  w.Shot(w.main, "call");
  // The call lasts its seconds, unless it ends before.
  const ULONGLONG answered = GetTickCount64();
  WaitUntil([&] { return Text(status) != "Call Accepted" || Ms(answered) >= w.o.seconds * 1000.0; },
            w.o.seconds * 1000 + kWait);
  if (Text(status) != "Call Accepted") w.Fail("the call ended by itself");
  if (!Click(clear)) w.Fail("could not click Clear");
  if (!WaitUntil([&] { return Text(status) != "Call Accepted"; })) w.Fail("no hang-up");
}

void OpenAndClose(const Walk& w, const dialer_tour::Window& window, bool shot) {
  HWND opened = window.open(w.Tour());
  if (!opened) w.Fail(std::string("the ") + window.name + " did not open");
  if (shot) w.Shot(opened, window.name);
  if (!window.close(w.Tour(), opened))
    w.Fail(std::string("the ") + window.name + " did not close (" + ui_driver::InputFault() + ")");
}

void EveryWindow(Walk& w) {
  for (const dialer_tour::Window& window : dialer_tour::Windows()) {
    OpenAndClose(w, window, true);
    Say("%s: opened and closed", window.name);
  }
}

// For the figures: the first round (EveryWindow) has made what Wine makes only once. Each
// window is opened and closed its N times in a row, so that what one of them leaves behind
// shows as that window's.
void EveryWindowCycled(Walk& w) {
  if (w.o.cycles <= 0) return;
  Pause(w, "WARMED");
  const ULONGLONG from = GetTickCount64();
  for (const dialer_tour::Window& window : dialer_tour::Windows()) {
    const GuiObjects before = w.dialer.Objects();
    for (int i = 0; i < w.o.cycles; ++i) OpenAndClose(w, window, false);
    const GuiObjects after = w.dialer.Objects();
    Say("WINDOW %s %d times: gdi %+ld user %+ld", window.name, w.o.cycles, after.gdi - before.gdi,
        after.user - before.user);
  }
  Say("opened and closed every window %d times in %.0f ms", w.o.cycles, Ms(from));
  Pause(w, "CYCLED");
}

void Close(Walk& w) {
  // Read before the close, which empties the log.
  const std::string logPath = w.o.dialer.substr(0, w.o.dialer.rfind('.')) + "_log.txt";
  const std::string log = ReadFile(logPath);
  if (whole_number::Holds(log, w.o.pin)) w.Fail("the PIN shows in " + logPath);
  Say("the dialer's log (%zu bytes) does not show the PIN", log.size());
  if (!Click(w.Item(IDC_CLOSE_APP))) w.Fail("could not click Close");
  DWORD code = 0;
  if (!w.dialer.WaitExit(kWait, &code)) w.Fail("the dialer did not end by its Close button");
  // The Close button ends the dialer with its own id as the exit code.
  if (code != IDC_CLOSE_APP)
    w.Fail("the dialer closed with exit code " + std::to_string(code) + ", not " +
           std::to_string(IDC_CLOSE_APP));
  Say("the dialer closed by its Close button");
}

// The walk, in order. A step that is not asked for returns at once.
struct Step {
  const char* name;
  void (*run)(Walk&);
};
const Step kSteps[] = {
    {"start", Start},
    {"tuning wizard at the first start", FirstStartWizard},
    {"sign-in", SignIn},
    {"call", Call},
    {"every window", EveryWindow},
    {"every window again and again", EveryWindowCycled},
    {"close", Close},
};

int Run(int argc, char** argv) {
  Walk w;
  if (!Parse(argc, argv, w.o)) {
    std::printf("usage: dialer_walkthrough --dialer EXE --account A --pin P --number N "
                "--seconds S --shots DIR [--first-start] [--pause-signed-in] [--cycles N]\n");
    return 2;
  }
  for (const Step& step : kSteps) {
    g_step = step.name;
    step.run(w);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const ReadError& e) {
    Fail(std::string("a read failed: ") + e.what());
  }
}
