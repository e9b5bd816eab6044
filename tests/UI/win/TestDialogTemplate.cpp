/*
 * Builds a dialog template as a flat run of 16-bit words in m_words. The constructor writes the
 * header, Add appends a control and raises the count kept in that header, and Get copies the words
 * into DWORD storage. Offsets that Align makes even in m_words therefore stay on DWORD boundaries
 * in the copy.
 */
#include "TestDialogTemplate.h"

#include <cstring>

TestDialogTemplate::TestDialogTemplate(DWORD style, short cx, short cy, const char* title) {
  style |= DS_SETFONT;
  Word(LOWORD(style));
  Word(HIWORD(style));
  Word(0);  // extended style
  Word(0);
  Word(0);  // item count, counted by Add
  Word(0);  // x, y
  Word(0);
  Word(static_cast<WORD>(cx));
  Word(static_cast<WORD>(cy));
  Word(0);  // no menu
  Word(0);  // the dialog class
  Text(title);
  Word(8);
  Text("MS Sans Serif");
}

TestDialogTemplate& TestDialogTemplate::Add(const char* className, const char* text, WORD id,
                                            DWORD style, short x, short y, short cx, short cy,
                                            DWORD exStyle) {
  // A control entry must start on a DWORD boundary: with an empty title the header takes 27 words,
  // so one zero word follows it.
  Align();
  Word(LOWORD(style | WS_CHILD));
  Word(HIWORD(style | WS_CHILD));
  Word(LOWORD(exStyle));
  Word(HIWORD(exStyle));
  Word(static_cast<WORD>(x));
  Word(static_cast<WORD>(y));
  Word(static_cast<WORD>(cx));
  Word(static_cast<WORD>(cy));
  Word(id);
  Text(className);
  Text(text);
  Word(0);  // no creation data
  ++m_words[4];
  return *this;
}

const DLGTEMPLATE* TestDialogTemplate::Get() const {
  // Rounds up to whole DWORDs: 27 words need 14.
  m_aligned.assign((m_words.size() + 1) / 2, 0);
  std::memcpy(m_aligned.data(), m_words.data(), m_words.size() * sizeof(WORD));
  return reinterpret_cast<const DLGTEMPLATE*>(m_aligned.data());
}

void TestDialogTemplate::Word(WORD w) {
  m_words.push_back(w);
}

void TestDialogTemplate::Text(const char* text) {
  for (const char* p = text; *p; ++p)
    Word(static_cast<WORD>(static_cast<unsigned char>(*p)));
  Word(0);
}

void TestDialogTemplate::Align() {
  if (m_words.size() % 2)
    Word(0);
}
