#pragma once
#include <windows.h>

#include "MappedObject.h"
#include "MessageLoop.h"

// A dialog from a template (a resource of the module's resource instance, or a template in
// memory) whose messages go through the object's message map. A claimed message's result
// becomes the dialog procedure's answer: returned directly for the messages that want it so
// (WM_INITDIALOG, the colour messages, ...), otherwise through DWLP_MSGRESULT. A modeless
// dialog takes part in the thread's message loop (Tab, Enter, Esc: IsDialogMessage) from
// its creation until its window is destroyed.
class MappedDialog : public MappedObject {
public:
  explicit MappedDialog(UINT templateId) : m_templateId(templateId) {}
  explicit MappedDialog(const DLGTEMPLATE* dialogTemplate) : m_template(dialogTemplate) {}
  // Destroy a modeless window before its object goes, so that the dialog sees its own
  // WM_DESTROY; a window still open here is let go of first and then destroyed.
  ~MappedDialog() override;

  // Modal: returns EndDialog's result, or -1 when the dialog could not be created.
  INT_PTR DoModal(HWND owner, LPARAM initParam = 0);
  // Modeless: the window, or none.
  HWND Create(HWND owner, LPARAM initParam = 0);
  BOOL EndDialog(INT_PTR result);
  BOOL DestroyWindow();

  static MappedDialog* FromHandle(HWND hwnd);

private:
  // The dialog's part in the message loop.
  class KeyboardFilter : public MessageFilter {
  public:
    explicit KeyboardFilter(const MappedDialog& dialog) : m_dialog(dialog) {}
    bool PreTranslateMessage(MSG* msg) override;

  private:
    const MappedDialog& m_dialog;
  };

  static INT_PTR CALLBACK StaticDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void Release() override;
  INT_PTR Dispatch(UINT msg, WPARAM wParam, LPARAM lParam);

  UINT m_templateId = 0;
  const DLGTEMPLATE* m_template = nullptr;
  KeyboardFilter m_filter{*this};
  MessageLoop* m_loop = nullptr;  // the loop the filter is in, while it is
};
