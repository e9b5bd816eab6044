/*
 * Gives each added list item a heap block of colour words and feeds those colours to the list
 * view's custom drawing. The block's address travels in the item's lParam and is also entered in
 * m_records, which decides ownership: a block is deleted only while it is registered there.
 * Deletion can therefore be noticed twice, by a reflected notification and by the handler of the
 * deleting message, without a double free. Blocks still registered go when the window or this
 * object is destroyed.
 */
#include "RecentListView.h"

#include <algorithm>
#include <new>

#include "MessageMap.h"

RecentListView::~RecentListView() {
  FreeAllRecords();
}

int RecentListView::AddItem(UINT mask, int index, const char* text, UINT state, UINT stateMask,
                            int image, uint32_t userValue) {
  // The count is cached from the first item added to a list with columns, until the window is
  // created or subclassed anew. A column inserted later is drawn in the list's own colours.
  if (m_columns == 0) {
    HWND header = reinterpret_cast<HWND>(SendMessageA(m_hwnd, LVM_GETHEADER, 0, 0));
    m_columns = static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0));
  }
  // Column 0's record is written even in a list without columns.
  const size_t words = static_cast<size_t>(std::max(m_columns, 1)) * kWordsPerCell;
  uint32_t* records = new (std::nothrow) uint32_t[words];
  if (!records)
    return -1;
  // All bits set means no colour chosen. With three columns the block has 12 words, and column 2
  // starts at word 8.
  std::fill(records, records + words, 0xFFFFFFFFu);
  records[3] = userValue;

  LVITEMA item = {};
  // LVIF_PARAM is forced whatever mask the caller gives, because the list must store the block's
  // address.
  item.mask = mask | LVIF_PARAM;
  item.iItem = index == -1 ? static_cast<int>(SendMessageA(m_hwnd, LVM_GETITEMCOUNT, 0, 0)) : index;
  item.pszText = const_cast<char*>(text);
  item.state = state;
  item.stateMask = stateMask;
  item.iImage = image;
  item.lParam = reinterpret_cast<LPARAM>(records);
  // Registered before the insertion, as FreeRecords on the failure path deletes only what it finds
  // in the set.
  m_records.insert(records);
  const int inserted =
      static_cast<int>(SendMessageA(m_hwnd, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
  if (inserted == -1)
    FreeRecords(records);
  return inserted;
}

int RecentListView::InsertItem(int index, const char* text, int image) {
  return AddItem(LVIF_TEXT | LVIF_IMAGE, index, text, 0, 0, image, 0);
}

void RecentListView::FreeRecords(uint32_t* records) {
  // For null or an address not in the set, erase returns 0 and nothing is deleted.
  if (m_records.erase(records))
    delete[] records;
}

void RecentListView::FreeAllRecords() {
  for (uint32_t* records : m_records)
    delete[] records;
  m_records.clear();
}

bool RecentListView::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                          LRESULT& result) {
  using Map = MessageMap<RecentListView>;
  static const Map map = {
      Map::OnMessage(WM_CREATE, &RecentListView::OnCreate),
      Map::OnMessage(OCM_NOTIFY, &RecentListView::OnNotify),
      Map::OnMessage(LVM_DELETEITEM, &RecentListView::OnDeleteItem),
      Map::OnMessage(LVM_DELETEALLITEMS, &RecentListView::OnDeleteAllItems),
      Map::OnMessage(WM_NCDESTROY, &RecentListView::OnDestroy),
  };
  return map.Process(*this, hwnd, msg, wParam, lParam, result);
}

LRESULT RecentListView::OnCreate(WindowMessage& m) {
  const LRESULT result = CallPrevious(m.msg, m.wParam, m.lParam);
  m_columns = 0;
  return result;
}

LRESULT RecentListView::OnNotify(WindowMessage& m) {
  const NMHDR& header = *m.Notification();
  if (header.code == LVN_DELETEITEM) {
    FreeRecords(reinterpret_cast<uint32_t*>(reinterpret_cast<const NMLISTVIEW*>(m.lParam)->lParam));
    return 0;
  }
  if (header.code != NM_CUSTOMDRAW) {
    m.claimed = false;
    return 0;
  }
  NMLVCUSTOMDRAW& draw = *reinterpret_cast<NMLVCUSTOMDRAW*>(m.lParam);
  // Each answer asks for the next finer stage; without the first two the list would send no
  // per-cell notification.
  switch (draw.nmcd.dwDrawStage) {
  case CDDS_PREPAINT:
    return CDRF_NOTIFYITEMDRAW;
  case CDDS_ITEMPREPAINT:
    return CDRF_NOTIFYSUBITEMDRAW;
  case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
    const uint32_t* records = reinterpret_cast<const uint32_t*>(draw.nmcd.lItemlParam);
    // The address is looked up before it is read, so an item whose lParam did not come from
    // AddItem keeps its normal colours.
    if (records && m_records.count(const_cast<uint32_t*>(records)) && draw.iSubItem >= 0 &&
        draw.iSubItem < std::max(m_columns, 1)) {
      const uint32_t* cell = records + draw.iSubItem * kWordsPerCell;
      if (cell[0] != 0xFFFFFFFFu)
        draw.clrText = cell[0];
      if (cell[1] != 0xFFFFFFFFu)
        draw.clrTextBk = cell[1];
    }
    return CDRF_NEWFONT;
  }
  default:
    m.claimed = false;
    return 0;
  }
}

// The list's own deletions free the records too, for a host that reflects no LVN_DELETEITEM;
// a record freed already through the reflected notification is not freed again.
LRESULT RecentListView::OnDeleteItem(WindowMessage& m) {
  LVITEMA item = {};
  item.mask = LVIF_PARAM;
  item.iItem = static_cast<int>(m.wParam);
  // The address must be fetched before the deletion; afterwards the same index names the following
  // item or none.
  const bool found = SendMessageA(m_hwnd, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)) != 0;
  const LRESULT deleted = CallPrevious(m.msg, m.wParam, m.lParam);
  if (found && deleted)
    FreeRecords(reinterpret_cast<uint32_t*>(item.lParam));
  return deleted;
}

LRESULT RecentListView::OnDeleteAllItems(WindowMessage& m) {
  const LRESULT deleted = CallPrevious(m.msg, m.wParam, m.lParam);
  if (deleted)
    FreeAllRecords();
  return deleted;
}

LRESULT RecentListView::OnDestroy(WindowMessage& m) {
  // The list cleans up first, and blocks it has not reported as deleted by then are freed after
  // it.
  const LRESULT result = CallPrevious(m.msg, m.wParam, m.lParam);
  FreeAllRecords();
  return result;
}
