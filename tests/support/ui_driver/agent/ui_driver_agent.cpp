// Loaded into a program under test by a message hook of the driver. It answers what only the
// program's own process can read (under Wine, its menus: user32 keeps them in the process
// that made them), sets what only it can change (under Wine, the speakers' volume it sees), and
// counts the input the program takes, so the driver knows when its real input has arrived.
#include "agent_mailbox.h"

#include <mmsystem.h>

namespace {

// Kept open once found: the driver's block then lives as long as the program.
ui_driver::AgentMailbox* Mailbox() {
  static ui_driver::AgentMailbox* box;
  if (box) return box;
  char name[64];
  ui_driver::AgentMailboxName(GetCurrentProcessId(), name, sizeof name);
  if (HANDLE map = OpenFileMappingA(FILE_MAP_WRITE, FALSE, name))
    box = static_cast<ui_driver::AgentMailbox*>(
        MapViewOfFile(map, FILE_MAP_WRITE, 0, 0, sizeof(ui_driver::AgentMailbox)));
  return box;
}

// Sets every volume control of a line; the number set.
UINT SetLineVolume(HMIXEROBJ mixer, DWORD lineId, DWORD value) {
  MIXERCONTROLA control{};
  control.cbStruct = sizeof control;
  MIXERLINECONTROLSA controls{};
  controls.cbStruct = sizeof controls;
  controls.dwLineID = lineId;
  controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
  controls.cControls = 1;
  controls.cbmxctrl = sizeof control;
  controls.pamxctrl = &control;
  if (mixerGetLineControlsA(mixer, &controls, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) !=
      MMSYSERR_NOERROR)
    return 0;
  MIXERCONTROLDETAILS_UNSIGNED level{value};
  MIXERCONTROLDETAILS details{};
  details.cbStruct = sizeof details;
  details.dwControlID = control.dwControlID;
  details.cChannels = 1;
  details.cbDetails = sizeof level;
  details.paDetails = &level;
  return mixerSetControlDetails(mixer, &details, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE) ==
         MMSYSERR_NOERROR;
}

// The speakers' volume on every mixer that has speakers.
UINT SetSpeakersVolume(DWORD value) {
  UINT set = 0;
  for (UINT id = 0; id < mixerGetNumDevs(); ++id) {
    HMIXER mixer = nullptr;
    if (mixerOpen(&mixer, id, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR) continue;
    const auto obj = reinterpret_cast<HMIXEROBJ>(mixer);
    MIXERLINEA line{};
    line.cbStruct = sizeof line;
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    if (mixerGetLineInfoA(obj, &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE) ==
        MMSYSERR_NOERROR)
      set += SetLineVolume(obj, line.dwLineID, value);
    mixerClose(mixer);
  }
  return set;
}

bool Inside(HWND window, POINT screen) {
  RECT r{};
  return GetWindowRect(window, &r) && PtInRect(&r, screen);
}

void Count(ui_driver::AgentMailbox* box, const MSG* msg) {
  const HWND pressed = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(box->buttonDownWindow));
  switch (msg->message) {
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      // Where it went is noted before it counts, so a driver that sees the count sees both.
      const HWND target = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(box->keyTarget));
      if (target && (msg->hwnd == target || IsChild(target, msg->hwnd)))
        InterlockedIncrement(&box->targetKeyUps);
      else
        box->strayKeyWindow = reinterpret_cast<ULONG_PTR>(msg->hwnd);
      InterlockedIncrement(&box->keyUps);
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK:
      box->buttonDownWindow = reinterpret_cast<ULONG_PTR>(msg->hwnd);
      box->pressTakenHow = 0;
      box->pressClicks = 0;
      box->pressAsDouble = msg->message == WM_LBUTTONDBLCLK || msg->message == WM_NCLBUTTONDBLCLK ||
                           msg->message == WM_RBUTTONDBLCLK || msg->message == WM_NCRBUTTONDBLCLK;
      box->pressMoves = 0;
      box->pressMovesOutside = 0;
      InterlockedExchange(&box->pressOpen, 1);
      InterlockedIncrement(&box->buttonDowns);
      break;
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
      if (box->pressOpen && pressed) {
        InterlockedIncrement(&box->pressMoves);
        if (!Inside(pressed, msg->pt)) {
          box->outsideX = msg->pt.x;
          box->outsideY = msg->pt.y;
          InterlockedIncrement(&box->pressMovesOutside);
        }
      }
      break;
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP:
      if (pressed && IsWindow(pressed)) {
        box->releaseX = msg->pt.x;
        box->releaseY = msg->pt.y;
        box->releaseInside = Inside(pressed, msg->pt);
        box->releaseCapture = GetCapture() == pressed;
        box->releasePushed = (SendMessageA(pressed, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
      }
      InterlockedExchange(&box->pressOpen, 0);
      InterlockedIncrement(&box->buttonUps);
      break;
  }
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK UiDriverAgentHook(int code, WPARAM wp, LPARAM lp) {
  static const UINT ask = RegisterWindowMessageA(ui_driver::kAgentMessage);
  auto* msg = reinterpret_cast<MSG*>(lp);
  if (code == HC_ACTION && wp == PM_REMOVE) {
    if (ui_driver::AgentMailbox* box = Mailbox()) {
      // Counted first: whoever sees an input counted sees its retrieval counted too.
      InterlockedIncrement(&box->retrievals);
      if (msg->message == ask) {
        switch (box->job) {
          case ui_driver::kAgentSpeakersVolume:
            box->state = SetSpeakersVolume(box->speakers);
            break;
          case ui_driver::kAgentDisplayEvents: {
            // A round trip to the display first: it has then done what the thread asked of it
            // (a window hidden or gone) and sent the news that came of it (the pointer
            // crossing into the window below, with its position then). Wine asks the display
            // for the cursor only when it has not moved for 100 ms. Then asking for the
            // queue's state makes Wine turn that news into input now.
            Sleep(120);
            POINT cursor{};
            GetCursorPos(&cursor);
            GetQueueStatus(QS_ALLINPUT);
            box->state = 0;
            break;
          }
          default:
            box->state = GetMenuState(reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(box->menu)),
                                      box->item, box->flags);
        }
        InterlockedExchange(&box->answered, box->asked);
        msg->message = WM_NULL;
      } else {
        Count(box, msg);
      }
    }
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

// Sent messages: the focus or capture taken from a pressed window before its release, and
// the clicks it reports to its parent.
extern "C" __declspec(dllexport) LRESULT CALLBACK UiDriverAgentCallHook(int code, WPARAM wp, LPARAM lp) {
  const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lp);
  ui_driver::AgentMailbox* box = code == HC_ACTION ? Mailbox() : nullptr;
  if (!box || !box->buttonDownWindow) return CallNextHookEx(nullptr, code, wp, lp);
  const auto pressed = static_cast<ULONG_PTR>(box->buttonDownWindow);
  if (sent->message == WM_COMMAND && HIWORD(sent->wParam) == BN_CLICKED &&
      static_cast<ULONG_PTR>(sent->lParam) == pressed) {
    InterlockedIncrement(&box->pressClicks);
    InterlockedIncrement(&box->clicks);
  } else if (box->pressOpen && !box->pressTakenHow &&
             reinterpret_cast<ULONG_PTR>(sent->hwnd) == pressed) {
    if (sent->message == WM_KILLFOCUS) {
      box->pressTakenBy = static_cast<ULONG_PTR>(sent->wParam);
      InterlockedExchange(&box->pressTakenHow, WM_KILLFOCUS);
    } else if (sent->message == WM_CAPTURECHANGED && static_cast<ULONG_PTR>(sent->lParam) != pressed) {
      box->pressTakenBy = static_cast<ULONG_PTR>(sent->lParam);
      InterlockedExchange(&box->pressTakenHow, WM_CAPTURECHANGED);
    }
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}
