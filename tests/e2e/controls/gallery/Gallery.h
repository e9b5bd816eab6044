#pragma once
#include <windows.h>

#include "BackgroundSkin.h"
#include "ColorEdit.h"
#include "FrameSkin.h"
#include "MappedDialog.h"
#include "MenuButton.h"
#include "NumberEdit.h"
#include "RecentListView.h"
#include "SkinButton.h"
#include "SkinLabel.h"
#include "TooltipRelay.h"
#include "TrackSlider.h"

// A dialog of the tests' own hosting every skinned control, skinned and mapped as the main
// window is (tooltips, background, its own entries, the frame, reflection), drawn from the
// dialer's resources.
class Gallery : public MappedDialog,
                public TooltipRelay,
                public BackgroundSkin,
                public FrameSkin<Gallery> {
public:
  // The main gallery is the controls' main window and ends the program when closed; shaped,
  // it takes the main window's shape.
  Gallery(bool main, bool shaped);
  ~Gallery() override;

  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

private:
  LRESULT OnInitDialog(WindowMessage& m);
  LRESULT OnDial(WindowMessage& m);
  LRESULT OnCycle(WindowMessage& m);
  LRESULT OnClose(WindowMessage& m);

  bool m_main;
  bool m_shaped;
  int m_dials = 0;
  SkinLabel m_user;
  SkinLabel m_status;
  MenuButton m_menu;
  NumberEdit m_number;
  SkinButton m_dial;
  SkinButton m_clear;
  SkinButton m_muteMic;
  TrackSlider m_slider;
  ColorEdit m_note;
  RecentListView m_recent;
};

// Opens, paints and destroys count galleries, one after another; how many opened. The main
// gallery does it on WM_GALLERY_CYCLE (wParam galleries, lParam 0) and shows "cycled <opened>".
int CycleGalleries(int count);
