/*
 * Counts the GDI and USER objects the process holds. CountGuiObjects asks the system first; if
 * either answer is not positive, both numbers come from the two fallbacks, which read the GDI
 * handle table and probe handle values. A GDI count of -1 means the table could not be reached.
 */
#include "GuiObjects.h"

#include <windows.h>
#include <winternl.h>

namespace {
// One entry of the GDI handle table the process maps (the same layout on Windows and Wine).
struct GdiHandleEntry {
  UINT64 object;
  USHORT processId;
  USHORT count;
  USHORT unique;
  UCHAR type;
  UCHAR flags;
  UINT64 user;
};
// 8 + 2 + 2 + 2 + 1 + 1 + 8 bytes; any padding would put later entries out of step.
static_assert(sizeof(GdiHandleEntry) == 24);
#ifdef _WIN64
constexpr size_t kPebGdiTable = 0xF8;
#else
constexpr size_t kPebGdiTable = 0x94;
#endif

int CountGdiTable() {
  PROCESS_BASIC_INFORMATION info = {};
  if (NtQueryInformationProcess(GetCurrentProcess(), ProcessBasicInformation, &info, sizeof info,
                                nullptr) != 0)
    return -1;
  const BYTE* peb = reinterpret_cast<const BYTE*>(info.PebBaseAddress);
  const GdiHandleEntry* table = *reinterpret_cast<GdiHandleEntry* const*>(peb + kPebGdiTable);
  if (!table)
    return -1;
  MEMORY_BASIC_INFORMATION region = {};
  VirtualQuery(table, &region, sizeof region);
  // The table carries no length, so it is taken to reach the end of its memory region: 0x180000
  // bytes from the table on would be 65536 entries.
  const size_t entries = (static_cast<const BYTE*>(region.BaseAddress) + region.RegionSize -
                          reinterpret_cast<const BYTE*>(table)) / sizeof(GdiHandleEntry);
  int used = 0;
  for (size_t i = 0; i < entries; ++i)
    if (table[i].type)
      ++used;
  return used;
}

// Wine takes a 16-bit USER handle for any generation, so every handle value is tried once.
int CountUserHandles() {
  const DWORD self = GetCurrentProcessId();
  int used = 0;
  for (UINT_PTR h = 0x20; h < 0x10000; h += 2) {
    // Only menus and windows are counted. A window may belong to another process, hence the owner
    // test below.
    if (IsMenu(reinterpret_cast<HMENU>(h))) {
      ++used;
    } else if (IsWindow(reinterpret_cast<HWND>(h))) {
      DWORD owner = 0;
      GetWindowThreadProcessId(reinterpret_cast<HWND>(h), &owner);
      if (owner == self)
        ++used;
    }
  }
  return used;
}
}  // namespace

GuiObjects CountGuiObjects() {
  const int gdi = static_cast<int>(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
  const int user = static_cast<int>(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS));
  if (gdi > 0 && user > 0)
    return {gdi, user};
  return {CountGdiTable(), CountUserHandles()};
}
