/*
 * Makes a USB handset the default sound device by writing its name to the Sound Mapper key of the
 * current user. The dialer's flag is read first; only if it allows the change are the playback and
 * recording devices searched, each direction on its own. Device names come through the
 * WaveDeviceList interface, so the search does not depend on the system's own list. Failures are
 * not reported to the caller: the default concerned simply stays as it was.
 */
#include "HandsetAudio.h"

#include <mmsystem.h>

#include <cwchar>

namespace {

constexpr wchar_t kVolumeDetailsKey[] = L"Software\\CorvaneApp\\VolumeDetails";
constexpr wchar_t kDeviceChangeValue[] = L"DEVICE_CHANGE";
constexpr wchar_t kSoundMapperKey[] = L"Software\\Microsoft\\Multimedia\\Sound Mapper";
constexpr wchar_t kPlaybackValue[] = L"Playback";
constexpr wchar_t kRecordValue[] = L"Record";

class SystemWaveDeviceList : public WaveDeviceList {
public:
    UINT Count(WaveDirection direction) const override
    {
        return direction == WaveDirection::Playback ? waveOutGetNumDevs() : waveInGetNumDevs();
    }

    bool Name(WaveDirection direction, UINT id, wchar_t (&name)[kWaveNameLen]) const override
    {
        static_assert(kWaveNameLen == MAXPNAMELEN, "device names are MAXPNAMELEN long");
        if (direction == WaveDirection::Playback) {
            WAVEOUTCAPSW caps{};
            if (waveOutGetDevCapsW(id, &caps, sizeof caps) != MMSYSERR_NOERROR)
                return false;
            // At most 31 characters are copied, which leaves the last element for the terminator
            // set below.
            wcsncpy(name, caps.szPname, kWaveNameLen - 1);
        } else {
            WAVEINCAPSW caps{};
            if (waveInGetDevCapsW(id, &caps, sizeof caps) != MMSYSERR_NOERROR)
                return false;
            wcsncpy(name, caps.szPname, kWaveNameLen - 1);
        }
        name[kWaveNameLen - 1] = L'\0';
        return true;
    }
};

// Looks through one direction's devices in device-number order; the first handset wins.
bool FindHandset(const WaveDeviceList& devices, WaveDirection direction,
                 wchar_t (&name)[kWaveNameLen])
{
    const UINT count = devices.Count(direction);
    for (UINT id = 0; id < count; ++id) {
        name[0] = L'\0';
        // A device that cannot be asked, for instance one unplugged since the count was taken, is
        // skipped and the search goes on.
        if (!devices.Name(direction, id, name))
            continue;
        // The name may come from another implementation of the list, so it is terminated again
        // before it is searched as a string.
        name[kWaveNameLen - 1] = L'\0';
        if (IsHandsetName(name))
            return true;
    }
    // The buffer may still hold the name of a device that did not match, so callers use it only
    // after true.
    return false;
}

void SetDefaultDevice(const wchar_t* valueName, const wchar_t* deviceName)
{
    // Only an existing key is written: it belongs to the system, not to us.
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kSoundMapperKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    // The size of a REG_SZ value is in bytes and includes the terminator: "USB phone" has 9
    // characters, so (9 + 1) * 2 = 20 bytes.
    const DWORD bytes = static_cast<DWORD>((wcslen(deviceName) + 1) * sizeof(wchar_t));
    RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(deviceName), bytes);
    RegCloseKey(key);
}

} // namespace

const WaveDeviceList& SystemWaveDevices()
{
    static const SystemWaveDeviceList devices;
    return devices;
}

bool IsHandsetName(const wchar_t* name)
{
    // Order and position do not matter: "USB Microphone" matches, "USB Phone" does not.
    return wcsstr(name, L"USB") != nullptr && wcsstr(name, L"phone") != nullptr;
}

void SelectHandsetAudio(const WaveDeviceList& devices)
{
    wchar_t name[kWaveNameLen];
    if (FindHandset(devices, WaveDirection::Playback, name))
        SetDefaultDevice(kPlaybackValue, name);
    if (FindHandset(devices, WaveDirection::Recording, name))
        SetDefaultDevice(kRecordValue, name);
}

bool HandsetSelectionWanted()
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kVolumeDetailsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    // Starts as 1, so a value that was not read does not look like the 0 that permits the change.
    // A missing value or a stored 1 gives false.
    DWORD value = 1;
    DWORD type = REG_NONE;
    DWORD size = sizeof value;
    const LONG rc = RegQueryValueExW(key, kDeviceChangeValue, nullptr, &type,
                                     reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // A value of another type (an empty text reads as zero bytes) is not the dialer's flag.
    return rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value && value == 0;
}

void SelectHandsetIfWanted(const WaveDeviceList& devices)
{
    if (HandsetSelectionWanted())
        SelectHandsetAudio(devices);
}
