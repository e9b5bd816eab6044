/*
 * Answers a hosted control's questions about its site, window and frame during in-place
 * activation. One object plays all these roles under a single reference count, so it lives as long
 * as someone holds any of its interfaces. With m_window null, the window queries fail instead of
 * handing out a handle.
 */
#include "OleSite.h"

OleSite* OleSite::New(HWND window) {
  return new OleSite(window);
}

STDMETHODIMP OleSite::QueryInterface(REFIID iid, void** out) {
  if (!out)
    return E_POINTER;
  // The casts matter, as each base has its own vtable pointer. IUnknown always goes through
  // IOleClientSite because COM compares that pointer for identity.
  if (iid == IID_IUnknown || iid == IID_IOleClientSite)
    *out = static_cast<IOleClientSite*>(this);
  else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite)
    *out = static_cast<IOleInPlaceSite*>(this);
  else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame)
    *out = static_cast<IOleInPlaceFrame*>(this);
  else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) OleSite::AddRef() {
  return InterlockedIncrement(&m_refs);
}

STDMETHODIMP_(ULONG) OleSite::Release() {
  LONG refs = InterlockedDecrement(&m_refs);
  if (refs == 0)
    delete this;
  return refs;
}

STDMETHODIMP OleSite::GetMoniker(DWORD, DWORD, IMoniker** out) {
  if (out)
    *out = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP OleSite::GetContainer(IOleContainer** out) {
  if (out)
    *out = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP OleSite::GetWindow(HWND* out) {
  if (!out)
    return E_POINTER;
  *out = m_window;
  return m_window ? S_OK : E_FAIL;
}

STDMETHODIMP OleSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                       LPRECT position, LPRECT clip,
                                       LPOLEINPLACEFRAMEINFO info) {
  if (!frame || !document || !position || !clip || !info)
    return E_POINTER;
  *frame = nullptr;
  *document = nullptr;
  if (!m_window)
    return E_FAIL;
  *frame = this;
  // The returned frame is this same object, and the control releases it as a separate reference.
  AddRef();
  // The clip is the whole client area too: at 640 by 400 both rectangles are 0, 0, 640, 400.
  GetClientRect(m_window, position);
  *clip = *position;
  info->fMDIApp = FALSE;
  info->hwndFrame = GetAncestor(m_window, GA_ROOT);
  info->haccel = nullptr;
  info->cAccelEntries = 0;
  return S_OK;
}
