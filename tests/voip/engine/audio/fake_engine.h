// Stand-ins for the two engine calls the sound-card driver makes.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace fake_engine {
extern std::vector<std::pair<int, std::string>> texts;  // (text type, message)
extern int filters;
}  // namespace fake_engine
