/*
 * Sends one probe message to a host whose map interleaves three chained mix-ins with two entries
 * of its own, and checks which handlers ran, in what order, and whose answer came back. Handlers
 * log to a shared Trace, which also decides who claims, so one table of cases drives both the
 * created window and the modeless dialog. An unclaimed message passes to the next entry; the first
 * claim ends the walk and supplies the result.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TestDialogTemplate.h"
#include "WindowClasses.h"

namespace {
constexpr UINT kProbe = WM_APP + 1;

// What ran, in order, and which handlers claim.
struct Trace {
  std::vector<std::string> ran;
  std::set<std::string> claims;

  // Sets claimed either way on each call and returns the answer even when not claiming, so an
  // unclaimed answer that leaked through would show up as a wrong result.
  LRESULT Run(const char* name, LRESULT answer, WindowMessage& m) {
    ran.push_back(name);
    m.claimed = claims.count(name) > 0;
    return answer;
  }
};

// N makes each mix-in a distinct base type, so one host can inherit three of them, and picks its
// name and answer.
template <int N>
class RecordingMixin {
public:
  static constexpr const char* kNames[] = {"before", "between", "after"};
  static constexpr LRESULT kAnswers[] = {101, 103, 105};

  explicit RecordingMixin(Trace& trace) : m_trace(trace) {}
  bool ProcessWindowMessage(HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT& r) {
    using Map = MessageMap<RecordingMixin>;
    static const Map map = {Map::OnMessage(kProbe, &RecordingMixin::OnProbe)};
    return map.Process(*this, h, msg, w, l, r);
  }
  LRESULT OnProbe(WindowMessage& m) { return m_trace.Run(kNames[N], kAnswers[N], m); }

private:
  Trace& m_trace;
};

// The same map on a created window and on a modeless dialog: mix-ins before, between and
// after the host's own two entries.
template <class Base>
class OrderHost : public Base, public RecordingMixin<0>, public RecordingMixin<1>,
                  public RecordingMixin<2> {
public:
  template <class... Args>
  OrderHost(Trace& trace, Args... args)
      : Base(args...), RecordingMixin<0>(trace), RecordingMixin<1>(trace),
        RecordingMixin<2>(trace), m_trace(trace) {}

  bool ProcessWindowMessage(HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT& r) override {
    using Map = MessageMap<OrderHost>;
    // Entry order is what the table tests: the answers run 101 to 105 down this list. The range
    // entry spans the probe's neighbours too, so it matches kProbe from inside its bounds.
    static const Map map = {
        Map::template Chain<RecordingMixin<0>>(),
        Map::OnMessage(kProbe, &OrderHost::OnFirst),
        Map::template Chain<RecordingMixin<1>>(),
        Map::OnMessages(kProbe - 1, kProbe + 1, &OrderHost::OnSecond),
        Map::template Chain<RecordingMixin<2>>(),
    };
    return map.Process(*this, h, msg, w, l, r);
  }
  LRESULT OnFirst(WindowMessage& m) { return m_trace.Run("first", 102, m); }
  LRESULT OnSecond(WindowMessage& m) { return m_trace.Run("second", 104, m); }

private:
  Trace& m_trace;
};

struct ClaimCase {
  std::set<std::string> claims;
  std::vector<std::string> ran;
  LRESULT result;  // 0: nothing claimed, the default procedure answered
};

// With first, second and after claiming, before runs and passes, first claims with 102, and the
// later claimants never run.
const ClaimCase kClaimCases[] = {
    {{}, {"before", "first", "between", "second", "after"}, 0},
    {{"before"}, {"before"}, 101},
    {{"first"}, {"before", "first"}, 102},
    {{"between"}, {"before", "first", "between"}, 103},
    {{"second"}, {"before", "first", "between", "second"}, 104},
    {{"after"}, {"before", "first", "between", "second", "after"}, 105},
    {{"first", "second", "after"}, {"before", "first"}, 102},
    {{"between", "after"}, {"before", "first", "between"}, 103},
    {{"before", "first", "between", "second", "after"}, {"before"}, 101},
};

class ClaimOrder : public testing::TestWithParam<ClaimCase> {};

TEST_P(ClaimOrder, OnCreatedWindow) {
  Trace trace;
  OrderHost<MappedWindow> host(trace);
  ASSERT_TRUE(host.Create(nullptr, RECT{0, 0, 100, 100}, "order", WS_OVERLAPPEDWINDOW));
  trace.claims = GetParam().claims;
  EXPECT_EQ(SendMessageA(host.hwnd(), kProbe, 0, 0), GetParam().result);
  EXPECT_EQ(trace.ran, GetParam().ran);
  DestroyWindow(host.hwnd());
}

TEST_P(ClaimOrder, OnModelessDialog) {
  // Declared before the host, so the template outlives the dialog that was given its pointer.
  TestDialogTemplate tmpl(WS_POPUP | WS_CAPTION, 100, 60, "order");
  Trace trace;
  OrderHost<MappedDialog> host(trace, tmpl.Get());
  ASSERT_TRUE(host.Create(nullptr));
  trace.claims = GetParam().claims;
  // A claimed result reaches the sender through DWLP_MSGRESULT.
  EXPECT_EQ(SendMessageA(host.hwnd(), kProbe, 0, 0), GetParam().result);
  EXPECT_EQ(trace.ran, GetParam().ran);
  host.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(Table, ClaimOrder, testing::ValuesIn(kClaimCases));

TEST(MessageMap, MessageNoEntryNamesRunsNoHandler) {
  Trace trace;
  OrderHost<MappedWindow> host(trace);
  ASSERT_TRUE(host.Create(nullptr, RECT{0, 0, 100, 100}, "order", WS_OVERLAPPEDWINDOW));
  // kProbe + 5 lies past the range entry's upper bound of kProbe + 1.
  EXPECT_EQ(SendMessageA(host.hwnd(), kProbe + 5, 0, 0), 0);
  EXPECT_TRUE(trace.ran.empty());
  DestroyWindow(host.hwnd());
}
}  // namespace
