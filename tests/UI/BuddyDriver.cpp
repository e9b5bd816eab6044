/*
 * Drives the dialer's surroundings for the tests: it sets up and queries the web-service test
 * server over HTTP, copies the buddy tree out of another process, and finds and answers windows.
 * Server calls build an encoded query and judge the plain-text reply. The tree is walked depth
 * first through one shared memory block into a flat list, which TreeShape and FindItem then work
 * on. A failed tree read throws ReadError, while the other helpers report failure by their return
 * value.
 */
#include "BuddyDriver.h"

#include <cstdio>
#include <sstream>

#include "DialerSession.h"
#include "ui_driver.h"

namespace buddy_driver {

using dialer_session::HttpGet;
using namespace ui_driver;

namespace {

// The control id by which AnswerBox tells a message box from the program's other top-level
// windows.
constexpr int kMessageBoxText = 0xFFFF;

// Percent-encodes every byte but letters, digits and - _ . so that a name holding & or = cannot
// split the query. A comma becomes %2C: three characters and the terminator, which fill hex
// exactly. The unsigned loop variable keeps bytes above 127 from reaching isalnum as negative
// values.
std::string Encode(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (isalnum(c) || c == '-' || c == '_' || c == '.') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

HTREEITEM Next(HWND tree, HTREEITEM item, UINT how) {
  std::optional<LRESULT> next = Send(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item));
  // No answer differs from an answer of zero, which is a null handle and ends the walk.
  if (!next)
    throw ui_driver::ReadError("the buddy tree did not answer");
  return reinterpret_cast<HTREEITEM>(*next);
}

void ReadLevel(HWND tree, RemoteBlock& block, HTREEITEM first, int level,
               std::vector<TreeItem>& out) {
  constexpr size_t kTextAt = 256;
  constexpr int kTextChars = 256;
  for (HTREEITEM item = first; item; item = Next(tree, item, TVGN_NEXT)) {
    TVITEMA tv = {};
    tv.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE;
    tv.stateMask = TVIS_SELECTED;
    tv.hItem = item;
    // The tree's process follows this pointer, so it has to be an address in the remote block, not
    // that of the local text buffer. The item structure sits at offset 0 and the text at 256 to
    // 511, within the 1024 bytes ReadTree reserves.
    tv.pszText = block.At() + kTextAt;
    tv.cchTextMax = kTextChars;
    char text[kTextChars] = {};
    // Writing the zeroed text first clears what the previous item left in the block.
    if (!block.Write(0, &tv, sizeof tv) || !block.Write(kTextAt, text, sizeof text) ||
        !Send(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(block.At())) ||
        !block.Read(0, &tv, sizeof tv) || !block.Read(kTextAt, text, sizeof text))
      throw ui_driver::ReadError("the tree did not give an item");
    text[kTextChars - 1] = '\0';
    TreeItem entry;
    entry.handle = item;
    entry.level = level;
    entry.text = text;
    entry.value = static_cast<long>(tv.lParam);
    entry.image = tv.iImage;
    entry.selectedImage = tv.iSelectedImage;
    entry.selected = (tv.state & TVIS_SELECTED) != 0;
    out.push_back(entry);
    // The children reuse the same block, which is fine because this item's data has already been
    // copied into out. Adding them right after their parent gives the order TreeShape relies on.
    ReadLevel(tree, block, Next(tree, item, TVGN_CHILD), level + 1, out);
  }
}

}  // namespace

bool SetLists(const std::string& base, const std::vector<std::string>& groups,
              const std::vector<std::string>& contacts, const std::string& account) {
  // The base must end in a slash, as the paths are appended directly.
  std::string url = base + "_test/set?acc=" + Encode(account);
  for (const std::string& g : groups)
    url += "&group=" + Encode(g);
  for (const std::string& c : contacts)
    url += "&contact=" + Encode(c);
  return HttpGet(url) == "set";
}

std::vector<std::string> Dump(const std::string& base, const std::string& account) {
  return Lines(HttpGet(base + "_test/dump?acc=" + Encode(account)));
}

std::vector<std::string> Requests(const std::string& base, bool clear) {
  return Lines(HttpGet(base + "_test/requests" + (clear ? "?clear=1" : "")));
}

// The mode goes into the URL unencoded and must come back in the reply, so it has to be a plain
// word.
bool Fault(const std::string& base, const std::string& mode, const std::string& op,
           const std::string& text) {
  return HttpGet(base + "_test/fault?mode=" + mode + "&op=" + Encode(op) + "&text=" +
                 Encode(text)) == "fault " + mode;
}

std::vector<TreeItem> ReadTree(HWND tree) {
  std::vector<TreeItem> items;
  RemoteBlock block(tree, 1024);
  if (!block.At())
    throw ui_driver::ReadError("no memory in the tree's process");
  ReadLevel(tree, block, Next(tree, nullptr, TVGN_ROOT), 0, items);
  return items;
}

// Expects parents before their children and a level 0 item first, since back() needs a non-empty
// string. Deeper levels are listed flat under their top-level item.
std::string TreeShape(const std::vector<TreeItem>& items) {
  std::string shape;
  bool open = false;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].level == 0) {
      if (open)
        shape += "] ";
      shape += items[i].text + "[";
      open = true;
    } else {
      shape += (shape.back() == '[' ? "" : ",") + items[i].text;
    }
  }
  if (open)
    shape += "]";
  return shape;
}

// The first match wins among equal texts. The pointer leads into the given vector and lasts only
// as long as that stays unchanged.
const TreeItem* FindItem(const std::vector<TreeItem>& items, const std::string& text) {
  for (const TreeItem& item : items)
    if (item.text == text)
      return &item;
  return nullptr;
}

bool AnswerBox(DWORD pid, int button, Box& seen) {
  HWND box = nullptr;
  WaitUntil([&] {
    for (HWND w : TopWindows(pid))
      if (FindControl(w, kMessageBoxText))
        return (box = w) != nullptr;
    return false;
  });
  if (!box) {
    seen.fault = "no message box came";
    return false;
  }
  // Caption and text are read before the click, which destroys the window they come from.
  seen.caption = Text(box);
  seen.text = Text(FindControl(box, kMessageBoxText));
  HWND b = FindControl(box, button);
  if (!b) {
    seen.fault = "the box has no button " + std::to_string(button);
    return false;
  }
  if (!Click(b)) {
    seen.fault = "the click on its button failed: " + InputFault();
    return false;
  }
  // Waiting for the box to go keeps a following AnswerBox from finding the same one again.
  if (!WaitGone(box)) {
    seen.fault = "the box stayed after the click on its button";
    return false;
  }
  return true;
}

// Returns null if no such window appears before the wait runs out.
HWND WaitDialog(DWORD pid, const char* title) {
  HWND found = nullptr;
  WaitUntil([&] { return (found = FindTopWindow(pid, title)) != nullptr; });
  return found;
}

bool WaitGone(HWND window) {
  return WaitUntil([&] { return !IsWindow(window); });
}

}  // namespace buddy_driver
