// Runs the built launcher under its shipped name beside a stand-in dialer, the way a user's
// shortcut would, and watches what it starts.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

// The dialer's name for a launcher called quillora.exe: the part before the dot, then "Main.exe".
const wchar_t kDialer[] = L"quilloraMain.exe";

// Each test gets its own temporary folder with "app" for the launcher and "elsewhere" as another
// current folder. The launcher and the dialers are copied in as the test needs them.
class LaunchTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_launcherExe = WindowsPath(LAUNCHER_EXE);
        m_standInExe = WindowsPath(STANDIN_DIALER_EXE);
        ASSERT_TRUE(FileExists(m_launcherExe)) << "no launcher at " << std::string(LAUNCHER_EXE);
        ASSERT_TRUE(FileExists(m_standInExe)) << "no stand-in at " << std::string(STANDIN_DIALER_EXE);
        m_app = m_root.Sub(L"app");
        m_elsewhere = m_root.Sub(L"elsewhere");
    }

    void TearDown() override
    {
        if (m_process) {
            // A test that failed midway can leave the launcher running, for instance behind its
            // error box, and a running program's file cannot be deleted.
            if (WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT)
                TerminateProcess(m_process, 99);
            CloseHandle(m_process);
        }
        // A stand-in still holding would keep its files open.
        DeleteFileW((m_app + L"hold").c_str());
        for (const std::wstring& dialer : m_dialers)
            if (Started(dialer))
                WaitUntil([&] { return FileExists(dialer + L".finished"); }, 30);
    }

    void PlaceLauncher(const std::wstring& name) { Copy(m_launcherExe, m_app + name); }

    // A stand-in dialer at `path`; its marker files sit beside it.
    void PlaceDialer(const std::wstring& path)
    {
        Copy(m_standInExe, path);
        m_dialers.push_back(path);
    }

    // Starts the launcher from `folder` as a shortcut would, in the current folder `cwd`.
    void StartLauncher(const std::wstring& name, const std::wstring& cwd)
    {
        const std::wstring exe = m_app + name;
        // CreateProcessW may write into the command line, so it needs a buffer of its own. The
        // quotes keep a path with spaces in one piece.
        std::wstring commandLine = L"\"" + exe + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        // On failure this leaves only StartLauncher, with m_process still null, which TearDown
        // checks for.
        ASSERT_TRUE(CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   cwd.c_str(), &startup, &info))
            << "error " << GetLastError();
        // Only the process handle is kept, for the wait, the exit code and TearDown.
        CloseHandle(info.hThread);
        m_process = info.hProcess;
        m_processId = info.dwProcessId;
    }

    // The launcher's exit code once it has ended; STILL_ACTIVE when it did not end in time.
    DWORD WaitForLauncher()
    {
        // STILL_ACTIVE is 259, so a launcher that hangs also fails the tests that expect 0.
        if (WaitForSingleObject(m_process, 60000) != WAIT_OBJECT_0)
            return STILL_ACTIVE;
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(m_process, &code);
        return code;
    }

    static bool Started(const std::wstring& dialerPath) { return FileExists(dialerPath + L".started"); }

    static void Copy(const std::wstring& from, const std::wstring& to)
    {
        ASSERT_TRUE(CopyFileW(from.c_str(), to.c_str(), FALSE)) << "error " << GetLastError();
    }

    TempFolder m_root;
    std::wstring m_launcherExe, m_standInExe, m_app, m_elsewhere;
    std::vector<std::wstring> m_dialers;
    HANDLE m_process = nullptr;
    DWORD m_processId = 0;
};

TEST_F(LaunchTest, StartsTheDialerBesideItNotOneInTheCurrentFolder)
{
    PlaceLauncher(L"quillora.exe");
    PlaceDialer(m_app + kDialer);
    PlaceDialer(m_elsewhere + kDialer);

    StartLauncher(L"quillora.exe", m_elsewhere);
    EXPECT_EQ(WaitForLauncher(), 0u);

    ASSERT_TRUE(WaitUntil([&] { return Started(m_app + kDialer); }, 30));
    // The dialer keeps the launcher's current folder, where it looks for its settings file.
    std::wstring cwd = ReadWideFile(m_app + kDialer + L".started");
    // The marker holds the folder without a trailing backslash, while m_elsewhere ends in one.
    EXPECT_EQ(cwd + L"\\", m_elsewhere);
    EXPECT_FALSE(Started(m_elsewhere + kDialer));
}

