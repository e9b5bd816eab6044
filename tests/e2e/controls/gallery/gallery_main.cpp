// The gallery program that the window tests drive from outside:
//   skin_gallery [--in-call] [--shaped]
// --in-call: a call is up, so the number field sends DTMF; a stand-in call engine takes the
// digits and the gallery shows them ("dtmf:<digits>"). --shaped: the main window's shape.
#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <string>

#include "AppModule.h"
#include "AppState.h"
#include "FakeCallEngine.h"
#include "FakeHttpTransport.h"
#include "Gallery.h"
#include "GalleryIds.h"

namespace {

// The digits the stand-in call engine was sent, shown when they change.
void ShowDtmf(HWND gallery) {
  static size_t seen;
  const std::vector<std::string>& journal = EngineJournal();
  if (journal.size() == seen)
    return;
  seen = journal.size();
  std::string text = "dtmf:";
  const std::string call = "voip_send_dtmf(";
  for (const std::string& entry : journal)
    if (entry.compare(0, call.size(), call) == 0 && entry.size() > call.size())
      text += entry[call.size()];
  SetDlgItemTextA(gallery, IDC_GALLERY_DTMF, text.c_str());
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  bool inCall = false, shaped = false;
  for (int i = 1; i < __argc; ++i) {
    inCall = inCall || std::strcmp(__argv[i], "--in-call") == 0;
    shaped = shaped || std::strcmp(__argv[i], "--shaped") == 0;
  }
  g_AppModule.Init(instance);
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  static FakeHttpTransport connected;  // the number field sends DTMF only when connected
  openutils::SetHttpTransport(&connected);
  g_bInCall = inCall;

  Gallery gallery(true, shaped);
  HWND hwnd = gallery.Create(nullptr);
  if (!hwnd)
    return 1;
  ShowWindow(hwnd, SW_SHOW);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (!IsDialogMessageA(hwnd, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    ShowDtmf(hwnd);
  }
  return 0;
}
