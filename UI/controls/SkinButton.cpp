/*
 * Draws a button from prepared bitmaps and keeps its check state outside the system button.
 * LoadImages builds one image per face at the button's client size, and DrawItem later picks one,
 * copies it without its key colour and writes the caption on top. Init turns the window's style
 * into the check mode and the style to use. From then on m_checked holds the state: SetCheck and
 * clicks change it, and BM_GETCHECK reports it. The window must exist at its final size before
 * LoadImages is called.
 */
#include "SkinButton.h"

#include "MessageMap.h"
#include "NinePart.h"
#include "SkinBitmap.h"

// Window styles and item states are passed on as raw bits, so these constants must equal the
// Windows ones.
static_assert(skin_button::kOwnerDraw == BS_OWNERDRAW && skin_button::kCheckBox == BS_CHECKBOX &&
              skin_button::kAutoCheckBox == BS_AUTOCHECKBOX);
static_assert(skin_button::kSelected == ODS_SELECTED && skin_button::kDisabled == ODS_DISABLED &&
              skin_button::kFocus == ODS_FOCUS);

namespace {
constexpr COLORREF kFaceFill = 0xECEAEB;  // shows only where a copy failed
constexpr int kPressedTextOffset = 2;

// Draws a width x height bitmap at (0, 0) leaving the target's pixels wherever the bitmap
// has the key colour: XOR the image in, cut the key pixels back out with a mask, XOR again.
void DrawBitmapTransparent(HDC target, HBITMAP bitmap, COLORREF key, int width, int height) {
  // Copying a monochrome bitmap to a colour DC paints 1 bits in the background colour and 0 bits
  // in the text colour. White and black make the mask work as all ones and all zeros in the AND
  // step.
  const COLORREF oldBack = SetBkColor(target, RGB(255, 255, 255));
  const COLORREF oldText = SetTextColor(target, RGB(0, 0, 0));

  HDC imageDC = CreateCompatibleDC(target);
  HGDIOBJ oldImage = SelectObject(imageDC, bitmap);
  // In a copy from colour to monochrome, pixels equal to the source DC's background colour become
  // white and the others black.
  const COLORREF oldImageBack = SetBkColor(imageDC, key);
  HDC maskDC = CreateCompatibleDC(target);
  HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
  HGDIOBJ oldMask = SelectObject(maskDC, mask);
  BitBlt(maskDC, 0, 0, width, height, imageDC, 0, 0, SRCCOPY);  // white where the key is

  // With target D and image S this gives D^S. Under the key the mask keeps D^S and the last XOR
  // restores D; elsewhere the mask leaves 0 and the last XOR gives S.
  BitBlt(target, 0, 0, width, height, imageDC, 0, 0, SRCINVERT);
  BitBlt(target, 0, 0, width, height, maskDC, 0, 0, SRCAND);
  BitBlt(target, 0, 0, width, height, imageDC, 0, 0, SRCINVERT);

  SetBkColor(target, oldBack);
  SetTextColor(target, oldText);
  SetBkColor(imageDC, oldImageBack);
  SelectObject(maskDC, oldMask);
  SelectObject(imageDC, oldImage);
  DeleteObject(mask);
  DeleteDC(maskDC);
  DeleteDC(imageDC);
}
}  // namespace

SkinButton::~SkinButton() {
  FreeImages();
}

void SkinButton::Init() {
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(m_hwnd, GWL_STYLE));
  const ButtonInit init = SkinButtonInitStyle(style);
  m_checkMode = init.checkMode;
  m_checked = false;
  SetWindowLongPtrA(m_hwnd, GWL_STYLE, static_cast<LONG_PTR>(init.style));
}

