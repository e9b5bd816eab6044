/*
 * Turns a system button into an owner-drawn one that shows one of two bitmaps and tracks a popup
 * menu beneath itself. The mouse handler and the arrow-key handler both end in DropMenu, which
 * keeps m_menuOpen set while the menu is up so that OnDrawItem picks the open face. A handler that
 * clears claimed leaves the message to the button's normal processing. SetMenu must have succeeded
 * before a popup can appear, while SetFaces only stores ids, since the bitmaps are loaded afresh
 * at each drawing.
 */
#include "MenuButton.h"

#include "AppModule.h"
#include "MessageMap.h"
#include "SkinBitmap.h"

MenuButton::~MenuButton() {
  FreeMenu();
}

void MenuButton::Attach(HWND hwnd) {
  if (HWND old = UnsubclassWindow())
    DestroyWindow(old);
  if (SubclassWindow(hwnd))
    Init();
}

void MenuButton::Init() {
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(m_hwnd, GWL_STYLE));
  // Read before the style changes: BS_OWNERDRAW replaces the type bits that mark a default button,
  // and OnGetDlgCode still has to report it.
  m_default = LOWORD(style) == BS_DEFPUSHBUTTON;
  SendMessageA(m_hwnd, BM_SETSTYLE, BS_OWNERDRAW, TRUE);
}

bool MenuButton::SetMenu(UINT menuId) {
  // The old menu goes first, so a failed load leaves the button with no menu rather than the
  // former one.
  FreeMenu();
  m_menuId = menuId;
  m_menu = LoadMenuA(g_AppModule.ResourceInstance(), MAKEINTRESOURCEA(menuId));
  return m_menu != nullptr;
}

void MenuButton::SetFaces(UINT closed, UINT open) {
  m_faceClosed = closed;
  m_faceOpen = open;
}

void MenuButton::FreeMenu() {
  if (m_menu)
    DestroyMenu(m_menu);
  m_menu = nullptr;
}

UINT MenuButton::EnableItem(UINT command, UINT flags) {
  return m_menu ? EnableMenuItem(m_menu, command, flags) : static_cast<UINT>(-1);
}

bool MenuButton::ItemEnabled(UINT command) const {
  const UINT state = m_menu ? GetMenuState(m_menu, command, MF_BYCOMMAND) : static_cast<UINT>(-1);
  return state != static_cast<UINT>(-1) && !(state & (MF_GRAYED | MF_DISABLED));
}

void MenuButton::RedrawNow() {
  // RDW_UPDATENOW paints before the call returns, so the open face is already visible when the
  // menu starts tracking.
  RedrawWindow(m_hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

POINT MenuButton::DropPoint() const {
  RECT client = {};
  GetClientRect(m_hwnd, &client);
  return {client.left, client.bottom};
}

BOOL MenuButton::DropMenu(POINT point) {
  m_menuOpen = true;
  RedrawNow();
  BOOL result = FALSE;
  if (HMENU popup = m_menu ? GetSubMenu(m_menu, 0) : nullptr) {
    ClientToScreen(m_hwnd, &point);
    // Returns only once the menu has closed. Without TPM_RETURNCMD the result tells success, not
    // the command chosen.
    result = TrackPopupMenu(popup, 0, point.x, point.y, 0, GetParent(m_hwnd), nullptr);
  }
  // The click that closed the menu must not open it again.
  MSG msg;
  while (PeekMessageA(&msg, m_hwnd, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE)) {
  }
  m_menuOpen = false;
  RedrawNow();
  return result;
}

bool MenuButton::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                      LRESULT& result) {
  using Map = MessageMap<MenuButton>;
  static const Map map = {
      Map::OnMessage(WM_CREATE, &MenuButton::OnCreate),
      Map::OnMessage(OCM_DRAWITEM, &MenuButton::OnDrawItem),
      Map::OnMessage(WM_LBUTTONDOWN, &MenuButton::OnButtonDown),
      Map::OnMessage(WM_LBUTTONDBLCLK, &MenuButton::OnButtonDown),
      Map::OnMessage(WM_GETDLGCODE, &MenuButton::OnGetDlgCode),
      Map::OnMessage(BM_SETSTYLE, &MenuButton::OnSetStyle),
  };
  return map.Process(*this, hwnd, msg, wParam, lParam, result);
}

LRESULT MenuButton::OnCreate(WindowMessage& m) {
  Init();
  m.claimed = false;
  return 0;
}

LRESULT MenuButton::OnDrawItem(WindowMessage& m) {
  const DRAWITEMSTRUCT& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(m.lParam);
  if (HBITMAP face = LoadSkinBitmap(m_menuOpen ? m_faceOpen : m_faceClosed)) {
    BlitBitmap(item.hDC, face, item.rcItem.left, item.rcItem.top,
               item.rcItem.right - item.rcItem.left, item.rcItem.bottom - item.rcItem.top);
    DeleteObject(face);
  }
  return TRUE;
}

// A click on the right-hand end (the arrow) drops the menu; elsewhere it is a plain click.
LRESULT MenuButton::OnButtonDown(WindowMessage& m) {
  const int x = static_cast<short>(LOWORD(m.lParam));
  RECT client = {};
  GetClientRect(m_hwnd, &client);
  const LRESULT state = SendMessageA(m_hwnd, BM_GETSTATE, 0, 0);
  // With a client width of 100 and a scroll arrow 17 wide, x up to 83 is a plain click and 84
  // onwards drops the menu.
  if (x <= client.right - GetSystemMetrics(SM_CXHSCROLL) || (state & BST_PUSHED)) {
    m.claimed = false;
    return 0;
  }
  // A claimed click never reaches the system button, which would otherwise have taken the focus
  // itself.
  if (!(state & BST_FOCUS))
    SetFocus(m_hwnd);
  DropMenu(DropPoint());
  return 0;
}

LRESULT MenuButton::OnGetDlgCode(WindowMessage& m) {
  const MSG* key = reinterpret_cast<const MSG*>(m.lParam);
  if (!key)
    return DLGC_WANTARROWS | (m_default ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
  if (key->message == WM_KEYDOWN && (key->wParam == VK_DOWN || key->wParam == VK_UP) &&
      (SendMessageA(m_hwnd, BM_GETSTATE, 0, 0) & BST_FOCUS)) {
    DropMenu(DropPoint());
    // This equals DLGC_WANTARROWS, so the dialog does not also use the key to move the focus.
    return 1;
  }
  m.claimed = false;
  return 0;
}

LRESULT MenuButton::OnSetStyle(WindowMessage& m) {
  if (m.wParam != BS_PUSHBUTTON && m.wParam != BS_DEFPUSHBUTTON) {
    m.claimed = false;
    return 0;
  }
  // Only the flag is kept; passing either push style on would replace BS_OWNERDRAW and end the
  // skinned drawing.
  m_default = m.wParam == BS_DEFPUSHBUTTON;
  if (m.lParam)
    RedrawNow();
  return 0;
}
