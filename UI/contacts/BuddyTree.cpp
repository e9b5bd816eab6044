/*
 * Shows the contacts under their groups in a tree view and carries out its context menu's
 * commands. The web service fills g_Contacts and g_Groups, BuildItems turns them into items, and
 * each contact or group item carries a value made from its store index. A command goes the other
 * way: it reads the selected item's value, tells contact from group by it and recovers the index.
 * The items must therefore be rebuilt whenever the stores change. Painting goes through a memory
 * bitmap, so that a fixed background can lie behind the items.
 */
#include "BuddyTree.h"

#include <vector>

#include "AppModule.h"
#include "AppState.h"
#include "BuddyRules.h"
#include "CallView.h"
#include "ContactDialog.h"
#include "ContactStore.h"
#include "GroupDialog.h"
#include "GroupStore.h"
#include "InternetCheck.h"
#include "MessageMap.h"
#include "OutgoingCall.h"
#include "WebService.h"
#include "resource.h"

namespace {
// Insert takes the selected picture to be the plain one plus 1, so each pair must stay together,
// in the same order as the ids in BuildImageList.
enum Image { kGroupImage, kGroupSelectedImage, kContactImage, kContactSelectedImage };
// Both sizes count the terminator: 26 leaves room for 25 characters of the label.
constexpr int kContactLabelChars = 26;  // a contact's label as the delete question quotes it
constexpr int kGroupLabelChars = 51;

constexpr char kDefaultGroup[] = "Friends";
constexpr char kUnavailable[] = "Buddy list not available";
constexpr char kFetchFailed[] = "Failed to access the Web Server while intializing the buddy list";
constexpr char kNoConnection[] = "No internet connection detected. Please try again.";
constexpr char kNoDefaultNumber[] = "No default number found for this contact.";
constexpr char kNoAccountNumber[] = "No account number found for this contact.";
constexpr char kCannotCall[] = "Cannot call";
constexpr char kContactNotDeleted[] = "Error while deleting a contact!";
constexpr char kGroupNotDeleted[] = "Error while deleting the group";
constexpr char kConfirmCaption[] = "Confirm Deletion";
constexpr char kError[] = "Error";

// The caller owns the bitmap and has to delete it.
HBITMAP LoadResourceBitmap(UINT id) {
  return LoadBitmapA(g_AppModule.ResourceInstance(), MAKEINTRESOURCEA(id));
}
}  // namespace

// A tree view does not destroy the image list it was given, so its owner does.
BuddyTree::~BuddyTree() {
  if (m_images)
    ImageList_Destroy(m_images);
}

bool BuddyTree::SubclassWindow(HWND hwnd) {
  if (!MappedWindow::SubclassWindow(hwnd))
    return false;
  // Comes after the subclassing because the finished list is sent to m_hwnd.
  BuildImageList();
  return true;
}

void BuddyTree::BuildImageList() {
  const UINT ids[] = {IDB_BUDDY_GROUP, IDB_BUDDY_GROUP_SELECTED, IDB_BUDDY_CONTACT,
                      IDB_BUDDY_CONTACT_SELECTED};
  HBITMAP bitmaps[4] = {};
  for (int i = 0; i < 4; ++i)
    bitmaps[i] = LoadResourceBitmap(ids[i]);
  BITMAP size = {};
  // The contact picture sets the size for all four. A wider bitmap would be cut into several
  // images and shift the indexes after it.
  GetObjectA(bitmaps[kContactImage], sizeof size, &size);
  m_images = ImageList_Create(size.bmWidth, size.bmHeight, ILC_COLOR32 | ILC_MASK, 0, 4);
  for (HBITMAP b : bitmaps) {
    // Black becomes the transparent colour. The list keeps its own copy, so the bitmap can be
    // deleted at once.
    ImageList_AddMasked(m_images, b, RGB(0, 0, 0));
    DeleteObject(b);
  }
  TreeView_SetImageList(m_hwnd, m_images, TVSIL_NORMAL);
  m_painting = false;
}

