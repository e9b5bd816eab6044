/*
 * Serves a fake web-browser control through COM, so that a host's embedding and browser calls can
 * be observed without the real control. A registration object publishes a static class factory and
 * sets the log that the factory passes to a new fake, which keeps the pointer and writes what it
 * sees there. Activation runs through DoVerb, which asks the host's site for its window context
 * and creates a plain child window. A sink connected with Advise is held in the log, where
 * FireEvent finds it. The log must outlive the fakes, because their destructor writes to it too.
 */
#include "FakeBrowser.h"

#include <olectl.h>

namespace {

// Set for the lifetime of a registration; while it is null the factory refuses to create anything.
FakeBrowserLog* g_log = nullptr;

// Stubs one interface method: the parameters stay unnamed, and out parameters are left untouched,
// so a caller has to check the result before reading them.
#define FAKE_UNUSED(name, ...) \
  STDMETHODIMP name(__VA_ARGS__) override { return E_NOTIMPL; }

// One object answers for five interfaces, and a single AddRef, Release and QueryInterface
// overrides the copies inherited from all of them, so there is one reference count whichever
// pointer is used.
class FakeBrowser final : public IOleObject,
                          public IOleInPlaceObject,
                          public IWebBrowser2,
                          public IConnectionPointContainer,
                          public IConnectionPoint {
public:
  explicit FakeBrowser(FakeBrowserLog* log) : m_log(log) {
    // The cast has to match the one QueryInterface uses for IID_IUnknown: several bases carry
    // their own IUnknown, and comparing identities works only if the same one is chosen each time.
    m_log->self = static_cast<IOleObject*>(this);
  }
  // Runs when the last reference goes. The log's window and self pointers are cleared here so that
  // a test reading the log afterwards finds null and not a dead handle or object.
  ~FakeBrowser() {
    if (m_log->window)
      DestroyWindow(m_log->window);
    m_log->window = nullptr;
    m_log->destroyed = true;
    m_log->self = nullptr;
  }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    // IOleWindow is answered with its derived IOleInPlaceObject, and the older browser interfaces
    // and IDispatch with IWebBrowser2, since each is a base of the interface returned.
    // IConnectionPoint is not answered here; FindConnectionPoint hands it out.
    if (iid == IID_IUnknown || iid == IID_IOleObject)
      *out = static_cast<IOleObject*>(this);
    else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject)
      *out = static_cast<IOleInPlaceObject*>(this);
    else if (iid == IID_IDispatch || iid == IID_IWebBrowser || iid == IID_IWebBrowserApp ||
             iid == IID_IWebBrowser2)
      *out = static_cast<IWebBrowser2*>(this);
    else if (iid == IID_IConnectionPointContainer)
      *out = static_cast<IConnectionPointContainer*>(this);
    else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
  STDMETHODIMP_(ULONG) Release() override {
    // Kept in a local because m_refs no longer exists once the object has deleted itself.
    ULONG refs = --m_refs;
    if (refs == 0)
      delete this;
    return refs;
  }

