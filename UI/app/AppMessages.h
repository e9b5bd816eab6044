#pragma once
#include <windows.h>

// The application's private window messages (handled by the main window unless said
// otherwise) and its one timer id. A message whose sender runs on the engine thread is
// posted, never sent.
constexpr UINT WM_LOGIN_SUCCEEDED = WM_USER + 1;
constexpr UINT WM_START_RING = WM_USER + 2;
constexpr UINT WM_STOP_RING = WM_USER + 3;
constexpr UINT WM_REFRESH_BALANCE = WM_USER + 4;
constexpr UINT WM_RESTORE_AUDIO = WM_USER + 6;
// WM_SET_SLIDER_POS (WM_USER + 7) belongs to the slider control (TrackSlider.h).
constexpr UINT WM_TEST_SOUND_STATE = WM_USER + 8;  // to the wizard's speaker page
// wParam: a ClearLook. A number, as every private message carries: any program can post
// these, and an address from it would point nowhere.
constexpr UINT WM_SET_CLEAR_LOOK = WM_USER + 9;
enum class ClearLook : WPARAM { Clear = 0, Hangup = 1, Reject = 2 };
// WM_CALL_EVENTS (WM_USER + 10) belongs to the call handling (CallEvents.h).
// From the ring animation thread: the Dial button shows a new ring face.
constexpr UINT WM_RING_FACE = WM_USER + 11;

// The main window's call timer (one second) and the sign-in window's countdown.
constexpr UINT_PTR IDT_CALL_TIMER = 275;