bool SkinButton::LoadImages(UINT normal, UINT pressed, UINT disabled, UINT focus) {
  // An id of 0 falls back to the normal bitmap, so after a full load every slot holds an image. A
  // failure stops the loop, and slots already rebuilt keep their new images.
  const UINT ids[kSlots] = {normal, pressed ? pressed : normal, disabled ? disabled : normal,
                            focus ? focus : normal};
  for (int slot = 0; slot < kSlots; ++slot) {
    HBITMAP source = LoadSkinBitmap(ids[slot], true);
    if (!source)
      return false;
    const bool built = MakeStateImage(slot, source);
    DeleteObject(source);
    if (!built)
      return false;
  }
  return true;
}

bool SkinButton::MakeStateImage(int slot, HBITMAP source) {
  BITMAP bm = {};
  GetObjectA(source, sizeof bm, &bm);
  RECT client = {};
  // The image is made for the present client size; after a resize LoadImages has to run again.
  GetClientRect(m_hwnd, &client);
  const int W = client.right, H = client.bottom;

  // The old image is dropped first, so if the new one cannot be created the slot stays empty and
  // DrawItem skips it.
  if (m_images[slot]) {
    DeleteObject(m_images[slot]);
    m_images[slot] = nullptr;
  }
  HDC windowDC = GetDC(m_hwnd);
  // Made from the window's DC, since a fresh memory DC holds a monochrome bitmap and would yield a
  // monochrome image.
  m_images[slot] = CreateCompatibleBitmap(windowDC, W, H);
  HDC faceDC = CreateCompatibleDC(windowDC);
  HDC sourceDC = CreateCompatibleDC(windowDC);
  ReleaseDC(m_hwnd, windowDC);
  if (!m_images[slot] || !faceDC || !sourceDC) {
    DeleteDC(faceDC);
    DeleteDC(sourceDC);
    return false;
  }
  HGDIOBJ oldFace = SelectObject(faceDC, m_images[slot]);
  HGDIOBJ oldSource = SelectObject(sourceDC, source);
  HBRUSH fill = CreateSolidBrush(kFaceFill);
  FillRect(faceDC, &client, fill);
  DeleteObject(fill);
  // Shrinking must not blend the key colour into its neighbours.
  SetStretchBltMode(faceDC, COLORONCOLOR);

  bool ok = true;
  for (const NinePartCopy& c : NinePartLayout(W, H, bm.bmWidth, bm.bmHeight)) {
    const PixelRect& t = c.target;
    const PixelRect& s = c.source;
    // A source under 4 pixels has no margins, and a button narrower than two corners has a
    // negative middle: 15 - 10 - 10 = -5 for a 40-pixel source. StretchBlt would mirror such a
    // part, so it is left out.
    if (t.width <= 0 || t.height <= 0 || s.width <= 0 || s.height <= 0)
      continue;
    ok = c.stretched ? StretchBlt(faceDC, t.x, t.y, t.width, t.height, sourceDC, s.x, s.y,
                                  s.width, s.height, SRCCOPY)
                     : BitBlt(faceDC, t.x, t.y, t.width, t.height, sourceDC, s.x, s.y, SRCCOPY);
    if (!ok)
      break;
  }
  // Both bitmaps must leave their DCs: the caller deletes the source, and DrawItem selects the
  // face into another DC.
  SelectObject(sourceDC, oldSource);
  SelectObject(faceDC, oldFace);
  DeleteDC(sourceDC);
  DeleteDC(faceDC);
  return ok;
}

void SkinButton::FreeImages() {
  for (HBITMAP& image : m_images) {
    if (image)
      DeleteObject(image);
    image = nullptr;
  }
}

bool SkinButton::SetCheck(int state) {
  if (!m_checkMode)
    return false;
  // Only 1 counts as checked; any other value, the indeterminate 2 included, clears the state.
  m_checked = state == 1;
  InvalidateRect(m_hwnd, nullptr, TRUE);
  return true;
}

