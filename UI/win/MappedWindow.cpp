#include "MappedWindow.h"

#include <string>

#include "AppModule.h"
#include "Reflection.h"

namespace {
// The object of a window, and the procedure its unclaimed messages go to. The second stays
// while someone else's procedure sits on top of ours, so ours can still pass messages on.
constexpr char kObjectProp[] = "Quillora.Object";
constexpr char kPreviousProp[] = "Quillora.Previous";
constexpr char kOwnClass[] = "Quillora.Window";

thread_local MappedWindow* t_creating = nullptr;

WNDPROC PreviousOf(HWND hwnd) {
  return reinterpret_cast<WNDPROC>(GetPropA(hwnd, kPreviousProp));
}
}  // namespace

MappedWindow::~MappedWindow() {
  Detach();
}

MappedWindow* MappedWindow::FromHandle(HWND hwnd) {
  return hwnd ? static_cast<MappedWindow*>(GetPropA(hwnd, kObjectProp)) : nullptr;
}

bool MappedWindow::SubclassWindow(HWND hwnd) {
  if (m_hwnd || !hwnd || !::IsWindow(hwnd) || FromHandle(hwnd) || PreviousOf(hwnd))
    return false;
  WNDPROC previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC));
  if (!previous)
    return false;
  Attach(hwnd, previous);
  SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&StaticProc));
  return true;
}

HWND MappedWindow::UnsubclassWindow() {
  HWND hwnd = m_hwnd;
  Detach();
  return hwnd;
}

HWND MappedWindow::Create(HWND parent, const RECT& rect, const char* text, DWORD style,
                          DWORD exStyle, UINT id) {
  if (m_hwnd)
    return nullptr;
  HINSTANCE instance = g_AppModule.Instance();
  const char* base = BaseClassName();
  std::string className = kOwnClass;
  WNDPROC previous = DefWindowProcA;
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof wc;
  if (base) {
    // A class of our own on top of the system class, so the first messages reach the map.
    if (!GetClassInfoExA(nullptr, base, &wc))
      return nullptr;
    previous = wc.lpfnWndProc;
    className = std::string("Quillora.") + base;
  } else {
    wc.style = CS_DBLCLKS;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  }
  WNDCLASSEXA existing = {};
  existing.cbSize = sizeof existing;
  if (!GetClassInfoExA(instance, className.c_str(), &existing)) {
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &StaticProc;
    wc.hInstance = instance;
    wc.lpszClassName = className.c_str();
    wc.style &= ~CS_GLOBALCLASS;
    if (!RegisterClassExA(&wc))
      return nullptr;
  }
  m_previous = previous;
  t_creating = this;
  HWND hwnd = CreateWindowExA(exStyle, className.c_str(), text, style, rect.left, rect.top,
                              rect.right - rect.left, rect.bottom - rect.top, parent,
                              reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), instance, nullptr);
  t_creating = nullptr;
  return hwnd ? m_hwnd : nullptr;
}

LRESULT MappedWindow::CallPrevious(UINT msg, WPARAM wParam, LPARAM lParam) {
  return m_previous ? CallWindowProcA(m_previous, m_hwnd, msg, wParam, lParam)
                    : DefWindowProcA(m_hwnd, msg, wParam, lParam);
}

void MappedWindow::Attach(HWND hwnd, WNDPROC previous) {
  m_hwnd = hwnd;
  m_previous = previous;
  SetPropA(hwnd, kObjectProp, this);
  SetPropA(hwnd, kPreviousProp, reinterpret_cast<HANDLE>(previous));
}

void MappedWindow::Detach() {
  if (!m_hwnd)
    return;
  HWND hwnd = m_hwnd;
  m_hwnd = nullptr;
  RemovePropA(hwnd, kObjectProp);
  // Our procedure can go only while it is the window's current one.
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC)) == &StaticProc &&
      m_previous != DefWindowProcA) {
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previous));
    RemovePropA(hwnd, kPreviousProp);
  }
}

LRESULT CALLBACK MappedWindow::StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  MappedWindow* self = FromHandle(hwnd);
  if (!self && t_creating) {
    self = t_creating;
    t_creating = nullptr;
    self->Attach(hwnd, self->m_previous);
  }
  if (self)
    return self->Dispatch(msg, wParam, lParam);
  // A window the object let go of while another procedure sat on top of ours.
  WNDPROC previous = PreviousOf(hwnd);
  if (msg == WM_NCDESTROY)
    RemovePropA(hwnd, kPreviousProp);
  return previous ? CallWindowProcA(previous, hwnd, msg, wParam, lParam)
                  : DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT MappedWindow::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND hwnd = m_hwnd;
  ++m_depth;
  LRESULT result = 0;
  if (!ProcessWindowMessage(hwnd, msg, wParam, lParam, result)) {
    if (msg >= OCM__BASE && IsReflectableMessage(msg - OCM__BASE))
      result = DefaultReflectionHandler(hwnd, msg, wParam, lParam);
    else
      result = m_previous ? CallWindowProcA(m_previous, hwnd, msg, wParam, lParam)
                          : DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  if (msg == WM_NCDESTROY && m_hwnd == hwnd) {
    Detach();
    RemovePropA(hwnd, kPreviousProp);
    m_finalPending = true;
  }
  if (--m_depth == 0 && m_finalPending) {
    m_finalPending = false;
    OnFinalMessage(hwnd);  // the object may be gone after this
  }
  return result;
}
