/*
 * Hosts a COM control in a window: CreateControl makes it, gives it a site and activates it over
 * the client area, and WM_SIZE then passes new bounds on to it. DestroyControl serves the
 * destructor, WM_DESTROY, a failed start and a repeated CreateControl alike, so it has to work
 * from a half-built state and when there is nothing to destroy.
 */
#include "AxHostWindow.h"

#include "MessageMap.h"
#include "OleSite.h"

AxHostWindow::~AxHostWindow() {
  DestroyControl();
}

bool AxHostWindow::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                        LRESULT& result) {
  using Map = MessageMap<AxHostWindow>;
  static const Map map = {
      Map::OnMessage(WM_SIZE, &AxHostWindow::OnSize),
      Map::OnMessage(WM_DESTROY, &AxHostWindow::OnDestroy),
  };
  return map.Process(*this, hwnd, msg, wParam, lParam, result);
}

HRESULT AxHostWindow::CreateControl(REFCLSID clsid) {
  if (!m_hwnd)
    return E_UNEXPECTED;
  DestroyControl();
  IOleObject* control = nullptr;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                reinterpret_cast<void**>(&control));
  if (FAILED(hr))
    return hr;
  // Stored before the steps that can still fail, so that DestroyControl below can undo a partial
  // start.
  m_control = control;
  m_site = OleSite::New(m_hwnd);
  // The site first: some controls (the web browser) want it before they are initialised.
  hr = control->SetClientSite(m_site);
  IPersistStreamInit* init = nullptr;
  // A control without IPersistStreamInit is no failure: hr keeps the result of SetClientSite and
  // activation goes ahead.
  if (SUCCEEDED(hr) && SUCCEEDED(control->QueryInterface(IID_IPersistStreamInit,
                                                         reinterpret_cast<void**>(&init)))) {
    hr = init->InitNew();
    init->Release();
  }
  if (SUCCEEDED(hr)) {
    RECT rect;
    GetClientRect(m_hwnd, &rect);
    hr = control->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, m_site, 0, m_hwnd, &rect);
  }
  if (FAILED(hr))
    DestroyControl();
  return hr;
}

HRESULT AxHostWindow::QueryControl(REFIID iid, void** out) const {
  if (!out)
    return E_POINTER;
  *out = nullptr;
  return m_control ? m_control->QueryInterface(iid, out) : E_NOINTERFACE;
}

void AxHostWindow::DestroyControl() {
  if (IOleObject* control = m_control) {
    // Cleared before the calls below, which may send messages to this window: a nested
    // DestroyControl or QueryControl then finds no control. The local pointer keeps the reference
    // until the final Release.
    m_control = nullptr;
    IOleInPlaceObject* inPlace = nullptr;
    if (SUCCEEDED(control->QueryInterface(IID_IOleInPlaceObject,
                                          reinterpret_cast<void**>(&inPlace)))) {
      inPlace->InPlaceDeactivate();
      inPlace->Release();
    }
    control->Close(OLECLOSE_NOSAVE);
    control->SetClientSite(nullptr);
    control->Release();
  }
  if (OleSite* site = m_site) {
    m_site = nullptr;
    site->Detach();
    site->Release();
  }
}

LRESULT AxHostWindow::OnSize(WindowMessage& m) {
  m.claimed = false;
  IOleInPlaceObject* inPlace = nullptr;
  if (SUCCEEDED(QueryControl(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)))) {
    // The new client width is in the low word and the height in the high word: 0x01900280 gives a
    // rectangle of 640 by 400.
    RECT rect = {0, 0, LOWORD(m.lParam), HIWORD(m.lParam)};
    inPlace->SetObjectRects(&rect, &rect);
    inPlace->Release();
  }
  return 0;
}

LRESULT AxHostWindow::OnDestroy(WindowMessage& m) {
  m.claimed = false;
  DestroyControl();
  return 0;
}
