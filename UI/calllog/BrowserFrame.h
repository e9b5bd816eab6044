#pragma once
#include <windows.h>

#include "BrowserView.h"
#include "MappedWindow.h"
#include "WindowMessage.h"

// The call-log window: a top-level frame owned by the main window, the browser view as its
// client area above a status bar of three panes (the page's status text, an empty pane, the
// loading progress or "Done"). Made once; closing it hides it and empties the page, and it
// ends with its owner.
class BrowserFrame : public MappedWindow {
public:
  BrowserFrame() = default;
  BrowserFrame(BrowserView::Opener opener, BrowserView::Clock clock) : m_view(opener, clock) {}

  HWND Create(HWND parent);
  // The frame's window once made, none before: the owner makes it only once.
  HWND Created() const { return m_created; }
  void SetCaption(const char* text);
  // Centres the frame on its owner and navigates the view.
  HRESULT ShowUrl(const char* url, DWORD flags = 0, const char* targetFrame = nullptr);

  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

private:
  LRESULT OnCreate(WindowMessage& m);
  LRESULT OnSize(WindowMessage& m);
  LRESULT OnClose(WindowMessage& m);
  LRESULT OnDestroy(WindowMessage& m);
  // The status bar along the bottom with its panes, the view above it.
  void Layout();

  BrowserView m_view;
  HWND m_statusBar = nullptr;
  HWND m_created = nullptr;
};
