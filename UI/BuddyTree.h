#pragma once
#include <windows.h>

#include "MappedWindow.h"

// The main window's buddy tree of contacts and groups. For now it only takes over its
// tree view and leaves it empty.
class BuddyTree : public MappedWindow {
public:
  bool ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&) override { return false; }
  // Fills the tree from the web service after a sign-in.
  void InitBuddyList() {}
};
