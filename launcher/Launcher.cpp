// jackselect: makes a USB handset the Windows default sound device when the dialer allows it,
// then starts the dialer beside it and ends. Its window is never shown.
#include <windows.h>
#include <shellapi.h>

#include "HandsetAudio.h"
#include "MainExeName.h"
#include "res/resource.h"

namespace {

constexpr int kMaxLoadString = 100;
constexpr wchar_t kCustomMessageName[] = L"Corvane_CustomMessage";
constexpr wchar_t kLaunchFailedText[] = L"Could not launch the application, Please reinstall.";
constexpr wchar_t kLaunchFailedCaption[] = L"Error";

// Exit code of a launch that failed; 0 means the dialer was started.
constexpr int kExitFailed = 1;

HINSTANCE g_hInstance;
wchar_t g_szTitle[kMaxLoadString];
wchar_t g_szWindowClass[kMaxLoadString];

} // namespace

UINT RegisterCustomMessage()
{
    return RegisterWindowMessageW(kCustomMessageName);
}

// The dialer finds its running instance with this message; the launcher only registers it.
const UINT g_nCustomMessage = RegisterCustomMessage();

INT_PTR CALLBACK AboutDialogProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(hDlg, LOWORD(wParam));
            return TRUE;
        }
        break;
    }
    return FALSE;
}

// Starts the dialer by its full path; it inherits our current folder and we do not wait for it.
static bool StartDialer()
{
    const std::wstring self = LauncherPath();
    const std::wstring dialer = self.empty() ? std::wstring() : BuildMainExeName(self);

    bool started = false;
    if (!dialer.empty()) {
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
        info.lpVerb = L"open";
        info.lpFile = dialer.c_str();
        info.nShow = SW_SHOWNORMAL;
        started = ShellExecuteExW(&info) != FALSE;
    }
    if (!started)
        MessageBoxW(nullptr, kLaunchFailedText, kLaunchFailedCaption, MB_OK | MB_ICONINFORMATION);
    return started;
}

LRESULT CALLBACK LauncherWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDM_ABOUT:
            DialogBoxW(g_hInstance, MAKEINTRESOURCEW(IDD_ABOUTBOX), hWnd, AboutDialogProc);
            return 0;
        case IDM_EXIT:
            DestroyWindow(hWnd);
            return 0;
        }
        break;
    case WM_PAINT: {
        wchar_t szHello[kMaxLoadString];
        LoadStringW(g_hInstance, IDS_HELLO, szHello, kMaxLoadString);
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hWnd, &ps);
        RECT rt;
        GetClientRect(hWnd, &rt);
        DrawTextW(hdc, szHello, -1, &rt, DT_CENTER);
        EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(StartDialer() ? 0 : kExitFailed);
        return 0;
    }
    return DefWindowProcW(hWnd, message, wParam, lParam);
}

ATOM RegisterLauncherClass(HINSTANCE hInstance)
{
    WNDCLASSEXW wcex{};
    wcex.cbSize = sizeof wcex;
    wcex.style = CS_HREDRAW | CS_VREDRAW;
    wcex.lpfnWndProc = LauncherWndProc;
    wcex.hInstance = hInstance;
    wcex.hIcon = LoadIconW(hInstance, MAKEINTRESOURCEW(IDI_JACKSELECT));
    wcex.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    wcex.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wcex.lpszMenuName = MAKEINTRESOURCEW(IDC_JACKSELECT);
    wcex.lpszClassName = g_szWindowClass;
    // Not supplied: Windows derives the small icon from the large one.
    wcex.hIconSm = LoadIconW(hInstance, MAKEINTRESOURCEW(IDI_SMALL));
    return RegisterClassExW(&wcex);
}

// Creates the hidden window, selects the handset when the dialer allows it, and destroys the
// window, which starts the dialer and posts the quit message. False when there is no window.
bool InitLauncherWindow(HINSTANCE hInstance)
{
    HWND hWnd = CreateWindowW(g_szWindowClass, g_szTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0,
                              CW_USEDEFAULT, 0, nullptr, nullptr, hInstance, nullptr);
    if (!hWnd)
        return false;
    SelectHandsetIfWanted(SystemWaveDevices());
    UpdateWindow(hWnd);
    DestroyWindow(hWnd);
    return true;
}

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, PWSTR, int)
{
    g_hInstance = hInstance;
    LoadStringW(hInstance, IDS_APP_TITLE, g_szTitle, kMaxLoadString);
    LoadStringW(hInstance, IDC_JACKSELECT, g_szWindowClass, kMaxLoadString);
    RegisterLauncherClass(hInstance);

    if (!InitLauncherWindow(hInstance))
        return kExitFailed;

    HACCEL hAccelTable = LoadAcceleratorsW(hInstance, MAKEINTRESOURCEW(IDC_JACKSELECT));
    MSG msg{};
    BOOL got;
    while ((got = GetMessageW(&msg, nullptr, 0, 0)) != 0) {
        if (got == -1)
            return kExitFailed;
        if (!TranslateAcceleratorW(msg.hwnd, hAccelTable, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return static_cast<int>(msg.wParam);
}
