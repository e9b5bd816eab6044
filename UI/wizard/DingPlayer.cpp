/*
 * Plays a wave resource repeatedly on a worker thread and reports to a page window by sent
 * messages. StartDingPlayer duplicates the stop event and hands it over with the other arguments
 * in a heap record, which the thread frees. The caller gets the thread handle and has to close it.
 */
#include "DingPlayer.h"

#include <memory>

#include "AppMessages.h"
#include "AppModule.h"
#include "WaveChunks.h"
#include "WaveOutput.h"
#include "resource.h"

namespace {

constexpr int kPlays = 5;

struct DingPlayerArgs {
  HWND page;
  UINT device;
  HANDLE stop;  // the thread's own handle
};

// The resource's bytes stay mapped with the module: nothing to free.
bool LoadTestSound(const unsigned char*& bytes, WaveSound& sound) {
  HINSTANCE instance = g_AppModule.ResourceInstance();
  HRSRC info = FindResourceA(instance, MAKEINTRESOURCEA(IDR_WAVE_TEST_SOUND), "WAVE");
  HGLOBAL loaded = info ? LoadResource(instance, info) : nullptr;
  bytes = loaded ? static_cast<const unsigned char*>(LockResource(loaded)) : nullptr;
  // A non-null bytes implies a non-null info, so the size query is reached only for a resource
  // that was found.
  return bytes && ParseWaveFile(bytes, SizeofResource(instance, info), sound);
}

void PlayTestSound(const DingPlayerArgs& args) {
  const unsigned char* bytes = nullptr;
  WaveSound sound;
  if (!LoadTestSound(bytes, sound))
    return;
  WAVEFORMATEX format = {sound.formatTag,  sound.channels,      sound.samplesPerSec,
                         sound.avgBytesPerSec, sound.blockAlign, sound.bitsPerSample, 0};
  WaveOutput output;
  if (!output.Open(args.device, format))
    return;
  SendMessageA(args.page, WM_TEST_SOUND_STATE, 0, 0);
  // The event is polled with a zero timeout before each play, so setting it prevents the next play
  // but does not cut short the current one here.
  for (int i = 0; i < kPlays && WaitForSingleObject(args.stop, 0) == WAIT_TIMEOUT; ++i)
    output.PlayBlock(bytes + sound.dataOffset, static_cast<DWORD>(sound.dataLength));
}

DWORD WINAPI DingPlayerThread(void* param) {
  std::unique_ptr<DingPlayerArgs> args(static_cast<DingPlayerArgs*>(param));
  PlayTestSound(*args);
  // SendMessageA returns only once the page has handled it, so the page's thread must not block on
  // this thread without processing sent messages.
  SendMessageA(args->page, WM_TEST_SOUND_STATE, 1, 0);
  CloseHandle(args->stop);
  return 0;
}

}  // namespace

HANDLE StartDingPlayer(HWND page, UINT device, HANDLE stopEvent) {
  HANDLE stop = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), stopEvent, GetCurrentProcess(), &stop, SYNCHRONIZE,
                       FALSE, 0))
    return nullptr;
  auto* args = new DingPlayerArgs{page, device, stop};
  HANDLE thread = CreateThread(nullptr, 0, &DingPlayerThread, args, 0, nullptr);
  // With no thread to take ownership, the record and the duplicate are released here.
  if (!thread) {
    CloseHandle(stop);
    delete args;
  }
  return thread;
}
