/*
 * Runs template dialogs through the object's message map. DoModal and Create leave the object in
 * t_creating; the first message to reach StaticDialogProc without an object ties it to the window
 * through DWLP_USER, where later messages find it. Dispatch then brackets each message with Enter
 * and Leave and turns the result into a dialog procedure's answer. Create also adds the keyboard
 * filter to the message loop, and Release undoes both ties.
 */
#include "MappedDialog.h"

#include "AppModule.h"

namespace {
thread_local MappedDialog* t_creating = nullptr;

// Messages whose answer is the dialog procedure's return value itself, not DWLP_MSGRESULT.
bool ReturnsResultDirectly(UINT msg) {
  switch (msg) {
  case WM_INITDIALOG:
  case WM_COMPAREITEM:
  case WM_VKEYTOITEM:
  case WM_CHARTOITEM:
  case WM_QUERYDRAGICON:
  case WM_CTLCOLORMSGBOX:
  case WM_CTLCOLOREDIT:
  case WM_CTLCOLORLISTBOX:
  case WM_CTLCOLORBTN:
  case WM_CTLCOLORDLG:
  case WM_CTLCOLORSCROLLBAR:
  case WM_CTLCOLORSTATIC:
    return true;
  default:
    return false;
  }
}
}  // namespace

MappedDialog::~MappedDialog() {
  // Copied because DetachWindow clears m_hwnd. Detaching first keeps the messages sent by
  // DestroyWindow away from an object whose derived part is already gone.
  HWND hwnd = m_hwnd;
  DetachWindow();
  if (hwnd)
    ::DestroyWindow(hwnd);
}

// Only a dialog of this layer keeps its object in DWLP_USER.
MappedDialog* MappedDialog::FromHandle(HWND hwnd) {
  if (!hwnd || GetWindowLongPtrA(hwnd, DWLP_DLGPROC) !=
                   reinterpret_cast<LONG_PTR>(&StaticDialogProc))
    return nullptr;
  return reinterpret_cast<MappedDialog*>(GetWindowLongPtrA(hwnd, DWLP_USER));
}

INT_PTR MappedDialog::DoModal(HWND owner, LPARAM initParam) {
  if (m_hwnd)
    return -1;
  HINSTANCE instance = g_AppModule.ResourceInstance();
  t_creating = this;
  INT_PTR result =
      m_template ? DialogBoxIndirectParamA(instance, m_template, owner, &StaticDialogProc, initParam)
                 : DialogBoxParamA(instance, MAKEINTRESOURCEA(m_templateId), owner,
                                   &StaticDialogProc, initParam);
  // Still set if creation failed before any message arrived; left so, it would tie this object to
  // the next untied dialog on the thread.
  t_creating = nullptr;
  return result;
}

HWND MappedDialog::Create(HWND owner, LPARAM initParam) {
  if (m_hwnd)
    return nullptr;
  HINSTANCE instance = g_AppModule.ResourceInstance();
  t_creating = this;
  HWND hwnd =
      m_template ? CreateDialogIndirectParamA(instance, m_template, owner, &StaticDialogProc, initParam)
                 : CreateDialogParamA(instance, MAKEINTRESOURCEA(m_templateId), owner,
                                      &StaticDialogProc, initParam);
  t_creating = nullptr;
  // m_hwnd no longer matches if a handler destroyed the window during creation, since Leave has
  // then detached the object; no filter must be added for it.
  if (!hwnd || hwnd != m_hwnd)
    return nullptr;
  if ((m_loop = g_AppModule.GetMessageLoop()))
    m_loop->AddMessageFilter(&m_filter);
  return hwnd;
}

BOOL MappedDialog::EndDialog(INT_PTR result) {
  return ::EndDialog(m_hwnd, result);
}

BOOL MappedDialog::DestroyWindow() {
  return ::DestroyWindow(m_hwnd);
}

bool MappedDialog::KeyboardFilter::PreTranslateMessage(MSG* msg) {
  // IsDialogMessageA dispatches the messages it handles itself, so true has to keep the loop from
  // dispatching them again.
  return m_dialog.m_hwnd && IsDialogMessageA(m_dialog.m_hwnd, msg);
}

void MappedDialog::Release() {
  // A modal dialog never sets m_loop, as DialogBox runs its own loop.
  if (m_loop)
    m_loop->RemoveMessageFilter(&m_filter);
  m_loop = nullptr;
  SetWindowLongPtrA(m_hwnd, DWLP_USER, 0);
}

INT_PTR CALLBACK MappedDialog::StaticDialogProc(HWND hwnd, UINT msg, WPARAM wParam,
                                                LPARAM lParam) {
  MappedDialog* self = reinterpret_cast<MappedDialog*>(GetWindowLongPtrA(hwnd, DWLP_USER));
  if (!self && t_creating) {
    self = t_creating;
    // Used up at once, so that a dialog created inside a handler cannot pick up this object.
    t_creating = nullptr;
    SetWindowLongPtrA(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
    self->AttachWindow(hwnd);
  }
  return self && self->m_hwnd == hwnd ? self->Dispatch(msg, wParam, lParam) : FALSE;
}

INT_PTR MappedDialog::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam) {
  // A handler may destroy the window and so clear m_hwnd; the steps after Enter still need the
  // handle.
  HWND hwnd = m_hwnd;
  LRESULT result = 0;
  INT_PTR answer = FALSE;
  if (Enter(hwnd, msg, wParam, lParam, result)) {
    if (ReturnsResultDirectly(msg)) {
      answer = static_cast<INT_PTR>(result);
    } else {
      SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, static_cast<LONG_PTR>(result));
      answer = TRUE;
    }
  }
  // Nothing may use the object after this, as the final call can delete it; the answer is
  // therefore a local.
  Leave(hwnd, msg);
  return answer;
}
