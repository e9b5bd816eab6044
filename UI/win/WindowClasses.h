#pragma once
// The window-class layer: windows and dialogs whose messages go through ordered maps,
// mix-ins chained into those maps, reflection of notifications to the controls, the message
// loop and the module object. It knows nothing of the dialer.
//
// A window class lists its handlers in the order they are tried. Each handler runs with
// m.claimed set; clearing it lets the later entries see the message too, and the first one
// that leaves it set ends the search. A mix-in is a base class with a ProcessWindowMessage
// of its own (usually a map of its own), or a member with one (Map::Chain(&T::m_skin)),
// chained in at the place where it should be tried:
//
//   class KeyCounter {  // a mix-in: counts the keys and leaves them to the later entries
//   public:
//     bool ProcessWindowMessage(HWND, UINT msg, WPARAM, LPARAM, LRESULT&) {
//       if (msg == WM_KEYDOWN)
//         ++keys;
//       return false;
//     }
//     int keys = 0;
//   };
//
//   class NoteDialog : public MappedDialog, public KeyCounter {
//   public:
//     explicit NoteDialog(UINT templateId) : MappedDialog(templateId) {}
//     bool ProcessWindowMessage(HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT& r) override {
//       using Map = MessageMap<NoteDialog>;
//       static const Map map = {Map::Chain<KeyCounter>(),
//                               Map::OnMessage(WM_INITDIALOG, &NoteDialog::OnInitDialog),
//                               Map::OnCommand(IDCANCEL, &NoteDialog::OnCancel),
//                               Map::Reflect()};
//       return map.Process(*this, h, msg, w, l, r);
//     }
//     LRESULT OnInitDialog(WindowMessage&) { return TRUE; }
//     LRESULT OnCancel(WindowMessage&) { DestroyWindow(); return 0; }
//   };
//
// A modeless dialog is in the message loop's dialog keyboard handling while its window
// lives; destroy the window before deleting its object.
//
// Controls are MappedWindows that take over a dialog item in the dialog's WM_INITDIALOG
// (SubclassWindow, then their OnSubclassed) and handle the reflected messages (OCM_COMMAND, OCM_DRAWITEM,
// OCM_CTLCOLOREDIT, ...) in their own maps; what they leave unclaimed goes to the item's
// previous window procedure. Never include <windowsx.h> beside these headers: its
// SubclassWindow macro clashes with the method.

#include "AppModule.h"
#include "MappedDialog.h"
#include "MappedObject.h"
#include "MappedWindow.h"
#include "MessageLoop.h"
#include "MessageMap.h"
#include "Reflection.h"
#include "Window.h"
#include "WindowMessage.h"
