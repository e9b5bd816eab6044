#pragma once
#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "Window.h"
#include "WindowMessage.h"

// One page of a property sheet: a dialog template of the module's resources whose messages
// go through the object's message map, as MappedDialog's do. A claimed message's result is
// the page's answer (through DWLP_MSGRESULT for notifications such as PSN_SETACTIVE).
class PropertyPage : public Window, public MessageHandler {
public:
  // flags: PSP_* (PSP_HIDEHEADER for a wizard's exterior page, PSP_USETITLE with title).
  PropertyPage(UINT templateId, DWORD flags, const char* title = nullptr);
  virtual ~PropertyPage() = default;
  PropertyPage(const PropertyPage&) = delete;
  PropertyPage& operator=(const PropertyPage&) = delete;

  PROPSHEETPAGEA Descriptor();
  HWND Sheet() const { return ::GetParent(m_hwnd); }
  // The wizard's Back, Next and Finish buttons (PSWIZB_*).
  void SetWizardButtons(DWORD buttons) const;

private:
  static INT_PTR CALLBACK StaticDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  INT_PTR Dispatch(UINT msg, WPARAM wParam, LPARAM lParam);

  UINT m_templateId;
  DWORD m_flags;
  const char* m_title;
};

// A modal property sheet over its pages, which outlive it. Centred on its owner when first
// shown.
class PropertySheetDialog {
public:
  // flags: PSH_* (PSH_WIZARD97 with PSH_WATERMARK and PSH_HEADER for a wizard); bitmaps are
  // resources of the module's resource instance, 0 for none.
  PropertySheetDialog(const char* caption, DWORD flags, UINT watermark = 0, UINT header = 0);
  void AddPage(PropertyPage& page);
  // The caption bar's "?" button: WM_HELP then reaches the page whose control is asked about.
  void SetContextHelp(bool on) { m_contextHelp = on; }
  // The system's result: >0 when closed by Finish/OK, 0 when cancelled, -1 on failure.
  INT_PTR DoModal(HWND owner);

private:
  static int CALLBACK SheetCallback(HWND hwnd, UINT msg, LPARAM lParam);

  const char* m_caption;
  DWORD m_flags;
  UINT m_watermark;
  UINT m_header;
  bool m_contextHelp = false;
  std::vector<PropertyPage*> m_pages;
};
