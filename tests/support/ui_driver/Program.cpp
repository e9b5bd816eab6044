// Starting and ending a program, and counting the GUI objects it holds.
#include <winternl.h>

#include <algorithm>
#include <map>

#include "ui_driver.h"

namespace ui_driver {

// Runs a program under test from start to end and counts its windows and GDI objects. Start
// launches it and keeps a DesktopLock, which WaitWindow releases once its wait is over, or End if
// that comes first. The process handle and pid stay set until End, even if the program has exited
// by itself, and a new Start is refused until then. CountGuiObjects asks the system first and
// falls back to reading the handle table and walking the windows. WaitUntil is the polling loop
// behind the timed waits for a condition.
bool WaitUntil(const std::function<bool()>& cond, DWORD timeoutMs) {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  for (;;) {
    // Tested before the clock, so a timeout of 0 still gives the condition one try.
    if (cond()) return true;
    if (GetTickCount64() >= end) return false;
    Sleep(10);
  }
}

namespace {

std::string Quoted(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string q = "\"";
  size_t slashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    q.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
    slashes = 0;
    q += c;
  }
  q.append(slashes * 2, '\\');
  return q + "\"";
}

std::string Upper(std::string s) {
  for (char& c : s) c = char(toupper(static_cast<unsigned char>(c)));
  return s;
}

// This process's environment with the given entries added or replaced, as a block.
std::string EnvironmentBlock(const std::vector<std::string>& extra) {
  std::map<std::string, std::string> vars;  // upper-case name -> "NAME=value", sorted as Windows wants
  if (char* env = GetEnvironmentStringsA()) {
    for (const char* p = env; *p; p += strlen(p) + 1) {
      const std::string entry = p;
      const size_t eq = entry.find('=', 1);  // "=C:=C:\..." entries start with '='
      if (eq != std::string::npos) vars[Upper(entry.substr(0, eq))] = entry;
    }
    FreeEnvironmentStringsA(env);
  }
  for (const std::string& entry : extra) {
    const size_t eq = entry.find('=', 1);
    // Runs after the inherited entries, so an extra "path=x" replaces an inherited "Path=..."
    // under the shared key PATH; an entry without '=' is dropped.
    if (eq != std::string::npos) vars[Upper(entry.substr(0, eq))] = entry;
  }
  std::string block;
  for (const auto& [name, entry] : vars) block += entry + '\0';
  return block + '\0';
}

}  // namespace

Program::~Program() { End(); }

bool Program::Start(const std::string& exe, const StartOptions& options) {
  if (process_) return false;
  starting_ = std::make_unique<DesktopLock>();
  if (!starting_->Held()) {
    starting_.reset();
    return false;
  }
  std::string cmd = Quoted(exe);
  for (const std::string& a : options.args) cmd += " " + Quoted(a);
  std::string env = EnvironmentBlock(options.env);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, env.data(),
                      options.workDir.empty() ? nullptr : options.workDir.c_str(), &si, &pi)) {
    starting_.reset();
    return false;
  }
  // Only the process handle is kept. While it is open the system does not reuse the pid, so the
  // window searches by pid_ cannot hit another program.
  CloseHandle(pi.hThread);
  process_ = pi.hProcess;
  pid_ = pi.dwProcessId;
  return true;
}

