// What a full repaint of a dialog with every skinned control costs under Wine: the gallery
// of the window tests, repainted whole (background, every control) again and again. Prints
// the median time of a repaint, the program's GDI and USER objects before and after, and the
// median repaint of each control alone.
// A figure-printing program, not a test:
//   tools/wine-run build/win64/skin_repaint_bench.exe [repaints, 1000 by default]
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "AppModule.h"
#include "Gallery.h"
#include "ui_driver.h"

namespace {

constexpr UINT kFullRepaint = RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN;

void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[size_t(p * (v.size() - 1))];
}

// Microseconds of each of count repaints of window.
std::vector<double> TimeRepaints(HWND window, int count) {
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  std::vector<double> micros;
  micros.reserve(count);
  for (int i = 0; i < count; ++i) {
    QueryPerformanceCounter(&start);
    RedrawWindow(window, nullptr, nullptr, kFullRepaint);
    QueryPerformanceCounter(&end);
    micros.push_back(1e6 * double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart));
    Pump();
  }
  return micros;
}

}  // namespace

int main(int argc, char** argv) {
  const int repaints = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  g_AppModule.Init(GetModuleHandleA(nullptr));
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  ui_driver::ParkCursor();  // no tooltip comes up meanwhile

  Gallery gallery(false, false);
  HWND hwnd = gallery.Create(nullptr);
  if (!hwnd) {
    std::fprintf(stderr, "the gallery did not open\n");
    return 1;
  }
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  // The first repaints make what Wine and the controls keep once made.
  TimeRepaints(hwnd, 20);
  const ui_driver::GuiObjects before = ui_driver::CountGuiObjects(GetCurrentProcess());
  const std::vector<double> micros = TimeRepaints(hwnd, repaints);
  const ui_driver::GuiObjects after = ui_driver::CountGuiObjects(GetCurrentProcess());

  std::printf("full repaint of the gallery, %d repaints:\n", repaints);
  std::printf("  median %.0f us (10th percentile %.0f us, 90th %.0f us)\n",
              Percentile(micros, 0.5), Percentile(micros, 0.1), Percentile(micros, 0.9));
  std::printf("  GDI objects %ld before, %ld after\n", before.gdi, after.gdi);
  std::printf("  USER objects %ld before, %ld after\n", before.user, after.user);
  // Where the time goes: each control repainted alone.
  std::printf("median repaint of each control alone:\n");
  for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char name[64] = "";
    GetClassNameA(child, name, sizeof name);
    std::printf("  %5d %-16s %6.0f us\n", GetDlgCtrlID(child), name,
                Percentile(TimeRepaints(child, std::max(1, repaints / 5)), 0.5));
  }
  return after.gdi > before.gdi ? 2 : 0;
}
