/*
 * Checks which device names SelectHandsetIfWanted writes to the Sound Mapper values, and when it
 * leaves them alone. Each test runs with a scratch key in place of HKEY_CURRENT_USER and with a
 * fake device list, so neither the user's settings nor the machine's hardware affect the result. A
 * case writes the flag and the old device names, makes the call and reads the values back. The
 * registry helpers address HKEY_CURRENT_USER directly, so the sandbox must be in place before the
 * first of them runs.
 */
#include "HandsetAudio.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

// A device's id is its index in the vector for its direction; tests fill the vectors directly.
class FakeWaveDevices : public WaveDeviceList {
public:
    std::vector<std::wstring> playback;
    std::vector<std::wstring> recording;

    UINT Count(WaveDirection direction) const override
    {
        return static_cast<UINT>(List(direction).size());
    }

    bool Name(WaveDirection direction, UINT id, wchar_t (&name)[kWaveNameLen]) const override
    {
        const auto& list = List(direction);
        if (id >= list.size())
            return false;
        // wcsncpy writes no terminator when the name fills the count, so the last place is set by
        // hand. A longer name is cut to kWaveNameLen - 1 characters.
        wcsncpy(name, list[id].c_str(), kWaveNameLen - 1);
        name[kWaveNameLen - 1] = L'\0';
        return true;
    }

private:
    const std::vector<std::wstring>& List(WaveDirection direction) const
    {
        return direction == WaveDirection::Playback ? playback : recording;
    }
};

const wchar_t kVolumeDetails[] = L"Software\\CorvaneApp\\VolumeDetails";
const wchar_t kSoundMapper[] = L"Software\\Microsoft\\Multimedia\\Sound Mapper";
const wchar_t kSandboxParent[] = L"Software\\QuilloraTests";
const wchar_t kOldPlayback[] = L"Speakers (built-in)";
const wchar_t kOldRecord[] = L"Microphone (built-in)";

// Runs each test against a private copy of the current user's hive, so that tests running
// beside ours in the same prefix neither see nor disturb these values.
class UserHiveSandbox {
public:
    UserHiveSandbox()
    {
        // The process id keeps test processes that run at the same time apart.
        m_name = std::wstring(kSandboxParent) + L"\\launcher-" + std::to_wstring(GetCurrentProcessId());
        // Clears what an earlier process with the same id may have left; with no such key it just
        // fails.
        RegDeleteTreeW(HKEY_CURRENT_USER, m_name.c_str());
        if (RegCreateKeyExW(HKEY_CURRENT_USER, m_name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &m_root, nullptr) != ERROR_SUCCESS)
            m_root = nullptr;
        // From here on HKEY_CURRENT_USER means m_root for this whole process. The key has to be
        // created first, while the path still leads to the real hive.
        if (m_root && RegOverridePredefKey(HKEY_CURRENT_USER, m_root) != ERROR_SUCCESS) {
            RegCloseKey(m_root);
            m_root = nullptr;
        }
    }

    ~UserHiveSandbox()
    {
        if (!m_root)
            return;
        // The override must go first: with it still in place, the deletion below would look for
        // m_name inside the sandbox itself.
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        RegCloseKey(m_root);
        RegDeleteTreeW(HKEY_CURRENT_USER, m_name.c_str());
        // Fails while another test process still has its hive there, which is fine.
        RegDeleteKeyW(HKEY_CURRENT_USER, kSandboxParent);
    }

    // False when either the key or the override failed. SetUp then stops the test before its body
    // can write to the user's real values.
    bool Ready() const { return m_root != nullptr; }

private:
    std::wstring m_name;
    HKEY m_root = nullptr;
};

// A failed ASSERT_EQ leaves only this helper, not the test that called it; the test goes on but is
// marked as failed.
void SetValue(const wchar_t* keyName, const wchar_t* valueName, DWORD type, const void* data, DWORD size)
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, keyName, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, valueName, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
}

void SetText(const wchar_t* keyName, const wchar_t* valueName, const wchar_t* text)
{
    // The size is in bytes and counts the terminator: L"0" is stored as 4 bytes.
    SetValue(keyName, valueName, REG_SZ, text, static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
}

// The text of a Sound Mapper value, or "<missing>".
std::wstring ReadSoundMapper(const wchar_t* valueName)
{
    wchar_t text[260] = {};
    // One character is held back, so the zeroed buffer stays terminated even if the stored text
    // has no terminator.
    DWORD size = sizeof text - sizeof(wchar_t);
    DWORD type = REG_NONE;
    // Any type is accepted, so a value written with the wrong type fails the check below instead
    // of passing for a missing one.
    if (RegGetValueW(HKEY_CURRENT_USER, kSoundMapper, valueName, RRF_RT_ANY, &type, text, &size) != ERROR_SUCCESS)
        return L"<missing>";
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    return text;
}

bool KeyExists(const wchar_t* keyName)
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyName, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// How the dialer's flag stands before the launcher looks at it.
enum class Flag { Zero, One, NoKey, NoValue, TextZero, TextEmpty, BinaryZero };

void WriteFlag(Flag flag)
{
    const DWORD zero = 0, one = 1;
    switch (flag) {
    case Flag::Zero: SetValue(kVolumeDetails, L"DEVICE_CHANGE", REG_DWORD, &zero, sizeof zero); break;
    case Flag::One: SetValue(kVolumeDetails, L"DEVICE_CHANGE", REG_DWORD, &one, sizeof one); break;
    case Flag::NoKey: break;
    // Creates the key without DEVICE_CHANGE, which tells a missing value from a missing key.
    case Flag::NoValue: SetText(kVolumeDetails, L"Other", L"0"); break;
    case Flag::TextZero: SetText(kVolumeDetails, L"DEVICE_CHANGE", L"0"); break;
    case Flag::TextEmpty: SetText(kVolumeDetails, L"DEVICE_CHANGE", L""); break;
    // The same four zero bytes as Flag::Zero; only the type differs.
    case Flag::BinaryZero: SetValue(kVolumeDetails, L"DEVICE_CHANGE", REG_BINARY, &zero, sizeof zero); break;
    }
}

class HandsetAudioTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_hive.Ready()) << "cannot give the test a private user hive";
    }

    // New for each test, since the framework builds a fresh fixture object every time.
    UserHiveSandbox m_hive;
    FakeWaveDevices m_devices;
};

