/*
 * Makes an object a link in a window's comctl32 subclass chain: messages go through its map first
 * and, unclaimed, on to DefSubclassProc. SubclassWindow installs the link on an existing window,
 * while Create registers a class whose ClassProc installs it at the first message, taking the
 * object from t_creating. The link's reference data is the object pointer, which is how
 * SubclassProc and FromHandle reach the object. BaseProcs remembers the procedure at the bottom of
 * each class made here.
 */
#include "MappedWindow.h"

#include <commctrl.h>

#include <map>
#include <string>

#include "AppModule.h"
#include "Reflection.h"

namespace {
// Together with SubclassProc this identifies the link, so installing, looking up and removing must
// use the same pair.
constexpr UINT_PTR kSubclassId = 1;
constexpr char kOwnClass[] = "Quillora.Window";

thread_local MappedWindow* t_creating = nullptr;

// The procedure of the class each of the layer's own classes is built on, by class atom.
std::map<ATOM, WNDPROC>& BaseProcs() {
  static std::map<ATOM, WNDPROC> procs;
  return procs;
}

// Missing from the toolchain's import library of comctl32; taken from the loaded module.
BOOL LookUpSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR* data) {
  using Lookup = BOOL(WINAPI*)(HWND, SUBCLASSPROC, UINT_PTR, DWORD_PTR*);
  static const Lookup lookup = reinterpret_cast<Lookup>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("comctl32.dll"), "GetWindowSubclass")));
  return lookup && lookup(hwnd, proc, id, data);
}

WNDPROC BaseProcOf(HWND hwnd) {
  const auto& procs = BaseProcs();
  auto found = procs.find(static_cast<ATOM>(GetClassLongPtrA(hwnd, GCW_ATOM)));
  return found != procs.end() ? found->second : DefWindowProcA;
}
}  // namespace

MappedWindow::~MappedWindow() {
  DetachWindow();
}

MappedWindow* MappedWindow::FromHandle(HWND hwnd) {
  DWORD_PTR self = 0;
  if (!hwnd || !LookUpSubclass(hwnd, &SubclassProc, kSubclassId, &self))
    return nullptr;
  return reinterpret_cast<MappedWindow*>(self);
}

bool MappedWindow::SubclassWindow(HWND hwnd) {
  // FromHandle is asked before Install because SetWindowSubclass, given the same procedure and id
  // again, would just replace the reference data and take the window from its present object.
  if (m_hwnd || !hwnd || !::IsWindow(hwnd) || FromHandle(hwnd) || !Install(hwnd))
    return false;
  OnSubclassed();
  return true;
}

HWND MappedWindow::UnsubclassWindow() {
  HWND hwnd = m_hwnd;
  DetachWindow();
  return hwnd;
}

HWND MappedWindow::Create(HWND parent, const RECT& rect, const char* text, DWORD style,
                          DWORD exStyle, UINT id) {
  if (m_hwnd)
    return nullptr;
  HINSTANCE instance = g_AppModule.Instance();
  const char* base = BaseClassName();
  // A base of "EDIT" gives the prefix followed by EDIT, so windows on the same system class share
  // one registration.
  const std::string className = base ? std::string("Quillora.") + base : kOwnClass;
  WNDCLASSEXA existing = {};
  existing.cbSize = sizeof existing;
  if (!GetClassInfoExA(instance, className.c_str(), &existing)) {
    // A class of our own, on top of the system class when there is one, so that the first
    // messages already reach the map.
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    WNDPROC baseProc = DefWindowProcA;
    if (base) {
      if (!GetClassInfoExA(nullptr, base, &wc))
        return nullptr;
      // Saved because lpfnWndProc is replaced below. The rest of the copied class, such as its
      // extra window bytes, stays as the base procedure expects it.
      baseProc = wc.lpfnWndProc;
    } else {
      wc.style = CS_DBLCLKS;
      wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
      wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    }
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &ClassProc;
    wc.hInstance = instance;
    wc.lpszClassName = className.c_str();
    wc.style &= ~CS_GLOBALCLASS;
    const ATOM atom = RegisterClassExA(&wc);
    if (!atom)
      return nullptr;
    // Has to be recorded before CreateWindowExA, whose first messages already need BaseProcOf.
    BaseProcs()[atom] = baseProc;
  }
  t_creating = this;
  HWND hwnd = CreateWindowExA(exStyle, className.c_str(), text, style, rect.left, rect.top,
                              rect.right - rect.left, rect.bottom - rect.top, parent,
                              reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), instance, nullptr);
  t_creating = nullptr;
  // m_hwnd is null if Install failed or the window was let go during creation, so the caller never
  // gets a window that has no object.
  return hwnd ? m_hwnd : nullptr;
}

LRESULT MappedWindow::CallPrevious(UINT msg, WPARAM wParam, LPARAM lParam) {
  // For use inside a handler: DefSubclassProc continues from the link now being called. Once the
  // window has been let go, the answer is 0.
  return m_hwnd ? DefSubclassProc(m_hwnd, msg, wParam, lParam) : 0;
}

bool MappedWindow::Install(HWND hwnd) {
  if (!SetWindowSubclass(hwnd, &SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this)))
    return false;
  AttachWindow(hwnd);
  return true;
}

void MappedWindow::Release() {
  RemoveWindowSubclass(m_hwnd, &SubclassProc, kSubclassId);
}

// The class procedure of a created window: its first message puts the object into the
// chain and goes through it; every later one comes from the chain, for the base class.
LRESULT CALLBACK MappedWindow::ClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (MappedWindow* self = t_creating) {
    // Cleared before the message goes on, so that a window created by a handler is not mistaken
    // for this one.
    t_creating = nullptr;
    if (self->Install(hwnd)) {
      // SetWindowSubclass has just replaced the window procedure, so reading it back gives the
      // head of the chain. The message passes the map there and, if unclaimed, returns to this
      // function, which now finds t_creating null and calls the base procedure.
      WNDPROC chain = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC));
      return CallWindowProcA(chain, hwnd, msg, wParam, lParam);
    }
  }
  return CallWindowProcA(BaseProcOf(hwnd), hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK MappedWindow::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                            UINT_PTR, DWORD_PTR ref) {
  MappedWindow* self = reinterpret_cast<MappedWindow*>(ref);
  LRESULT result = 0;
  if (!self->Enter(hwnd, msg, wParam, lParam, result)) {
    // A reflected message carries OCM__BASE on top of its original number; subtracting it gives,
    // say, WM_COMMAND back for the test. Unclaimed ones get the default reflection answer instead
    // of going down the chain.
    if (msg >= OCM__BASE && IsReflectableMessage(msg - OCM__BASE))
      result = DefaultReflectionHandler(hwnd, msg, wParam, lParam);
    else
      result = DefSubclassProc(hwnd, msg, wParam, lParam);
  }
  // The object may delete itself in here, so only the local result is used afterwards.
  self->Leave(hwnd, msg);
  return result;
}