void SkinButton::DrawItem(const DRAWITEMSTRUCT& item) {
  // The callback is asked once per drawing. The separate flag below still tells a missing callback
  // from one that returns -1.
  const int frame = m_blinkFrame ? m_blinkFrame() : -1;
  const ButtonDrawState state = {frame, static_cast<bool>(m_blinkFrame), item.itemState,
                                 m_checkMode, m_checked,
                                 m_images[static_cast<int>(ButtonFace::Focus)] != nullptr};
  const FaceChoice choice = ChooseButtonFace(state);
  RECT client = {};
  GetClientRect(m_hwnd, &client);
  // Without an image the parent's background stays visible and the caption is still drawn.
  if (HBITMAP image = m_images[static_cast<int>(choice.face)])
    DrawBitmapTransparent(item.hDC, image, kKeyColor, client.right, client.bottom);

  RECT textRect = item.rcItem;
  // The caption follows the press: a rectangle (0, 0, 80, 24) becomes (2, 2, 82, 26).
  if (choice.textPressed)
    OffsetRect(&textRect, kPressedTextOffset, kPressedTextOffset);
  // Holds 127 characters and the terminator; a longer caption is cut.
  char caption[128] = {};
  GetWindowTextA(m_hwnd, caption, sizeof caption);
  const int oldMode = SetBkMode(item.hDC, TRANSPARENT);
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(m_hwnd, WM_GETFONT, 0, 0));
  HGDIOBJ oldFont = font ? SelectObject(item.hDC, font) : nullptr;
  DrawTextA(item.hDC, caption, -1, &textRect,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (oldFont)
    SelectObject(item.hDC, oldFont);
  SetBkMode(item.hDC, oldMode);
}

bool SkinButton::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                      LRESULT& result) {
  using Map = MessageMap<SkinButton>;
  static const Map map = {
      Map::OnMessage(WM_CREATE, &SkinButton::OnCreate),
      Map::OnMessage(OCM_CTLCOLORBTN, &SkinButton::OnCtlColorButton),
      Map::OnMessage(OCM_DRAWITEM, &SkinButton::OnDrawItem),
      Map::OnMessage(OCM_COMMAND, &SkinButton::OnClicked),
      Map::OnMessage(WM_LBUTTONDBLCLK, &SkinButton::OnDoubleClick),
      Map::OnMessage(BM_GETCHECK, &SkinButton::OnGetCheck),
  };
  return map.Process(*this, hwnd, msg, wParam, lParam, result);
}

LRESULT SkinButton::OnCreate(WindowMessage& m) {
  // The system button handles its creation before its style is replaced.
  const LRESULT result = CallPrevious(m.msg, m.wParam, m.lParam);
  Init();
  return result;
}

// The system fills the button with this brush before each drawing; filling nothing keeps the
// parent's background, painted under its children, in the face's transparent corners.
LRESULT SkinButton::OnCtlColorButton(WindowMessage& m) {
  SetBkMode(reinterpret_cast<HDC>(m.wParam), TRANSPARENT);
  return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
}

LRESULT SkinButton::OnDrawItem(WindowMessage& m) {
  DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(m.lParam));
  return TRUE;
}

LRESULT SkinButton::OnClicked(WindowMessage& m) {
  if (m.CommandCode() == BN_CLICKED &&
      ClickFlipsCheck(m_checkMode, static_cast<DWORD>(GetWindowLongPtrA(m_hwnd, GWL_STYLE)))) {
    // Flipped before the click is passed on unclaimed, so whoever handles it next reads the new
    // state through BM_GETCHECK.
    m_checked = !m_checked;
    InvalidateRect(m_hwnd, nullptr, TRUE);
  }
  m.claimed = false;
  return 0;
}

// A quick second click is a second press, not a double click.
LRESULT SkinButton::OnDoubleClick(WindowMessage& m) {
  return CallPrevious(WM_LBUTTONDOWN, m.wParam, m.lParam);
}

// The check state lives here, not in the system button; this lets anyone ask for it.
LRESULT SkinButton::OnGetCheck(WindowMessage&) {
  return m_checked ? BST_CHECKED : BST_UNCHECKED;
}
