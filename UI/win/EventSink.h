#pragma once
#include <windows.h>
#include <ole2.h>
#include <ocidl.h>

// Receives the events of an outgoing dispatch interface, by DISPID.
class EventHandler {
public:
  virtual void OnEvent(DISPID id, DISPPARAMS& params) = 0;

protected:
  ~EventHandler() = default;
};

// An IDispatch that a control calls for the events of one outgoing interface, connected to
// the control's connection point and handing each call to a handler. Reference-counted: a
// control may keep it a moment after the handler has gone, so Disconnect forgets the handler.
class EventSink final : public IDispatch {
public:
  // Returns a sink with one reference, the caller's.
  static EventSink* New(REFIID events, EventHandler* handler);

  // Advises the source's connection point for the events; S_OK or the failure.
  HRESULT Connect(IUnknown* source);
  // Unadvises (when connected) and stops handing events on.
  void Disconnect();
  bool Connected() const { return m_point != nullptr; }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                      UINT*) override;

private:
  EventSink(REFIID events, EventHandler* handler) : m_events(events), m_handler(handler) {}
  ~EventSink() = default;

  LONG m_refs = 1;
  IID m_events;
  EventHandler* m_handler;
  IConnectionPoint* m_point = nullptr;
  DWORD m_cookie = 0;
};

// Argument `index` of an event in the event's own order (DISPPARAMS hold them last first),
// or null past the end.
VARIANT* EventArgument(DISPPARAMS& params, UINT index);
// The text of a string argument, also when passed by reference; empty otherwise.
const wchar_t* VariantText(const VARIANT* v);
// Sets a VARIANT_BOOL passed by reference (an event's Cancel); false when it is none.
bool SetByRefBool(VARIANT* v, bool value);
