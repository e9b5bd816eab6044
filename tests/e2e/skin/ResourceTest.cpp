// Every resource the windows name by id is in the linked module, with the size the windows
// rely on.
#include <gtest/gtest.h>
#include <windows.h>
#include <mmsystem.h>

#include <cstring>
#include <string>
#include <vector>

#include "resource.h"

namespace {

struct BitmapCase {
  int id;
  int width;   // 0: any
  int height;  // 0: any
};

// Sizes the code depends on: shapes and backgrounds drawn unscaled, the buddy tree's image
// list, the slider's arithmetic. Button faces are stretched, so their size is free.
const BitmapCase kBitmaps[] = {
    {IDB_BACKGROUND, 0, 0},
    {IDB_BUDDY_BACKGROUND, 166, 180},
    {IDB_MAIN_BACKGROUND, 225, 444},
    {IDB_KEYPAD_BACKGROUND_RIGHT, 170, 180},
    {IDB_LOGO, 0, 0},
    {IDB_KEYPAD_BACKGROUND_LEFT, 170, 180},
    {IDB_MAIN_SHAPE, 225, 444},
    {IDB_KEYPAD_SHAPE_RIGHT, 170, 180},
    {IDB_KEYPAD_SHAPE_LEFT, 170, 180},
    {IDB_STATUS_BACK, 0, 0},
    {IDB_USERNAME_BACK, 0, 0},
    {IDB_BALANCE_LABEL_BACK, 0, 0},
    {IDB_BALANCE_BACK, 0, 0},
    {IDB_CALL_TIME_BACK, 0, 0},
    {IDB_MENU_CLOSED, 0, 0},
    {IDB_MENU_OPEN, 0, 0},
    {IDB_SLIDER_TRACK, 63, 0},
    {IDB_SLIDER_THUMB, 6, 0},
    {IDB_DIAL_DISABLED, 0, 0},
    {IDB_DIAL_NORMAL, 0, 0},
    {IDB_DIAL_PRESSED, 0, 0},
    {IDB_CLEAR_NORMAL, 0, 0},
    {IDB_CLEAR_PRESSED, 0, 0},
    {IDB_CLEAR_DISABLED, 0, 0},
    {IDB_HANGUP_PRESSED, 0, 0},
    {IDB_HANGUP_NORMAL, 0, 0},
    {IDB_HANGUP_DISABLED, 0, 0},
    {IDB_MIC_NORMAL, 0, 0},
    {IDB_MIC_MUTED, 0, 0},
    {IDB_SPEAKER_NORMAL, 0, 0},
    {IDB_SPEAKER_MUTED, 0, 0},
    {IDB_KEYPAD_SHOW_PRESSED, 0, 0},
    {IDB_KEYPAD_SHOW_NORMAL, 0, 0},
    {IDB_KEYPAD_HIDE_PRESSED, 0, 0},
    {IDB_KEYPAD_HIDE_NORMAL, 0, 0},
    {IDB_MINIMIZE_PRESSED, 0, 0},
    {IDB_MINIMIZE_NORMAL, 0, 0},
    {IDB_CLOSE_NORMAL, 0, 0},
    {IDB_CLOSE_PRESSED, 0, 0},
    {IDB_KEY_1_NORMAL, 0, 0},
    {IDB_KEY_2_NORMAL, 0, 0},
    {IDB_KEY_0_NORMAL, 0, 0},
    {IDB_KEY_3_NORMAL, 0, 0},
    {IDB_KEY_4_NORMAL, 0, 0},
    {IDB_KEY_5_NORMAL, 0, 0},
    {IDB_KEY_6_NORMAL, 0, 0},
    {IDB_KEY_7_NORMAL, 0, 0},
    {IDB_KEY_8_NORMAL, 0, 0},
    {IDB_KEY_9_NORMAL, 0, 0},
    {IDB_KEY_STAR_NORMAL, 0, 0},
    {IDB_KEY_HASH_NORMAL, 0, 0},
    {IDB_KEY_1_PRESSED, 0, 0},
    {IDB_KEY_2_PRESSED, 0, 0},
    {IDB_KEY_3_PRESSED, 0, 0},
    {IDB_KEY_4_PRESSED, 0, 0},
    {IDB_KEY_5_PRESSED, 0, 0},
    {IDB_KEY_6_PRESSED, 0, 0},
    {IDB_KEY_7_PRESSED, 0, 0},
    {IDB_KEY_8_PRESSED, 0, 0},
    {IDB_KEY_9_PRESSED, 0, 0},
    {IDB_KEY_0_PRESSED, 0, 0},
    {IDB_KEY_HASH_PRESSED, 0, 0},
    {IDB_KEY_STAR_PRESSED, 0, 0},
    {IDB_BUDDY_GROUP, 23, 15},
    {IDB_BUDDY_CONTACT, 23, 15},
    {IDB_BUDDY_CONTACT_SELECTED, 23, 15},
    {IDB_BUDDY_GROUP_SELECTED, 23, 15},
    {IDB_WIZARD_WATERMARK, 0, 0},
    {IDB_WIZARD_HEADER, 0, 0},
};

SIZE LoadedSize(int id) {
  SIZE size = {-1, -1};
  HANDLE image = LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0,
                            LR_CREATEDIBSECTION);
  if (!image)
    return size;
  BITMAP bm = {};
  if (GetObjectA(image, sizeof bm, &bm) == sizeof bm)
    size = {bm.bmWidth, bm.bmHeight};
  DeleteObject(image);
  return size;
}