  // IOleObject
  STDMETHODIMP SetClientSite(IOleClientSite* site) override {
    // The fake holds a counted reference to its site, so the old one is given up before the new
    // one is stored. A null site is how the host detaches, and that is what siteCleared records.
    if (m_site)
      m_site->Release();
    m_site = site;
    if (site)
      site->AddRef();
    else
      m_log->siteCleared = true;
    return S_OK;
  }
  STDMETHODIMP GetClientSite(IOleClientSite** site) override {
    *site = m_site;
    // The caller receives its own reference and must release it.
    if (m_site)
      m_site->AddRef();
    return S_OK;
  }
  // Plays the control's side of in-place activation with any verb: it gets the in-place site, asks
  // whether activation is allowed, announces it, then fetches the window context. The verb number
  // and parent are logged first, so they are recorded even when activation fails.
  STDMETHODIMP DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent,
                      LPCRECT rect) override {
    m_log->verb = verb;
    m_log->verbParent = parent;
    IOleInPlaceSite* inPlace = nullptr;
    if (!site || FAILED(site->QueryInterface(IID_IOleInPlaceSite,
                                             reinterpret_cast<void**>(&inPlace))))
      return E_NOINTERFACE;
    HRESULT hr = inPlace->CanInPlaceActivate();
    if (hr == S_OK)
      hr = inPlace->OnInPlaceActivate();
    // Both start as null so that the releases below are skipped if GetWindowContext was not
    // reached or supplied no interface.
    IOleInPlaceFrame* frame = nullptr;
    IOleInPlaceUIWindow* document = nullptr;
    RECT position, clip;
    OLEINPLACEFRAMEINFO info = {};
    // The structure's size must be filled in before the call, as the site may check it.
    info.cb = sizeof info;
    if (SUCCEEDED(hr))
      hr = inPlace->GetWindowContext(&frame, &document, &position, &clip, &info);
    if (SUCCEEDED(hr)) {
      m_log->frameWindow = info.hwndFrame;
      // The window takes the site's position rectangle, turned from edges into a size: left 10 and
      // right 310 give a width of 300. It becomes a child of the parent passed with the verb.
      m_log->window = CreateWindowExA(0, "STATIC", "fake browser", WS_CHILD | WS_VISIBLE,
                                      position.left, position.top, position.right - position.left,
                                      position.bottom - position.top, parent, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
      // The verb's own rectangle is logged when there is one, otherwise the site's; a later
      // SetObjectRects overwrites it.
      m_log->objectRect = rect ? *rect : position;
    }
    if (frame)
      frame->Release();
    if (document)
      document->Release();
    inPlace->Release();
    return hr;
  }
  STDMETHODIMP Close(DWORD) override {
    // Closing is just counted; the child window stays until the fake is destroyed.
    ++m_log->closes;
    return S_OK;
  }
  FAKE_UNUSED(SetHostNames, LPCOLESTR, LPCOLESTR)
  FAKE_UNUSED(SetMoniker, DWORD, IMoniker*)
  FAKE_UNUSED(GetMoniker, DWORD, DWORD, IMoniker**)
  FAKE_UNUSED(InitFromData, IDataObject*, BOOL, DWORD)
  FAKE_UNUSED(GetClipboardData, DWORD, IDataObject**)
  FAKE_UNUSED(EnumVerbs, IEnumOLEVERB**)
  FAKE_UNUSED(Update)
  FAKE_UNUSED(IsUpToDate)
  FAKE_UNUSED(GetUserClassID, CLSID*)
  FAKE_UNUSED(GetUserType, DWORD, LPOLESTR*)
  FAKE_UNUSED(SetExtent, DWORD, SIZEL*)
  FAKE_UNUSED(GetExtent, DWORD, SIZEL*)
  FAKE_UNUSED(Advise, IAdviseSink*, DWORD*)
  // IOleObject's and IConnectionPoint's: one signature, one body; only the second is used.
  STDMETHODIMP Unadvise(DWORD cookie) override {
    // Seven is the fixed cookie that Advise gives out. Any other value, or a second call after the
    // sink has gone, is refused and not counted.
    if (cookie != 7 || !m_log->sink)
      return CONNECT_E_NOCONNECTION;
    m_log->sink->Release();
    m_log->sink = nullptr;
    ++m_log->unadvised;
    return S_OK;
  }
  FAKE_UNUSED(EnumAdvise, IEnumSTATDATA**)
  FAKE_UNUSED(SetColorScheme, LOGPALETTE*)
  STDMETHODIMP GetMiscStatus(DWORD, DWORD* status) override {
    *status = OLEMISC_SETCLIENTSITEFIRST;
    return S_OK;
  }

  // IOleInPlaceObject
  STDMETHODIMP GetWindow(HWND* out) override {
    *out = m_log->window;
    return S_OK;
  }
  FAKE_UNUSED(ContextSensitiveHelp, BOOL)
  STDMETHODIMP InPlaceDeactivate() override { return S_OK; }
  FAKE_UNUSED(UIDeactivate)
  STDMETHODIMP SetObjectRects(LPCRECT position, LPCRECT) override {
    // Logged even before activation, when there is no window to move yet.
    m_log->objectRect = *position;
    if (m_log->window)
      MoveWindow(m_log->window, position->left, position->top, position->right - position->left,
                 position->bottom - position->top, TRUE);
    return S_OK;
  }
  FAKE_UNUSED(ReactivateAndUndo)

  // IWebBrowser2: what the view uses
  STDMETHODIMP Navigate(BSTR url, VARIANT* flags, VARIANT* target, VARIANT* post,
                        VARIANT* headers) override {
    // Arguments that are missing or of another type leave the record's defaults, so flags of -1
    // with type VT_EMPTY means that no flags were passed.
    FakeNavigation n;
    n.url = url ? url : L"";
    if (flags) {
      n.flagsType = V_VT(flags);
      if (V_VT(flags) == VT_I4)
        n.flags = V_I4(flags);
    }
    if (target && V_VT(target) == VT_BSTR)
      n.target = V_BSTR(target);
    if (headers && V_VT(headers) == VT_BSTR)
      n.headers = V_BSTR(headers);
    if (post) {
      n.postType = V_VT(post);
      // Only a byte array is copied. Its length comes from the array bound and not from a
      // terminator, so zero bytes are kept: "a=1" sent with its trailing zero is recorded as four
      // characters.
      if (V_VT(post) == (VT_ARRAY | VT_UI1)) {
        void* data = nullptr;
        SafeArrayAccessData(V_ARRAY(post), &data);
        n.post.assign(static_cast<char*>(data), V_ARRAY(post)->rgsabound[0].cElements);
        SafeArrayUnaccessData(V_ARRAY(post));
      }
    }
    m_log->navigations.push_back(n);
    return S_OK;
  }
  STDMETHODIMP Quit() override {
    ++m_log->quits;
    return S_OK;
  }
  FAKE_UNUSED(GetTypeInfoCount, UINT*)
  FAKE_UNUSED(GetTypeInfo, UINT, LCID, ITypeInfo**)
  FAKE_UNUSED(GetIDsOfNames, REFIID, LPOLESTR*, UINT, LCID, DISPID*)
  FAKE_UNUSED(Invoke, DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)
  FAKE_UNUSED(GoBack) FAKE_UNUSED(GoForward) FAKE_UNUSED(GoHome) FAKE_UNUSED(GoSearch)
  FAKE_UNUSED(Refresh) FAKE_UNUSED(Refresh2, VARIANT*) FAKE_UNUSED(Stop)
  FAKE_UNUSED(get_Application, IDispatch**) FAKE_UNUSED(get_Parent, IDispatch**)
  FAKE_UNUSED(get_Container, IDispatch**) FAKE_UNUSED(get_Document, IDispatch**)
  FAKE_UNUSED(get_TopLevelContainer, VARIANT_BOOL*) FAKE_UNUSED(get_Type, BSTR*)
  FAKE_UNUSED(get_Left, LONG*) FAKE_UNUSED(put_Left, LONG) FAKE_UNUSED(get_Top, LONG*)
  FAKE_UNUSED(put_Top, LONG) FAKE_UNUSED(get_Width, LONG*) FAKE_UNUSED(put_Width, LONG)
  FAKE_UNUSED(get_Height, LONG*) FAKE_UNUSED(put_Height, LONG)
  FAKE_UNUSED(get_LocationName, BSTR*)
  STDMETHODIMP get_LocationURL(BSTR* url) override {
    *url = SysAllocString(m_log->pages[static_cast<IOleObject*>(this)].c_str());
    // Looking up a fake without an entry in pages adds an empty one, so the caller gets an empty
    // string, which it must free.
    return S_OK;
  }
  FAKE_UNUSED(get_Busy, VARIANT_BOOL*) FAKE_UNUSED(ClientToWindow, int*, int*)
  FAKE_UNUSED(PutProperty, BSTR, VARIANT) FAKE_UNUSED(GetProperty, BSTR, VARIANT*)
  FAKE_UNUSED(get_Name, BSTR*) FAKE_UNUSED(get_HWND, SHANDLE_PTR*)
  FAKE_UNUSED(get_FullName, BSTR*) FAKE_UNUSED(get_Path, BSTR*)
  FAKE_UNUSED(get_Visible, VARIANT_BOOL*) FAKE_UNUSED(put_Visible, VARIANT_BOOL)
  FAKE_UNUSED(get_StatusBar, VARIANT_BOOL*) FAKE_UNUSED(put_StatusBar, VARIANT_BOOL)
  FAKE_UNUSED(get_StatusText, BSTR*) FAKE_UNUSED(put_StatusText, BSTR)
  FAKE_UNUSED(get_ToolBar, int*) FAKE_UNUSED(put_ToolBar, int)
  FAKE_UNUSED(get_MenuBar, VARIANT_BOOL*) FAKE_UNUSED(put_MenuBar, VARIANT_BOOL)
  FAKE_UNUSED(get_FullScreen, VARIANT_BOOL*) FAKE_UNUSED(put_FullScreen, VARIANT_BOOL)
  FAKE_UNUSED(Navigate2, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*)
  FAKE_UNUSED(QueryStatusWB, OLECMDID, OLECMDF*)
  FAKE_UNUSED(ExecWB, OLECMDID, OLECMDEXECOPT, VARIANT*, VARIANT*)
  FAKE_UNUSED(ShowBrowserBar, VARIANT*, VARIANT*, VARIANT*)
  FAKE_UNUSED(get_ReadyState, READYSTATE*)
  FAKE_UNUSED(get_Offline, VARIANT_BOOL*) FAKE_UNUSED(put_Offline, VARIANT_BOOL)
  FAKE_UNUSED(get_Silent, VARIANT_BOOL*) FAKE_UNUSED(put_Silent, VARIANT_BOOL)
  FAKE_UNUSED(get_RegisterAsBrowser, VARIANT_BOOL*) FAKE_UNUSED(put_RegisterAsBrowser, VARIANT_BOOL)
  FAKE_UNUSED(get_RegisterAsDropTarget, VARIANT_BOOL*)
  FAKE_UNUSED(put_RegisterAsDropTarget, VARIANT_BOOL)
  FAKE_UNUSED(get_TheaterMode, VARIANT_BOOL*) FAKE_UNUSED(put_TheaterMode, VARIANT_BOOL)
  FAKE_UNUSED(get_AddressBar, VARIANT_BOOL*) FAKE_UNUSED(put_AddressBar, VARIANT_BOOL)
  FAKE_UNUSED(get_Resizable, VARIANT_BOOL*) FAKE_UNUSED(put_Resizable, VARIANT_BOOL)

  // IConnectionPointContainer
  FAKE_UNUSED(EnumConnectionPoints, IEnumConnectionPoints**)
  STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
    *point = nullptr;
    // The browser's event interface is the single connection point on offer, and it is this same
    // object with one more reference.
    if (iid != DIID_DWebBrowserEvents2)
      return CONNECT_E_NOCONNECTION;
    *point = this;
    AddRef();
    return S_OK;
  }

  // IConnectionPoint
  FAKE_UNUSED(GetConnectionInterface, IID*)
  FAKE_UNUSED(GetConnectionPointContainer, IConnectionPointContainer**)
  STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override {
    // One sink at a time: a second is turned away until Unadvise has released the first.
    if (m_log->sink)
      return CONNECT_E_ADVISELIMIT;
    // The sink is stored as IDispatch because FireEvent calls Invoke on it. The query's reference
    // is the one that Unadvise releases.
    if (FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&m_log->sink))))
      return CONNECT_E_CANNOTCONNECT;
    ++m_log->advised;
    *cookie = 7;
    return S_OK;
  }
  FAKE_UNUSED(EnumConnections, IEnumConnections**)

