/*
 * Checks which steps applying a sound device choice takes, and in what order. ApplyDeviceChoice
 * calls the Recorder, which adds a text for each step, and the test compares the whole list, so a
 * missing, extra or misplaced step fails.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeviceChoice.h"

namespace {

// Records what applying a choice did, in order.
class Recorder : public DeviceChangeSteps {
public:
  std::string ReadDefaultRecord() override {
    steps.push_back("read Record");
    // Differs from the "Mic" being chosen, so putting the old default back shows up as its own
    // step.
    return "OldMic";
  }
  bool WriteDefaultDevice(const char* value, const std::string& name) override {
    // Recorded before the result is known, so a failed write is listed too.
    steps.push_back(std::string(value) + "=" + name);
    return failing != value && failing != "both";
  }
  void TellRelaunch() override { steps.push_back("notice"); }
  void SetDeviceChangeFlag() override { steps.push_back("DEVICE_CHANGE=1"); }
  void TellNotChanged() override { steps.push_back("not changed"); }

  std::string failing;  // the value whose write fails, or "both"
  std::vector<std::string> steps;
};

struct ApplyCase {
  const char* name;
  // The first two numbers are the old input and output, the next two the new ones: {1, 2, 1, 0}
  // keeps input 1 and moves the output from 2 to 0, so only "Playback" is written.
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
  // The flag is the last step of a successful change, so the result must be true just then. The
  // empty check comes first because back() on an empty vector is undefined.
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
                  {"read Record", "Record=Mic", "Playback=Spk", "notice", "DEVICE_CHANGE=1"}},
        // A default that cannot be written is no change: the user hears so, and when it is
        // the second of two the first goes back to what it was.
        ApplyCase{"OutputUnwritable", {1, 2, 1, 0, "Mic", "Spk"}, "Playback",
                  {"Playback=Spk", "not changed"}},
        ApplyCase{"InputUnwritable", {1, 2, 0, 2, "Mic", "Spk"}, "Record",
                  {"Record=Mic", "not changed"}},
        ApplyCase{"BothFirstFails", {0, 0, 1, 1, "Mic", "Spk"}, "Record",
                  {"read Record", "Record=Mic", "not changed"}},
        ApplyCase{"BothSecondFails", {0, 0, 1, 1, "Mic", "Spk"}, "Playback",
                  {"read Record", "Record=Mic", "Playback=Spk", "Record=OldMic", "not changed"}},
        ApplyCase{"BothUnwritable", {0, 0, 1, 1, "Mic", "Spk"}, "both",
                  {"read Record", "Record=Mic", "not changed"}}),
    [](const testing::TestParamInfo<ApplyCase>& info) { return info.param.name; });

}  // namespace