bool Program::Running() const {
  return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

HWND Program::WaitWindow(const char* title, const char* className, DWORD timeoutMs) {
  HWND found = nullptr;
  // A program that exits early ends the wait at once, with a null result.
  WaitUntil([&] { return (found = FindTopWindow(pid_, title, className)) != nullptr || !Running(); },
            timeoutMs);
  starting_.reset();
  return found;
}

bool Program::WaitExit(DWORD timeoutMs, DWORD* exitCode) {
  if (!process_ || WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) return false;
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  if (exitCode) *exitCode = code;
  return true;
}

bool Program::End(DWORD graceMs, DWORD* exitCode) {
  if (!process_) return false;
  // Taken before the lock left from Start is dropped, so the two overlap; this one lasts until the
  // function returns.
  DesktopLock lock;
  starting_.reset();
  // Posted rather than sent, so a program that no longer answers cannot block the driver here.
  for (HWND w : TopWindows(pid_)) PostMessageA(w, WM_CLOSE, 0, 0);
  const bool byItself = WaitExit(graceMs, exitCode);
  if (!byItself) {
    // A killed program leaves exitCode unwritten and makes End return false. Termination finishes
    // asynchronously, hence the second wait.
    TerminateProcess(process_, 255);
    WaitForSingleObject(process_, kWait);
  }
  CloseHandle(process_);
  process_ = nullptr;
  pid_ = 0;
  return byItself;
}

GuiObjects Program::Objects() const { return CountGuiObjects(process_); }

namespace {

// One entry of a process's GDI handle table, as Windows and Wine lay it out on both widths.
struct GdiHandleEntry {
  ULONGLONG object;
  ULONG owner;
  USHORT unique;  // bit 7: a stock object
  UCHAR type;     // 0: a free entry
  UCHAR flags;
  ULONGLONG user;
};
static_assert(sizeof(GdiHandleEntry) == 24, "GDI handle entry layout");
constexpr size_t kGdiHandles = 0x10000;
#ifdef _WIN64
// The offset follows the driver's own width, as does the pointer read through it, so the program
// must have the same width as the driver.
constexpr size_t kPebGdiTable = 0xF8;
#else
constexpr size_t kPebGdiTable = 0x94;
#endif

// Wine's GetGuiResources is a stub; its GDI handle table is the process's own, found
// through its PEB as on Windows, where entries are live while their type is set.
long CountGdiFromHandleTable(HANDLE process) {
  using QueryFn = NTSTATUS(WINAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
  auto query = reinterpret_cast<QueryFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess")));
  PROCESS_BASIC_INFORMATION pbi{};
  ULONG len = 0;
  // -1 stands for "could not be counted", as distinct from a true count of 0.
  if (!query || query(process, ProcessBasicInformation, &pbi, sizeof pbi, &len) != 0) return -1;
  ULONG_PTR table = 0;
  SIZE_T got = 0;
  if (!ReadProcessMemory(process, reinterpret_cast<const char*>(pbi.PebBaseAddress) + kPebGdiTable,
                         &table, sizeof table, &got) || !table)
    return -1;
  std::vector<GdiHandleEntry> entries(kGdiHandles);
  if (!ReadProcessMemory(process, reinterpret_cast<const void*>(table), entries.data(),
                         entries.size() * sizeof entries[0], &got))
    return -1;
  // Stock objects belong to the system and exist without the program creating them, so they are
  // left out.
  return long(std::count_if(entries.begin(), entries.end(), [](const GdiHandleEntry& e) {
    return e.type != 0 && !(e.unique & 0x80);
  }));
}

BOOL CALLBACK CountChild(HWND, LPARAM count) {
  ++*reinterpret_cast<long*>(count);
  return TRUE;
}

// Every window of the process: top-level (shown or not) with all their descendants, and
// message-only windows.
long CountWindows(DWORD pid) {
  long count = 0;
  std::vector<HWND> tops = TopWindows(pid, false);
  // EnumWindows does not report message-only windows, so they are walked separately, each search
  // going on from the window found before.
  for (HWND w = nullptr; (w = FindWindowExA(HWND_MESSAGE, w, nullptr, nullptr)) != nullptr;) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == pid) tops.push_back(w);
  }
  for (HWND w : tops) {
    ++count;
    // EnumChildWindows descends by itself: a window with 3 children, one of them holding 2 more,
    // adds 1 + 5 = 6.
    EnumChildWindows(w, CountChild, reinterpret_cast<LPARAM>(&count));
  }
  return count;
}

}  // namespace

GuiObjects CountGuiObjects(HANDLE process) {
  GuiObjects n;
  if (!process) return n;
  // A count of 0 can be genuine, so the last error tells whether the call is implemented; clearing
  // it keeps an older error from being mistaken for this one.
  SetLastError(0);
  const DWORD gdi = GetGuiResources(process, GR_GDIOBJECTS);
  const DWORD user = GetGuiResources(process, GR_USEROBJECTS);
  if (GetLastError() != ERROR_CALL_NOT_IMPLEMENTED) {
    n.gdi = long(gdi);
    n.user = long(user);
    return n;
  }
  n.gdi = CountGdiFromHandleTable(process);
  n.user = CountWindows(GetProcessId(process));
  return n;
}

}  // namespace ui_driver
