#pragma once

#include <windows.h>

// Longest wave device name the system reports, terminator included (MAXPNAMELEN).
constexpr UINT kWaveNameLen = 32;

enum class WaveDirection { Playback, Recording };

// Where the device names come from: the system's wave devices, or a test's own list.
class WaveDeviceList {
public:
    virtual ~WaveDeviceList() = default;
    virtual UINT Count(WaveDirection direction) const = 0;
    // Fills `name` with device `id`'s name; false when the device cannot be asked.
    virtual bool Name(WaveDirection direction, UINT id, wchar_t (&name)[kWaveNameLen]) const = 0;
};

// The wave devices as waveOutGetDevCaps and waveInGetDevCaps report them.
const WaveDeviceList& SystemWaveDevices();

// A handset's name holds both "USB" and "phone", with exactly that case.
bool IsHandsetName(const wchar_t* name);

// Makes the first handset among the playback devices and the first among the recording
// devices the Windows defaults ("Playback" and "Record" under the Sound Mapper key).
void SelectHandsetAudio(const WaveDeviceList& devices);

// True only when the dialer's "DEVICE_CHANGE" is the 32-bit number 0.
bool HandsetSelectionWanted();

void SelectHandsetIfWanted(const WaveDeviceList& devices);