// A want text equal to kOldPlayback or kOldRecord means that the value must stay untouched.
struct SelectionCase {
    const char* label;
    Flag flag;
    std::vector<std::wstring> playback;
    std::vector<std::wstring> recording;
    std::wstring wantPlayback;
    std::wstring wantRecord;
};

// HandsetAudioTest already derives from testing::Test, so only the parameter interface is added.
class HandsetSelectionTest : public HandsetAudioTest, public testing::WithParamInterface<SelectionCase> {};

TEST_P(HandsetSelectionTest, WritesFirstHandsetOfEachDirectionOnlyWhenAllowed)
{
    const SelectionCase& c = GetParam();
    WriteFlag(c.flag);
    // The old texts create the key and make an untouched value recognisable afterwards.
    SetText(kSoundMapper, L"Playback", kOldPlayback);
    SetText(kSoundMapper, L"Record", kOldRecord);
    m_devices.playback = c.playback;
    m_devices.recording = c.recording;

    SelectHandsetIfWanted(m_devices);

    EXPECT_EQ(ReadSoundMapper(L"Playback"), c.wantPlayback);
    EXPECT_EQ(ReadSoundMapper(L"Record"), c.wantRecord);
}

// The match sits at index 1, after a device that must be passed over. Used for both directions, it
// shows a write to either value when the flag should forbid it.
const std::vector<std::wstring> kHandsetBoth = {L"Speakers", L"USB Audio phone"};

// The cases expect a name to hold both "USB" and "phone" in exactly these letter cases, in either
// order: "USB Headphones" matches, "USB Audio In" does not. Each direction is decided on its own,
// and the first match in device order wins. Only a REG_DWORD of 0 allows writing.
INSTANTIATE_TEST_SUITE_P(
    Cases, HandsetSelectionTest,
    testing::Values(
        SelectionCase{"PlaybackOnly", Flag::Zero, {L"Speakers (Realtek)", L"USB Audio phone"},
                      {L"USB Audio In", L"Line In"}, L"USB Audio phone", kOldRecord},
        SelectionCase{"RecordingOnly", Flag::Zero, {L"Speakers"}, {L"Line In", L"USB phone mic"},
                      kOldPlayback, L"USB phone mic"},
        SelectionCase{"LowerDeviceNumberWins", Flag::Zero, {L"Speakers", L"USB phone 1", L"USB phone 2"},
                      {L"USB phone mic A", L"USB phone mic B"}, L"USB phone 1", L"USB phone mic A"},
        SelectionCase{"OtherLetterCasesDoNotMatch", Flag::Zero,
                      {L"usb phone", L"USB PHONE", L"Usb Phone", L"USB Phone"}, {L"usb Phone", L"USBphonE"},
                      kOldPlayback, kOldRecord},
        SelectionCase{"HeadphonesHoldPhone", Flag::Zero, {L"USB Headphones"}, {L"Headset phone (USB)"},
                      L"USB Headphones", L"Headset phone (USB)"},
        SelectionCase{"NoDevices", Flag::Zero, {}, {}, kOldPlayback, kOldRecord},
        SelectionCase{"FlagOne", Flag::One, kHandsetBoth, kHandsetBoth, kOldPlayback, kOldRecord},
        SelectionCase{"NoVolumeDetailsKey", Flag::NoKey, kHandsetBoth, kHandsetBoth, kOldPlayback, kOldRecord},
        SelectionCase{"NoFlagValue", Flag::NoValue, kHandsetBoth, kHandsetBoth, kOldPlayback, kOldRecord},
        SelectionCase{"FlagAsTextZero", Flag::TextZero, kHandsetBoth, kHandsetBoth, kOldPlayback, kOldRecord},
        SelectionCase{"FlagAsEmptyText", Flag::TextEmpty, kHandsetBoth, kHandsetBoth, kOldPlayback, kOldRecord},
        SelectionCase{"FlagAsBinaryZero", Flag::BinaryZero, kHandsetBoth, kHandsetBoth, kOldPlayback, kOldRecord}),
    [](const testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.label); });

TEST_F(HandsetAudioTest, MissingSoundMapperKeyIsNotCreated)
{
    WriteFlag(Flag::Zero);
    m_devices.playback = kHandsetBoth;
    m_devices.recording = kHandsetBoth;

    SelectHandsetIfWanted(m_devices);

    // The flag and the devices both allow a write here, so the missing key is all that stands in
    // its way.
    EXPECT_FALSE(KeyExists(kSoundMapper));
}

} // namespace
