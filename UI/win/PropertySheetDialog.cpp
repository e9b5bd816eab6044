/*
 * Runs a property sheet whose page messages go to C++ objects. DoModal turns the added pages into
 * system handles, and each descriptor's lParam carries its object to StaticDialogProc, which ties
 * it to the window through a window property until WM_NCDESTROY. Dispatch then runs the message
 * map and translates its result into what a dialog procedure must return.
 */
#include "PropertySheetDialog.h"

#include "AppModule.h"
#include "CentreOnOwner.h"
#include "OutsideMessages.h"

namespace {

constexpr char kObjectProp[] = "Quillora.Page";

// Whether the sheet being created on this thread wants the "?" button: its callback gets no
// data of ours.
thread_local bool t_contextHelp = false;

// The WM_CTLCOLOR messages are numbered consecutively, so a range test covers them.
bool IsColourMessage(UINT msg) {
  return msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC;
}

HBITMAP LoadResourceBitmap(UINT id) {
  if (!id)
    return nullptr;
  return static_cast<HBITMAP>(LoadImageA(g_AppModule.ResourceInstance(), MAKEINTRESOURCEA(id),
                                         IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

}  // namespace

PropertyPage::PropertyPage(UINT templateId, DWORD flags, const char* title)
    : m_templateId(templateId), m_flags(flags), m_title(title) {}

PROPSHEETPAGEA PropertyPage::Descriptor() {
  PROPSHEETPAGEA p = {};
  p.dwSize = sizeof p;
  p.dwFlags = m_flags | (m_title ? PSP_USETITLE : 0);
  p.hInstance = g_AppModule.ResourceInstance();
  p.pszTemplate = MAKEINTRESOURCEA(m_templateId);
  p.pszTitle = m_title;
  p.pfnDlgProc = &StaticDialogProc;
  p.lParam = reinterpret_cast<LPARAM>(this);
  return p;
}

void PropertyPage::SetWizardButtons(DWORD buttons) const {
  // Posted, so that the sheet acts on it only after the handler that called this, such as one for
  // PSN_SETACTIVE, has returned.
  PostMessageA(Sheet(), PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(buttons));
}

INT_PTR CALLBACK PropertyPage::StaticDialogProc(HWND hwnd, UINT msg, WPARAM wParam,
                                                LPARAM lParam) {
  auto* self = static_cast<PropertyPage*>(GetPropA(hwnd, kObjectProp));
  if (!self && msg == WM_INITDIALOG) {
    // The page's own descriptor (a copy the sheet keeps) carries the object.
    self = reinterpret_cast<PropertyPage*>(reinterpret_cast<PROPSHEETPAGEA*>(lParam)->lParam);
    self->m_hwnd = hwnd;
    SetPropA(hwnd, kObjectProp, self);
  }
  // Messages that arrive before WM_INITDIALOG, such as WM_SETFONT, find no object yet and get the
  // default handling.
  if (!self)
    return FALSE;
  INT_PTR answer = self->Dispatch(msg, wParam, lParam);
  // Untied only after the dispatch, because handlers of WM_NCDESTROY still use m_hwnd and this is
  // the window's last message.
  if (msg == WM_NCDESTROY) {
    RemovePropA(hwnd, kObjectProp);
    self->m_hwnd = nullptr;
  }
  return answer;
}

INT_PTR PropertyPage::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  const bool mine = EnterMessage(msg);  // else answered 0, as claimed
  const bool claimed = mine && ProcessWindowMessage(m_hwnd, msg, wParam, lParam, result);
  LeaveMessage();
  if (!claimed && mine)
    return FALSE;
  // A dialog procedure returns the answers to these messages directly, a brush for the colour
  // ones. Other answers go through DWLP_MSGRESULT, with TRUE to say that it is set.
  if (msg == WM_INITDIALOG || IsColourMessage(msg))
    return static_cast<INT_PTR>(result);
  SetWindowLongPtrA(m_hwnd, DWLP_MSGRESULT, static_cast<LONG_PTR>(result));
  return TRUE;
}

PropertySheetDialog::PropertySheetDialog(const char* caption, DWORD flags, UINT watermark,
                                         UINT header)
    : m_caption(caption), m_flags(flags), m_watermark(watermark), m_header(header) {}

void PropertySheetDialog::AddPage(PropertyPage& page) {
  m_pages.push_back(&page);
}

INT_PTR PropertySheetDialog::DoModal(HWND owner) {
  std::vector<HPROPSHEETPAGE> pages;
  for (PropertyPage* page : m_pages) {
    PROPSHEETPAGEA descriptor = page->Descriptor();
    if (HPROPSHEETPAGE handle = CreatePropertySheetPageA(&descriptor))
      pages.push_back(handle);
  }
  // All pages or none: handles that never reach a sheet must be destroyed here, while those passed
  // to PropertySheetA are destroyed with the sheet.
  if (pages.size() != m_pages.size()) {
    for (HPROPSHEETPAGE handle : pages)
      DestroyPropertySheetPage(handle);
    return -1;
  }
  PROPSHEETHEADERA h = {};
  h.dwSize = sizeof h;
  h.dwFlags = m_flags | PSH_USECALLBACK | (m_contextHelp ? 0 : PSH_NOCONTEXTHELP);
  h.hwndParent = owner;
  h.hInstance = g_AppModule.ResourceInstance();
  h.pszCaption = m_caption;
  h.nPages = static_cast<UINT>(pages.size());
  h.phpage = pages.data();
  // Loaded here and given as handles: Wine draws a header only from a handle.
  HBITMAP watermark = LoadResourceBitmap(m_watermark);
  HBITMAP header = LoadResourceBitmap(m_header);
  if (watermark) {
    h.dwFlags |= PSH_USEHBMWATERMARK;
    h.hbmWatermark = watermark;
  }
  if (header) {
    h.dwFlags |= PSH_USEHBMHEADER;
    h.hbmHeader = header;
  }
  h.pfnCallback = &SheetCallback;
  // Set just before the call, because the callback runs inside PropertySheetA on this thread.
  t_contextHelp = m_contextHelp;
  INT_PTR result = ::PropertySheetA(&h);
  // The sheet only borrows the bitmaps, so they are deleted after the modal call has ended.
  if (watermark)
    DeleteObject(watermark);
  if (header)
    DeleteObject(header);
  return result;
}

int CALLBACK PropertySheetDialog::SheetCallback(HWND hwnd, UINT msg, LPARAM) {
  if (msg != PSCB_INITIALIZED)
    return 0;
  if (t_contextHelp) {
    SetWindowLongPtrA(hwnd, GWL_EXSTYLE, GetWindowLongPtrA(hwnd, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
    // Windows caches the frame, so SWP_FRAMECHANGED is needed for the new extended style to show.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  CentreOnOwner(hwnd);
  return 0;
}
