/*
 * Runs ApplyDeviceChoice once per case against Recorder, which logs each step instead of carrying
 * it out and can make one chosen write fail. Apply then compares the ordered log with the steps
 * the case lists. The expected return value comes from that same list, so a case states only its
 * input and its steps.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeviceChoice.h"

namespace {

// Records what applying a choice did, in order.
class Recorder : public DeviceChangeSteps {
public:
  bool WriteDefaultDevice(const char* value, const std::string& name) override {
    steps.push_back(std::string(value) + "=" + name);
    // The attempt is logged before its outcome is decided, so a refused write still shows in
    // steps. OutputUnwritable therefore expects "Playback=Spk" and nothing after it.
    return failing != value;
  }
  void TellRelaunch() override { steps.push_back("notice"); }
  void SetDeviceChangeFlag() override { steps.push_back("DEVICE_CHANGE=1"); }

  std::string failing;  // the value whose write fails
  std::vector<std::string> steps;
};

struct ApplyCase {
  const char* name;
  DeviceChoice choice;
  std::string failing;
  std::vector<std::string> steps;
};

class Apply : public testing::TestWithParam<ApplyCase> {};

TEST_P(Apply, WritesFirstAndReportsOnlyWhatWasWritten) {
  const ApplyCase& c = GetParam();
  Recorder recorder;
  recorder.failing = c.failing;
  const bool changed = ApplyDeviceChoice(c.choice, recorder);
  EXPECT_EQ(recorder.steps, c.steps);
  // The return value must be true exactly when the flag was the last step. InputUnwritable ends
  // with "Playback=Spk", so false is expected there. The empty check comes first because back() on
  // an empty vector is undefined.
  EXPECT_EQ(changed, !c.steps.empty() && c.steps.back() == "DEVICE_CHANGE=1");
}

INSTANTIATE_TEST_SUITE_P(
    Choices, Apply,
    testing::Values(
        ApplyCase{"Unchanged", {1, 2, 1, 2, "Mic", "Spk"}, "", {}},
        ApplyCase{"OutputOnly", {1, 2, 1, 0, "Mic", "Spk"}, "",
                  {"Playback=Spk", "notice", "DEVICE_CHANGE=1"}},
        ApplyCase{"InputOnly", {1, 2, 0, 2, "Mic", "Spk"}, "",
                  {"Record=Mic", "notice", "DEVICE_CHANGE=1"}},
        ApplyCase{"Both", {0, 0, 1, 1, "Mic", "Spk"}, "",
                  {"Record=Mic", "Playback=Spk", "notice", "DEVICE_CHANGE=1"}},
        // A default that cannot be written is no change to report.
        ApplyCase{"OutputUnwritable", {1, 2, 1, 0, "Mic", "Spk"}, "Playback", {"Playback=Spk"}},
        ApplyCase{"InputUnwritable", {0, 0, 1, 1, "Mic", "Spk"}, "Record",
                  {"Record=Mic", "Playback=Spk"}}),
    [](const testing::TestParamInfo<ApplyCase>& info) { return info.param.name; });

}  // namespace
