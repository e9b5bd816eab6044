// The engine's side of a driver record: text events are recorded, the filter word is the
// test's.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct AudioDriver;

namespace fake_engine {
extern std::vector<std::pair<int, std::string>> texts;  // (text type, message)
extern int filters;
// Gives the record these two before its initialize.
void attach(AudioDriver *d);
}  // namespace fake_engine