TEST(DialerResources, EveryBitmapLoadsInItsSize) {
  for (const BitmapCase& c : kBitmaps) {
    SCOPED_TRACE("bitmap " + std::to_string(c.id));
    SIZE size = LoadedSize(c.id);
    ASSERT_GT(size.cx, 0);
    ASSERT_GT(size.cy, 0);
    if (c.width) {
      EXPECT_EQ(size.cx, c.width);
    }
    if (c.height) {
      EXPECT_EQ(size.cy, c.height);
    }
  }
  // The slider draws its thumb from the top of the track, within the track's height.
  EXPECT_LE(LoadedSize(IDB_SLIDER_THUMB).cy, LoadedSize(IDB_SLIDER_TRACK).cy);
}

std::string WaveResource(int id) {
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), "WAVE");
  if (!found)
    return std::string();
  HGLOBAL loaded = LoadResource(module, found);
  const char* bytes = static_cast<const char*>(LockResource(loaded));
  return bytes ? std::string(bytes, SizeofResource(module, found)) : std::string();
}

TEST(DialerResources, EverySoundIsAWaveResourceOfItsKind) {
  const struct {
    int id;
    const char* magic;
  } cases[] = {
      {IDR_WAVE_KEY_0, "RIFF"}, {IDR_WAVE_KEY_1, "RIFF"}, {IDR_WAVE_KEY_2, "RIFF"},
      {IDR_WAVE_KEY_3, "RIFF"}, {IDR_WAVE_KEY_4, "RIFF"}, {IDR_WAVE_KEY_5, "RIFF"},
      {IDR_WAVE_KEY_6, "RIFF"}, {IDR_WAVE_KEY_7, "RIFF"}, {IDR_WAVE_KEY_8, "RIFF"},
      {IDR_WAVE_KEY_9, "RIFF"}, {IDR_WAVE_KEY_HASH, "RIFF"}, {IDR_WAVE_KEY_STAR, "RIFF"},
      {IDR_WAVE_RING, "MThd"}, {IDR_WAVE_TEST_SOUND, "RIFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("WAVE " + std::to_string(c.id));
    std::string bytes = WaveResource(c.id);
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_EQ(bytes.substr(0, 4), c.magic);
  }
  // The wizard plays the 80764 bytes after the 44-byte header.
  EXPECT_EQ(WaveResource(IDR_WAVE_TEST_SOUND).size(), 44u + 80764u);
}

// The keypad and the number field play their tones with PlaySound from the module's resources.
TEST(DialerResources, KeyTonesPlayFromTheModule) {
  for (int id : {IDR_WAVE_KEY_0, IDR_WAVE_KEY_1, IDR_WAVE_KEY_2, IDR_WAVE_KEY_3, IDR_WAVE_KEY_4,
                 IDR_WAVE_KEY_5, IDR_WAVE_KEY_6, IDR_WAVE_KEY_7, IDR_WAVE_KEY_8, IDR_WAVE_KEY_9,
                 IDR_WAVE_KEY_HASH, IDR_WAVE_KEY_STAR}) {
    EXPECT_TRUE(PlaySoundA(MAKEINTRESOURCEA(id), GetModuleHandleA(nullptr),
                           SND_RESOURCE | SND_SYNC | SND_NODEFAULT))
        << "WAVE " << id;
  }
}

TEST(DialerResources, TooltipsAndStatusTextAreStrings) {
  const struct {
    int id;
    const char* text;
  } cases[] = {
      {IDC_MENU, "Drop down menu"}, {IDC_MUTE_MIC, "Mute Microphone"},
      {IDC_MUTE_SPEAKER, "Mute Speaker"}, {IDC_SHOW_KEYPAD, "Show key pad"},
      {IDC_CLOSE_APP, "Close"}, {IDC_MINIMIZE, "Minimize"}, {IDS_READY, "Ready"},
  };
  for (const auto& c : cases) {
    char text[128] = {};
    LoadStringA(GetModuleHandleA(nullptr), c.id, text, sizeof text);
    EXPECT_STREQ(text, c.text) << "string " << c.id;
  }
  // Controls without a tip have no string: the tooltip shows nothing for them.
  char text[128] = {};
  EXPECT_EQ(LoadStringA(GetModuleHandleA(nullptr), IDC_NUMBER, text, sizeof text), 0);
}

// Read from the menu template itself rather than through a loaded menu: the check is of the
// resource, and Wine's menu objects, shared with every program of its server, once handed
// back a loaded menu without its popup while many programs ran.
struct MenuTemplateItem {
  WORD flags;
  WORD id;  // 0 for a popup
  std::string text;
};

const LPCSTR kMenuType = MAKEINTRESOURCEA(4);  // RT_MENU, whatever the character set

std::vector<MenuTemplateItem> PopupItems(WORD menuId) {
  std::vector<MenuTemplateItem> out;
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(menuId), kMenuType);
  if (!found) return out;
  const BYTE* p = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  const BYTE* end = p + SizeofResource(module, found);
  auto word = [&]() -> WORD {
    WORD w = 0;
    if (p + 2 <= end) memcpy(&w, p, 2);
    p += 2;
    return w;
  };
  auto text = [&]() {
    std::string t;
    for (WORD c = word(); c && p <= end; c = word()) t += static_cast<char>(c);
    return t;
  };
  word();  // version
  p += word();  // header size after the header
  // The first item is the popup; its items follow up to the one marked last.
  const WORD popupFlags = word();
  text();
  if (!(popupFlags & MF_POPUP)) return out;
  for (bool last = false; !last && p < end;) {
    MenuTemplateItem item = {};
    item.flags = word();
    last = item.flags & MF_END;
    if (!(item.flags & MF_POPUP)) item.id = word();
    item.text = text();
    out.push_back(item);
  }
  return out;
}