bool BuddyTree::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                     LRESULT& result) {
  using Map = MessageMap<BuddyTree>;
  // Built at the first message and shared by every BuddyTree; Process is told through *this which
  // one handles the message.
  static const Map map = {
      Map::OnMessage(WM_PAINT, &BuddyTree::OnPaint),
      Map::OnMessage(WM_ERASEBKGND, &BuddyTree::OnEraseBackground),
      Map::OnMessage(WM_HSCROLL, &BuddyTree::OnScroll),
      Map::OnMessage(WM_VSCROLL, &BuddyTree::OnScroll),
      Map::OnMessage(WM_RBUTTONDOWN, &BuddyTree::OnRButtonDown),
      // A second right-click soon after the first comes as a double-click: the same press.
      Map::OnMessage(WM_RBUTTONDBLCLK, &BuddyTree::OnRButtonDown),
      Map::OnCommand(ID_BUDDY_CALL, &BuddyTree::OnCall),
      Map::OnCommand(ID_BUDDY_EDIT, &BuddyTree::OnEdit),
      Map::OnCommand(ID_BUDDY_DELETE, &BuddyTree::OnDelete),
      Map::OnCommand(ID_BUDDY_CONNECT, &BuddyTree::OnConnect),
      Map::OnCommand(ID_BUDDY_ADD_CONTACT, &BuddyTree::OnAddContact),
      Map::OnCommand(ID_BUDDY_ADD_GROUP, &BuddyTree::OnAddGroup),
  };
  return map.Process(*this, hwnd, msg, wParam, lParam, result);
}

