#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "ContactStore.h"
#include "MappedWindow.h"
#include "WindowMessage.h"

class CallView;

// The main window's buddy tree: the signed-in user's groups as top-level items and each
// contact under its group, drawn over a bitmap background, with a popup menu that calls a
// contact and adds, edits and deletes contacts and groups. It shows the contact and group
// stores; every item carries a value that names its store entry (BuddyRules.h).
class BuddyTree : public MappedWindow {
public:
  // Calls a contact through the window that shows calls.
  explicit BuddyTree(CallView& view) : m_view(view) {}
  ~BuddyTree() override;

  // Takes over the tree view and gives it its images.
  bool SubclassWindow(HWND hwnd);
  // Empties the tree, fetches contacts and groups into the (empty) stores and shows them.
  // When the contacts cannot be fetched it says so, in a message and in the tree; false then.
  bool InitBuddyList();
  // Empties the tree and shows the stores again, without asking the service.
  void Rebuild();
  // After a change on the service: both stores emptied and fetched again, the tree with them.
  void Refresh();
  // Every item removed.
  void DeleteAll();

  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

private:
  void BuildImageList();
  void BuildItems();
  void ShowUnavailable();
  HTREEITEM Insert(HTREEITEM parent, const char* text, int image, long value);
  HTREEITEM Selected() const;
  long ValueOf(HTREEITEM item) const;
  long SelectedValue() const;
  // The item's label, at most chars - 1 characters.
  std::string Label(HTREEITEM item, int chars) const;
  // Call and Connect: the selected contact's default number, or its account, made ready
  // to dial.
  void CallSelected(bool account);

  LRESULT OnPaint(WindowMessage& m);
  LRESULT OnEraseBackground(WindowMessage& m);
  LRESULT OnScroll(WindowMessage& m);
  LRESULT OnRButtonDown(WindowMessage& m);
  LRESULT OnCall(WindowMessage& m);
  LRESULT OnConnect(WindowMessage& m);
  LRESULT OnEdit(WindowMessage& m);
  LRESULT OnDelete(WindowMessage& m);
  LRESULT OnAddContact(WindowMessage& m);
  LRESULT OnAddGroup(WindowMessage& m);

  CallView& m_view;
  HIMAGELIST m_images = nullptr;
  bool m_painting = false;
};
