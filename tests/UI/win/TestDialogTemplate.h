#pragma once
#include <windows.h>

#include <vector>

// A dialog template built in memory, so tests need no resource script.
class TestDialogTemplate {
public:
  // style gets DS_SETFONT added ("MS Sans Serif" 8); sizes in dialog units.
  TestDialogTemplate(DWORD style, short cx, short cy, const char* title = "");
  // className: a system class name ("EDIT", "BUTTON", "STATIC", ...).
  TestDialogTemplate& Add(const char* className, const char* text, WORD id, DWORD style, short x,
                          short y, short cx, short cy, DWORD exStyle = 0);
  // Valid until the next Add or Get.
  const DLGTEMPLATE* Get() const;

private:
  void Word(WORD w);
  void Text(const char* text);
  void Align();

  std::vector<WORD> m_words;
  mutable std::vector<DWORD> m_aligned;  // the template must start on a DWORD boundary
};
