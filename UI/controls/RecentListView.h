#pragma once
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <set>

#include "MappedWindow.h"
#include "WindowMessage.h"

// A list view that keeps a colour record for every cell and applies it when the cell is
// drawn, in a host that reflects the list's notifications. The records belong to their
// items and go with them, also in a host that reflects nothing.
class RecentListView : public MappedWindow {
public:
  RecentListView() = default;
  ~RecentListView() override;

  // Index -1 appends. The new item's index, or -1.
  int AddItem(UINT mask, int index, const char* text, UINT state, UINT stateMask, int image,
              uint32_t userValue);
  int InsertItem(int index, const char* text, int image);
  // Items whose records are still held.
  size_t RecordCount() const { return m_records.size(); }

  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

protected:
  const char* BaseClassName() const override { return WC_LISTVIEWA; }
  void OnSubclassed() override { m_columns = 0; }

private:
  // One record per column: text colour, background colour, reserved, user value (column 0).
  static constexpr int kWordsPerCell = 4;

  void FreeRecords(uint32_t* records);
  void FreeAllRecords();

  LRESULT OnCreate(WindowMessage& m);
  LRESULT OnNotify(WindowMessage& m);
  LRESULT OnDeleteItem(WindowMessage& m);
  LRESULT OnDeleteAllItems(WindowMessage& m);
  LRESULT OnDestroy(WindowMessage& m);

  int m_columns = 0;
  std::set<uint32_t*> m_records;
};
