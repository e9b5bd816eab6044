/*
 * Turns a control's outgoing dispatch calls into OnEvent calls, with helpers to read and answer
 * the arguments. Connect advises the source's connection point for m_events; Invoke then forwards
 * events until Disconnect clears the handler and unadvises. The sink lives by its reference count
 * but holds the handler as a plain pointer, so Disconnect has to run before the handler is
 * destroyed.
 */
#include "EventSink.h"

#include <olectl.h>

EventSink* EventSink::New(REFIID events, EventHandler* handler) {
  return new EventSink(events, handler);
}

HRESULT EventSink::Connect(IUnknown* source) {
  if (m_point)
    return E_UNEXPECTED;
  if (!source)
    return E_POINTER;
  IConnectionPointContainer* container = nullptr;
  HRESULT hr = source->QueryInterface(IID_IConnectionPointContainer,
                                      reinterpret_cast<void**>(&container));
  if (FAILED(hr))
    return hr;
  IConnectionPoint* point = nullptr;
  hr = container->FindConnectionPoint(m_events, &point);
  container->Release();
  if (FAILED(hr))
    return hr;
  hr = point->Advise(static_cast<IDispatch*>(this), &m_cookie);
  if (FAILED(hr)) {
    point->Release();
    return hr;
  }
  // Kept only once Advise has succeeded, so a non-null m_point means that m_cookie is valid.
  m_point = point;
  return S_OK;
}

void EventSink::Disconnect() {
  // Cleared first, so an event fired while unadvising reaches no handler. Clearing m_point before
  // Unadvise likewise makes a nested Disconnect return early.
  m_handler = nullptr;
  if (!m_point)
    return;
  IConnectionPoint* point = m_point;
  m_point = nullptr;
  point->Unadvise(m_cookie);
  point->Release();
}

STDMETHODIMP EventSink::QueryInterface(REFIID iid, void** out) {
  if (!out)
    return E_POINTER;
  // The event interface is a dispatch interface, called through Invoke, so the IDispatch pointer
  // answers for it too.
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == m_events) {
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) EventSink::AddRef() {
  return InterlockedIncrement(&m_refs);
}

STDMETHODIMP_(ULONG) EventSink::Release() {
  LONG refs = InterlockedDecrement(&m_refs);
  if (refs == 0)
    delete this;
  return refs;
}

STDMETHODIMP EventSink::GetTypeInfoCount(UINT* count) {
  if (count)
    *count = 0;
  return S_OK;
}

STDMETHODIMP EventSink::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info)
    *info = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP EventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
  return E_NOTIMPL;
}

STDMETHODIMP EventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                               EXCEPINFO*, UINT*) {
  if (!params)
    return E_INVALIDARG;
  // Held across the call: the handler may disconnect, and the source release us, inside it.
  AddRef();
  if (m_handler)
    m_handler->OnEvent(id, *params);
  // May delete the sink, so no member is touched after it.
  Release();
  return S_OK;
}

VARIANT* EventArgument(DISPPARAMS& params, UINT index) {
  if (!params.rgvarg || index >= params.cArgs)
    return nullptr;
  // With three arguments, index 0 reads rgvarg[2] and index 2 reads rgvarg[0].
  return &params.rgvarg[params.cArgs - 1 - index];
}

const wchar_t* VariantText(const VARIANT* v) {
  // A variant may merely refer to another one; follow the references until one holds a value of
  // its own.
  while (v && V_VT(v) == (VT_VARIANT | VT_BYREF))
    v = V_VARIANTREF(v);
  if (!v)
    return L"";
  if (V_VT(v) == VT_BSTR && V_BSTR(v))
    return V_BSTR(v);
  if (V_VT(v) == (VT_BSTR | VT_BYREF) && V_BSTRREF(v) && *V_BSTRREF(v))
    return *V_BSTRREF(v);
  return L"";
}

bool SetByRefBool(VARIANT* v, bool value) {
  if (!v || V_VT(v) != (VT_BOOL | VT_BYREF) || !V_BOOLREF(v))
    return false;
  *V_BOOLREF(v) = value ? VARIANT_TRUE : VARIANT_FALSE;
  return true;
}
