#include "MappedDialog.h"

#include "AppModule.h"

namespace {
constexpr char kObjectProp[] = "Quillora.Dialog";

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
  HWND hwnd = m_hwnd;
  Detach();
  if (hwnd)
    ::DestroyWindow(hwnd);
}

MappedDialog* MappedDialog::FromHandle(HWND hwnd) {
  return hwnd ? static_cast<MappedDialog*>(GetPropA(hwnd, kObjectProp)) : nullptr;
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
  return hwnd ? m_hwnd : nullptr;
}

BOOL MappedDialog::EndDialog(INT_PTR result) {
  return ::EndDialog(m_hwnd, result);
}

BOOL MappedDialog::DestroyWindow() {
  return ::DestroyWindow(m_hwnd);
}

void MappedDialog::Attach(HWND hwnd) {
  m_hwnd = hwnd;
  SetPropA(hwnd, kObjectProp, this);
}

void MappedDialog::Detach() {
  if (!m_hwnd)
    return;
  RemovePropA(m_hwnd, kObjectProp);
  m_hwnd = nullptr;
}

INT_PTR CALLBACK MappedDialog::StaticDialogProc(HWND hwnd, UINT msg, WPARAM wParam,
                                                LPARAM lParam) {
  MappedDialog* self = FromHandle(hwnd);
  if (!self && t_creating) {
    self = t_creating;
    t_creating = nullptr;
    self->Attach(hwnd);
  }
  return self ? self->Dispatch(msg, wParam, lParam) : FALSE;
}

INT_PTR MappedDialog::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND hwnd = m_hwnd;
  ++m_depth;
  LRESULT result = 0;
  INT_PTR answer = FALSE;
  if (ProcessWindowMessage(hwnd, msg, wParam, lParam, result)) {
    if (ReturnsResultDirectly(msg)) {
      answer = static_cast<INT_PTR>(result);
    } else {
      SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, static_cast<LONG_PTR>(result));
      answer = TRUE;
    }
  }
  if (msg == WM_NCDESTROY && m_hwnd == hwnd) {
    Detach();
    m_finalPending = true;
  }
  if (--m_depth == 0 && m_finalPending) {
    m_finalPending = false;
    OnFinalMessage(hwnd);  // the object may be gone after this
  }
  return answer;
}
