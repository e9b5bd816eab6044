#pragma once
#include <windows.h>

#include "Window.h"

// A dialog from a template (a resource of the module's resource instance, or a template in
// memory) whose messages go through the object's message map. A claimed message's result
// becomes the dialog procedure's answer: returned directly for the messages that want it so
// (WM_INITDIALOG, the colour messages, ...), otherwise through DWLP_MSGRESULT.
class MappedDialog : public Window, public MessageHandler {
public:
  explicit MappedDialog(UINT templateId) : m_templateId(templateId) {}
  explicit MappedDialog(const DLGTEMPLATE* dialogTemplate) : m_template(dialogTemplate) {}
  // A modeless window still open is destroyed with its object.
  virtual ~MappedDialog();
  MappedDialog(const MappedDialog&) = delete;
  MappedDialog& operator=(const MappedDialog&) = delete;

  // Modal: returns EndDialog's result, or -1 when the dialog could not be created.
  INT_PTR DoModal(HWND owner, LPARAM initParam = 0);
  // Modeless: the window, or none.
  HWND Create(HWND owner, LPARAM initParam = 0);
  BOOL EndDialog(INT_PTR result);
  BOOL DestroyWindow();

  static MappedDialog* FromHandle(HWND hwnd);

protected:
  // Runs after the dialog's last message; the object may delete itself here.
  virtual void OnFinalMessage(HWND) {}

private:
  static INT_PTR CALLBACK StaticDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void Attach(HWND hwnd);
  void Detach();
  INT_PTR Dispatch(UINT msg, WPARAM wParam, LPARAM lParam);

  UINT m_templateId = 0;
  const DLGTEMPLATE* m_template = nullptr;
  int m_depth = 0;
  bool m_finalPending = false;
};