void BuddyTree::DeleteAll() {
  // Redrawing is off while the items go, so they do not vanish one by one. Turning it on again
  // paints nothing by itself, hence the InvalidateRect.
  SendMessageA(m_hwnd, WM_SETREDRAW, FALSE, 0);
  TreeView_DeleteItem(m_hwnd, TVI_ROOT);
  SendMessageA(m_hwnd, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(m_hwnd, nullptr, FALSE);
}

bool BuddyTree::InitBuddyList() {
  DeleteAll();
  // Without contacts the groups are not asked for, and the tree holds only the notice.
  if (!FetchContacts(CurrentWebAccount(), g_Contacts)) {
    MessageBoxA(m_hwnd, kFetchFailed, "Warning", MB_OK | MB_ICONWARNING);
    ShowUnavailable();
    return false;
  }
  // The result is not looked at: if the store has no groups, BuildItems adds the default one.
  FetchGroups(CurrentWebAccount(), g_Groups);
  BuildItems();
  return true;
}

// Shows the stores as they stand, without asking the service; Refresh fetches them again.
void BuddyTree::Rebuild() {
  DeleteAll();
  BuildItems();
}

void BuddyTree::Refresh() {
  // Both stores are emptied before the fetch, so the old entries do not outlive one that fails.
  g_Contacts.Clear();
  g_Groups.Clear();
  InitBuddyList();
}

// Says in the tree itself that the list is missing, rather than showing an empty one. The
// item stands for nothing: it offers no menu and shows no image (-1 would ask the parent
// for one, which nobody answers).
void BuddyTree::ShowUnavailable() {
  Insert(TVI_ROOT, kUnavailable, I_IMAGENONE, 0);
}

// Drawn once, when all items stand: each insert and expansion would redraw the whole
// bitmap background otherwise.
void BuddyTree::BuildItems() {
  SendMessageA(m_hwnd, WM_SETREDRAW, FALSE, 0);
  // GroupOfContact falls back to group 0, so there must be one for a contact to hang under. The
  // default goes into the store itself and gets an item value like any other group.
  if (g_Groups.Count() == 0)
    g_Groups.Add(kDefaultGroup);
  std::vector<std::string> names;
  for (int i = 0; i < g_Groups.Count(); ++i) {
    names.push_back(g_Groups.Name(i));
    // The handle is kept with the group because the next loop needs it as the parent of the
    // contacts; all groups must be inserted before the first contact.
    g_Groups.SetItem(i, Insert(TVI_ROOT, names.back().c_str(), kGroupImage, GroupItemValue(i)));
  }
  for (int i = 0; i < g_Contacts.Count(); ++i) {
    HTREEITEM group = g_Groups.GetItem(GroupOfContact(names, g_Contacts.GroupName(i)));
    Insert(group, g_Contacts.Nick(i).c_str(), kContactImage, ContactItemValue(i));
  }
  for (int i = 0; i < g_Groups.Count(); ++i)
    TreeView_Expand(m_hwnd, g_Groups.GetItem(i), TVE_EXPAND);
  SendMessageA(m_hwnd, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(m_hwnd, nullptr, FALSE);
}

HTREEITEM BuddyTree::Insert(HTREEITEM parent, const char* text, int image, long value) {
  TVINSERTSTRUCTA insert = {};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
  // The cast only satisfies the structure's type: the control copies the text when inserting and
  // does not write to it.
  insert.item.pszText = const_cast<char*>(text);
  insert.item.iImage = image;
  // kContactImage (2) gets 3 as its selected picture. I_IMAGENONE is negative and stays as it is,
  // since adding 1 would turn it into another special value.
  insert.item.iSelectedImage = image < 0 ? image : image + 1;
  insert.item.lParam = value;
  return reinterpret_cast<HTREEITEM>(
      SendMessageA(m_hwnd, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

HTREEITEM BuddyTree::Selected() const {
  return TreeView_GetSelection(m_hwnd);
}

// Gives 0 for no item or a failed query. KindOfItem takes 0 as None, so the commands need no check
// of their own for an empty selection.
long BuddyTree::ValueOf(HTREEITEM item) const {
  if (!item)
    return 0;
  TVITEMA tv = {};
  tv.mask = TVIF_PARAM;
  tv.hItem = item;
  if (!SendMessageA(m_hwnd, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv)))
    return 0;
  return static_cast<long>(tv.lParam);
}

long BuddyTree::SelectedValue() const {
  return ValueOf(Selected());
}

std::string BuddyTree::Label(HTREEITEM item, int chars) const {
  std::vector<char> text(static_cast<size_t>(chars), '\0');
  TVITEMA tv = {};
  tv.mask = TVIF_TEXT;
  tv.hItem = item;
  tv.pszText = text.data();
  tv.cchTextMax = chars;
  if (!item || !SendMessageA(m_hwnd, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv)))
    return std::string();
  // Ends the text even if the control filled the whole buffer; a longer label comes back cut to
  // chars - 1 characters.
  text.back() = '\0';
  return text.data();
}

// The background bitmap shows wherever the control painted white; the bitmap does not
// scroll with the items.
LRESULT BuddyTree::OnPaint(WindowMessage&) {
  // A paint message that arrives while one is being handled is dropped, so the drawing below never
  // nests.
  if (m_painting)
    return 0;
  RECT r;
  GetWindowRect(m_hwnd, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  PAINTSTRUCT ps;
  // BeginPaint marks the window as painted, but the drawing uses the DC from GetDC: that one is
  // not clipped to the update region, so the whole client area is drawn each time.
  BeginPaint(m_hwnd, &ps);
  m_painting = true;
  HDC dc = GetDC(m_hwnd);

  HBITMAP background = LoadResourceBitmap(IDB_BUDDY_BACKGROUND);
  HDC backgroundDc = CreateCompatibleDC(dc);
  HGDIOBJ oldBackground = SelectObject(backgroundDc, background);
  HDC itemsDc = CreateCompatibleDC(dc);
  HBITMAP items = CreateCompatibleBitmap(dc, width, height);
  HGDIOBJ oldItems = SelectObject(itemsDc, items);

  // The control draws into the DC passed in wParam, here the memory bitmap, and nothing reaches
  // the screen yet.
  CallPrevious(WM_PAINT, reinterpret_cast<WPARAM>(itemsDc), 0);
  BitBlt(dc, 0, 0, width, height, backgroundDc, 0, 0, SRCCOPY);
  // White pixels are left out of the copy wherever they are, so white inside a picture or a label
  // shows the background too.
  TransparentBlt(dc, 0, 0, width, height, itemsDc, 0, 0, width, height, RGB(255, 255, 255));

  // A bitmap cannot be deleted while a DC holds it, so the old objects are selected back first.
  SelectObject(itemsDc, oldItems);
  DeleteObject(items);
  SelectObject(backgroundDc, oldBackground);
  DeleteDC(itemsDc);
  DeleteDC(backgroundDc);
  ReleaseDC(m_hwnd, dc);
  DeleteObject(background);
  m_painting = false;
  EndPaint(m_hwnd, &ps);
  return 0;
}

// Reports the background as erased. OnPaint covers the whole client area anyway, and erasing first
// would flicker.
LRESULT BuddyTree::OnEraseBackground(WindowMessage&) {
  return 1;
}

LRESULT BuddyTree::OnScroll(WindowMessage& m) {
  // Scrolling moves the pixels already on screen, and the background with them, so everything is
  // drawn again. The message is left unclaimed for the control to do the scrolling itself.
  InvalidateRect(m_hwnd, nullptr, FALSE);
  m.claimed = false;
  return 0;
}

// The item under the pointer becomes the selection the commands act on. The point is the
// press's own: the cursor read later may already be elsewhere, over the next item.
LRESULT BuddyTree::OnRButtonDown(WindowMessage& m) {
  TVHITTESTINFO hit = {};
  // The casts to short keep the sign of a coordinate left of or above the client area.
  hit.pt = {static_cast<short>(LOWORD(m.lParam)), static_cast<short>(HIWORD(m.lParam))};
  HTREEITEM item = TreeView_HitTest(m_hwnd, &hit);
  // A press on empty space finds no item, which clears the selection and ends without a menu.
  TreeView_SelectItem(m_hwnd, item);
  const BuddyItemKind kind = KindOfItem(ValueOf(item));
  if (!item || kind == BuddyItemKind::None)
    return 0;

  HMENU menu = CreatePopupMenu();
  if (kind == BuddyItemKind::Contact) {
    AppendMenuA(menu, MF_STRING, ID_BUDDY_CONNECT, "Connect");
    AppendMenuA(menu, MF_STRING, ID_BUDDY_CALL, "Call");
  } else {
    AppendMenuA(menu, MF_STRING, ID_BUDDY_ADD_GROUP, "Add Group");
  }
  AppendMenuA(menu, MF_STRING, ID_BUDDY_ADD_CONTACT, "Add Contact");
  AppendMenuA(menu, MF_STRING, ID_BUDDY_EDIT, "Edit");
  AppendMenuA(menu, MF_STRING, ID_BUDDY_DELETE, "Delete");
  POINT at = hit.pt;
  ClientToScreen(m_hwnd, &at);
  // The choice arrives at m_hwnd as a WM_COMMAND and goes through the message map to its handler,
  // which acts on the selection made above.
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, at.x, at.y, 0, m_hwnd, nullptr);
  DestroyMenu(menu);
  return 0;
}

namespace {
// What Call and Connect take of the contact, how they make it ready, and what they say when
// there is nothing to dial or it cannot be dialled.
struct CallTarget {
  std::string (ContactStore::*stored)(int) const;
  bool (*ready)(const std::string& stored, std::string& dialled);
  const char* noNumberText;
  const char* what;  // "The <what> of '<contact>' cannot be dialled: <why>"
  const char* why;
};

const CallTarget kDefaultNumber = {
    &ContactStore::DefaultNumberOf, &ContactDialNumber, kNoDefaultNumber, "default number",
    "only digits, \"*\", \"#\" and \"+\" can be called."};
const CallTarget kAccount = {&ContactStore::BuddyAcc, &ContactAccountTarget, kNoAccountNumber,
                             "account number", "it holds \":\", \"@\" or \"/\"."};
}  // namespace

// Call and Connect make the same checks; neither covers a call that rings or is up.
void BuddyTree::CallSelected(bool account) {
  const CallTarget& target = account ? kAccount : kDefaultNumber;
  const long value = SelectedValue();
  // Checked before the connection, so a command that cannot apply now ends without a message.
  if (g_bInCall || g_bIncoming || KindOfItem(value) != BuddyItemKind::Contact)
    return;
  if (!InternetConnectedOrTold(kNoConnection))
    return;
  const int index = StoreIndexOfItem(value);
  std::string dialled;
  // False means the stored text cannot be dialled, while an empty result means there is nothing to
  // dial. A default number of "( ) -" passes here and is reported below as missing.
  if (!target.ready((g_Contacts.*target.stored)(index), dialled)) {
    const std::string text = std::string("The ") + target.what + " of '" +
                             g_Contacts.Nick(index) + "' cannot be dialled: " + target.why;
    MessageBoxA(GetParent(m_hwnd), text.c_str(), kCannotCall, MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (dialled.empty()) {
    MessageBoxA(nullptr, target.noNumberText, kError, MB_OK);
    return;
  }
  // Shows the number as it will be dialled, not as stored. The result of the call needs no
  // handling here, because PlaceOutgoingCall puts the window back itself when it fails.
  m_view.ShowNumber(dialled.c_str());
  PlaceOutgoingCall(GetParent(m_hwnd), m_view, dialled);
}

LRESULT BuddyTree::OnCall(WindowMessage&) {
  CallSelected(false);
  return 0;
}

LRESULT BuddyTree::OnConnect(WindowMessage&) {
  CallSelected(true);
  return 0;
}

LRESULT BuddyTree::OnEdit(WindowMessage&) {
  const long value = SelectedValue();
  // The item's kind picks the dialog, and the same value gives the index of the entry to edit;
  // with nothing selected the command does nothing.
  switch (KindOfItem(value)) {
  case BuddyItemKind::Group: {
    GroupDialog dialog(*this);
    dialog.SetEditMode(StoreIndexOfItem(value));
    dialog.DoModal(GetActiveWindow());
    break;
  }
  case BuddyItemKind::Contact: {
    ContactDialog dialog(*this, "");
    dialog.SetEditMode(StoreIndexOfItem(value));
    dialog.DoModal(GetActiveWindow());
    break;
  }
  case BuddyItemKind::None:
    break;
  }
  return 0;
}

// The selected item's label names the group to preselect; a contact's names none.
LRESULT BuddyTree::OnAddContact(WindowMessage&) {
  ContactDialog dialog(*this, Label(Selected(), kGroupLabelChars));
  dialog.DoModal(GetActiveWindow());
  return 0;
}

LRESULT BuddyTree::OnAddGroup(WindowMessage&) {
  GroupDialog dialog(*this);
  dialog.DoModal(GetActiveWindow());
  return 0;
}

// Whatever the service answered, the tree shows again what it holds.
LRESULT BuddyTree::OnDelete(WindowMessage&) {
  // Item and value are read before the question is asked, so the answer applies to the entry it
  // named.
  HTREEITEM item = Selected();
  const long value = ValueOf(item);
  const BuddyItemKind kind = KindOfItem(value);
  if (kind == BuddyItemKind::None)
    return 0;
  const bool contact = kind == BuddyItemKind::Contact;
  const std::string label = Label(item, contact ? kContactLabelChars : kGroupLabelChars);
  const std::string question =
      contact ? "Are you sure you want to delete '" + label + "' from your buddy list?"
              : "Deleting '" + label + "' group would delete all buddies in the group.\n"
                "Do you want to continue?";
  if (MessageBoxA(m_hwnd, question.c_str(), kConfirmCaption, MB_YESNO | MB_ICONQUESTION) == IDNO)
    return 0;
  const int index = StoreIndexOfItem(value);
  const bool deleted = contact ? RequestDeleteContact(CurrentWebAccount(), g_Contacts, index)
                                 : RequestDeleteGroup(CurrentWebAccount(), g_Groups, index);
  if (deleted)
    TreeView_DeleteItem(m_hwnd, item);
  else
    MessageBoxA(m_hwnd, contact ? kContactNotDeleted : kGroupNotDeleted, kError,
                MB_OK | MB_ICONERROR);
  // Fetches both lists again and rebuilds every item, so item and index must not be used after
  // this.
  Refresh();
  return 0;
}