TEST(DialerResources, MenuButtonMenuHasTheCommandsInOrder) {
  const struct {
    UINT id;  // 0: separator
    const char* text;
  } items[] = {
      {ID_LOGIN, "&Login"}, {ID_LOGOUT, "Log&out"}, {0, ""},
      {ID_OPTIONS, "&Options"}, {ID_CALL_LOG, "Call Lo&g"}, {ID_RECENT_CALLS, "&Recent Call List"},
      {0, ""}, {ID_ADD_CONTACT, "Add &Contact"}, {ID_ADD_GROUP, "Add &Group"}, {0, ""},
      {ID_AUDIO_WIZARD, "&Audio Wizard"}, {0, ""}, {ID_ABOUT, "&About"},
  };
  const std::vector<MenuTemplateItem> got = PopupItems(IDR_MAIN_MENU);
  ASSERT_EQ(got.size(), sizeof items / sizeof items[0]);
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("item " + std::to_string(i));
    EXPECT_FALSE(got[i].flags & MF_POPUP);
    EXPECT_FALSE(got[i].flags & MF_GRAYED);
    EXPECT_EQ(got[i].id, items[i].id);
    EXPECT_EQ(got[i].text, items[i].text);
  }
}

int ScreenBitsPerPixel() {
  HDC screen = GetDC(nullptr);
  const int bits = screen ? GetDeviceCaps(screen, BITSPIXEL) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return bits;
}

// The icon's entry is chosen by the screen's colour depth, which a program started while the
// prefix's desktop is still coming up may not see yet.
TEST(DialerResources, IconLoadsAtBothSystemSizes) {
  for (int i = 0; i < 200 && ScreenBitsPerPixel() <= 0; ++i) Sleep(50);
  for (int metric : {SM_CXICON, SM_CXSMICON}) {
    int size = GetSystemMetrics(metric);
    HANDLE icon = LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_MAIN), IMAGE_ICON,
                             size, size, 0);
    EXPECT_NE(icon, nullptr) << "size " << size << ", error " << GetLastError()
                             << ", screen bits per pixel " << ScreenBitsPerPixel();
    DestroyIcon(static_cast<HICON>(icon));
  }
}

TEST(DialerResources, VersionBlockNamesTheRelease) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(path, &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, block.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010002u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00020008u);
  char* text = nullptr;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\FileVersion",
                             reinterpret_cast<void**>(&text), &length));
  EXPECT_STREQ(text, "1.2.2.8");
}

}  // namespace