private:
  // Starts at one for the creator, which CreateInstance gives back after its query.
  ULONG m_refs = 1;
  FakeBrowserLog* m_log;
  IOleClientSite* m_site = nullptr;
};

// A static object whose lifetime no reference controls, so AddRef and Release return constants and
// QueryInterface has nothing to count.
class Factory final : public IClassFactory {
public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    *out = nullptr;
    if (outer)
      return CLASS_E_NOAGGREGATION;
    if (!g_log)
      return E_UNEXPECTED;
    // The new fake has one reference, the query makes it two, and the release leaves one for the
    // caller. If the interface is refused, the count goes from one to zero and the fake is
    // deleted, which also sets destroyed in the log.
    FakeBrowser* fake = new FakeBrowser(g_log);
    HRESULT hr = fake->QueryInterface(iid, out);
    fake->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

Factory g_factory;

}  // namespace

FakeBrowserRegistration::FakeBrowserRegistration(FakeBrowserLog* log) {
  // The log is set before the class is published, so that a creation request finds it. COM must
  // already be initialised on this thread; a failed registration leaves the cookie at zero, which
  // Registered reports.
  g_log = log;
  if (FAILED(CoRegisterClassObject(CLSID_WebBrowser, &g_factory, CLSCTX_INPROC_SERVER,
                                   REGCLS_MULTIPLEUSE, &m_cookie)))
    m_cookie = 0;
}

FakeBrowserRegistration::~FakeBrowserRegistration() {
  // Revoked before the log is dropped, the reverse of the constructor's order. Fakes still alive
  // go on using their own pointer to the log.
  if (m_cookie)
    CoRevokeClassObject(m_cookie);
  g_log = nullptr;
}

bool FireEvent(FakeBrowserLog& log, DISPID id, std::vector<VARIANT> args) {
  if (!log.sink)
    return false;
  // DISPPARAMS takes arguments last first, so {a, b, c} is passed as c, b, a. The VARIANTs are
  // copied shallowly: the caller still owns their contents, and a handler writing through a
  // VT_BYREF argument reaches the caller's variable.
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPPARAMS params = {reversed.empty() ? nullptr : reversed.data(), nullptr,
                       static_cast<UINT>(reversed.size()), 0};
  // A failing Invoke also gives false, so the result alone does not tell it from a missing sink.
  return SUCCEEDED(log.sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                                    nullptr, nullptr, nullptr));
}
