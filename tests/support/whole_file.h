// A file's whole text, also while the program under test holds it open for writing.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace whole_file {

// Empty when the file is missing or cannot be read: ask `Exists` where that matters.
inline std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string& path) {
  return std::ifstream(path, std::ios::binary).is_open();
}

}  // namespace whole_file
