/*
 * Checks RecentListView in a real dialog: the memory it keeps for each item, and its drawing. An
 * item's lParam points to an array of 32-bit words, which the tests read with LVM_GETITEM, while
 * RecordCount tells how many arrays are left. The record test runs with a reflecting and a
 * non-reflecting host. The drawing test compares the pixels with those of an ordinary list view.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "Canvas.h"
#include "ControlHost.h"
#include "RecentListView.h"

namespace {
constexpr int kList = 1100;

struct ListHost {
  ListHost(bool reflect, int columns) {
    dialogTemplate.Add(WC_LISTVIEWA, "", kList, WS_VISIBLE | LVS_REPORT, 4, 4, 150, 80);
    host = std::make_unique<ControlHost>(dialogTemplate, reflect, [this, columns](ControlHost& h) {
      HWND item = h.Item(kList);
      for (int i = 0; i < columns; ++i) {
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = 60;
        column.pszText = const_cast<char*>("column");
        SendMessageA(item, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
      }
      // The columns are already there, so the view is attached to a list whose LVM_INSERTCOLUMN
      // messages it never saw.
      EXPECT_TRUE(list.SubclassWindow(item));
    });
    EXPECT_NE(host->Open(), nullptr);
  }
  // Returns the item's own array, not a copy; it must not be read once the item is deleted.
  const uint32_t* Records(int index) {
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = index;
    SendMessageA(list.hwnd(), LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    return reinterpret_cast<const uint32_t*>(item.lParam);
  }

  TestDialogTemplate dialogTemplate{WS_POPUP | WS_CAPTION, 160, 90, "list"};
  RecentListView list;
  std::unique_ptr<ControlHost> host;
};
}  // namespace

// The recent-calls dialog reflects nothing; the records must go with their items there too.
class RecentListViewTest : public testing::TestWithParam<bool> {};

TEST_P(RecentListViewTest, RecordsGoWithTheirItems) {
  ListHost l(GetParam(), 3);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(l.list.InsertItem(-1, "number", 0), i);
  EXPECT_EQ(l.list.AddItem(LVIF_TEXT, 0, "first", 0, 0, 0, 0x12345678), 0);
  EXPECT_EQ(l.list.RecordCount(), 6u);

  const uint32_t* records = l.Records(0);
  ASSERT_NE(records, nullptr);
  // Three columns of four words each. The last AddItem argument lands in word 3, the end of the
  // first group; the rest start as 0xFFFFFFFF.
  const uint32_t expected[12] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x12345678,
                                 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                                 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(records[i], expected[i]) << "word " << i;

  EXPECT_TRUE(SendMessageA(l.list.hwnd(), LVM_DELETEITEM, 1, 0));
  EXPECT_EQ(l.list.RecordCount(), 5u);
  EXPECT_TRUE(SendMessageA(l.list.hwnd(), LVM_DELETEALLITEMS, 0, 0));
  EXPECT_EQ(l.list.RecordCount(), 0u);

  for (int i = 0; i < 4; ++i) l.list.InsertItem(-1, "number", 0);
  EXPECT_EQ(l.list.RecordCount(), 4u);
  // Here the window goes while items are still in it, and the view object lives on to be asked.
  l.host.reset();
  EXPECT_EQ(l.list.RecordCount(), 0u) << "destroying the list frees what is left";
}

INSTANTIATE_TEST_SUITE_P(Hosts, RecentListViewTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Reflecting" : "ReflectingNothing";
                         });

TEST(RecentListViewColumns, AListWithoutColumnsStillKeepsTheUserValue) {
  ListHost l(true, 0);
  EXPECT_EQ(l.list.AddItem(LVIF_TEXT, -1, "x", 0, 0, 0, 77), 0);
  const uint32_t* records = l.Records(0);
  ASSERT_NE(records, nullptr);
  // Word 3 has to exist even with no columns, so the array cannot be sized by the column count
  // alone.
  EXPECT_EQ(records[3], 77u);
}

namespace {
// The list's rows as drawn into a picture.
std::vector<COLORREF> Picture(HWND list) {
  RECT r = {};
  GetClientRect(list, &r);
  Canvas canvas(r.right, r.bottom);
  SendMessageA(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT | PRF_ERASEBKGND);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < r.bottom; ++y)
    for (int x = 0; x < r.right; ++x) pixels.push_back(canvas.At(x, y));
  return pixels;
}
}  // namespace

// Its cells keep the list's own colours, so the custom drawing must change nothing.
TEST(RecentListViewDrawing, ItemsDrawLikeThoseOfAPlainList) {
  ListHost skinned(true, 2), plain(true, 2);
  // Gives the list back its original behaviour; the window and its columns stay, so it serves as
  // the model.
  HWND plainList = plain.list.UnsubclassWindow();
  for (int i = 0; i < 3; ++i) {
    skinned.list.InsertItem(-1, "0123456789", 0);
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = i;
    item.pszText = const_cast<char*>("0123456789");
    SendMessageA(plainList, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
  }
  const auto drawn = Picture(skinned.list.hwnd());
  // EXPECT_TRUE keeps a failure from printing both pixel arrays.
  EXPECT_TRUE(drawn == Picture(plainList));
  // Two blank pictures would be equal as well, so some text pixels must be there.
  EXPECT_GT(std::count(drawn.begin(), drawn.end(), GetSysColor(COLOR_WINDOWTEXT)), 0)
      << "the rows were drawn";
}
