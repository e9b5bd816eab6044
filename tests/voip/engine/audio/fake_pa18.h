// A stand-in for PortAudio's classic calls: scripted devices, streams that open when their
// devices have the channels asked for, a call log, and callbacks the test runs by hand.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pa18.h"

namespace fake_pa {

struct Device {
  std::string name;
  int maxInputChannels;
  int maxOutputChannels;
};

struct Stream {
  int index;  // order of opening
  int inputDevice, inputChannels, outputDevice, outputChannels;
  double rate;
  unsigned long frames, buffers, flags;
  pa18::PortAudioCallback *callback;
  void *userData;
  bool started = false;
  bool closed = false;
};

struct State {
  pa18::PaError initResult = 0;
  std::vector<Device> devices;
  int defaultInput = 0;
  int defaultOutput = 0;
  bool duplexWorks = true;  // false: a stream with both directions does not open
  int passStarts = 0;       // so many of the next Pa_StartStream calls succeed, then
  int failStarts = 0;       // so many fail
  int calls = 0;            // every library call
  std::vector<std::unique_ptr<Stream>> streams;
  // "open <in channels> <out channels> ok|fail" ("-": direction absent), "start <stream>",
  // "stop <stream>", "abort <stream>", "close <stream>"; streams are numbered as opened.
  std::vector<std::string> log;
  int openAttempts = 0;
};

State &state();
// One device with stereo input and output, the default for both.
void reset();
// The streams open now.
std::vector<Stream *> open_streams();
// Runs a stream's callback once with buffers of the stream's shape.
void run(Stream *s, const short *input, short *output, unsigned long frames);

}  // namespace fake_pa