TEST_F(LaunchTest, NameWithTwoDotsStartsTheDialerNamedBeforeTheFirstDot)
{
    PlaceLauncher(L"quillora.v2.exe");
    PlaceDialer(m_app + kDialer);
    // The decoy: cutting "quillora.v2.exe" at its last dot would give this name, cutting at the
    // first gives kDialer.
    PlaceDialer(m_app + L"quillora.v2Main.exe");

    StartLauncher(L"quillora.v2.exe", m_app);
    EXPECT_EQ(WaitForLauncher(), 0u);

    ASSERT_TRUE(WaitUntil([&] { return Started(m_app + kDialer); }, 30));
    EXPECT_FALSE(Started(m_app + L"quillora.v2Main.exe"));
}

TEST_F(LaunchTest, DoesNotWaitForTheDialer)
{
    PlaceLauncher(L"quillora.exe");
    PlaceDialer(m_app + kDialer);
    HANDLE hold = CreateFileW((m_app + L"hold").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(hold, INVALID_HANDLE_VALUE);
    CloseHandle(hold);

    StartLauncher(L"quillora.exe", m_app);
    EXPECT_EQ(WaitForLauncher(), 0u);

    ASSERT_TRUE(WaitUntil([&] { return Started(m_app + kDialer); }, 30));
    EXPECT_FALSE(FileExists(m_app + kDialer + L".finished")) << "the dialer ended before the launcher";
    DeleteFileW((m_app + L"hold").c_str());
    EXPECT_TRUE(WaitUntil([&] { return FileExists(m_app + kDialer + L".finished"); }, 30));
}

// Finds the launcher's top-level message box and collects the texts it shows.
struct MessageBoxSearch {
    explicit MessageBoxSearch(DWORD id) : processId(id) {}
    DWORD processId;
    HWND box = nullptr;
    std::wstring caption;
    std::vector<std::wstring> texts;
};

BOOL CALLBACK CollectText(HWND child, LPARAM param)
{
    wchar_t text[256] = {};
    GetWindowTextW(child, text, 256);
    reinterpret_cast<MessageBoxSearch*>(param)->texts.push_back(text);
    // TRUE goes on to the next child; texts gathers the buttons' captions as well as the message.
    return TRUE;
}

BOOL CALLBACK FindMessageBox(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<MessageBoxSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    // "#32770" is the system's dialog class, which message boxes use too. The process id keeps
    // other programs' dialogs out.
    if (owner != search->processId || std::wstring(className) != L"#32770" || !IsWindowVisible(window))
        return TRUE;
    wchar_t caption[256] = {};
    GetWindowTextW(window, caption, 256);
    search->box = window;
    search->caption = caption;
    EnumChildWindows(window, CollectText, param);
    // Stops at the first match. EnumWindows then returns FALSE as well, so the caller goes by
    // search.box and not by its result.
    return FALSE;
}

TEST_F(LaunchTest, MissingDialerShowsTheErrorBoxAndFails)
{
    PlaceLauncher(L"quillora.exe");
    // A program of the dialer's name in the current folder must not be taken instead.
    PlaceDialer(m_elsewhere + kDialer);

    StartLauncher(L"quillora.exe", m_elsewhere);

    MessageBoxSearch search(m_processId);
    ASSERT_TRUE(WaitUntil(
        [&] {
            search = MessageBoxSearch(m_processId);
            EnumWindows(FindMessageBox, reinterpret_cast<LPARAM>(&search));
            return search.box != nullptr;
        },
        30))
        << "no message box appeared";
    EXPECT_EQ(search.caption, L"Error");
    // The message is looked for among all the child texts, so the order of the box's controls does
    // not matter.
    EXPECT_NE(std::find(search.texts.begin(), search.texts.end(),
                        L"Could not launch the application, Please reinstall."),
              search.texts.end());
    // Posted, not sent, so the test does not block on the launcher's thread. It reads as a press
    // of the OK button.
    PostMessageW(search.box, WM_COMMAND, IDOK, 0);

    const DWORD code = WaitForLauncher();
    EXPECT_NE(code, STILL_ACTIVE) << "the launcher did not end after the box closed";
    EXPECT_NE(code, 0u);
    EXPECT_FALSE(Started(m_elsewhere + kDialer));
}

} // namespace
