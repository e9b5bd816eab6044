/*
 * Reads the running program's path as wide text, converts it to the system's ANSI code page only
 * if no character is lost, and cuts the folder from it. A failure at any step gives false or an
 * empty string, not a partial path.
 */
#include "AppDirectory.h"

#include <windows.h>

#include <vector>

#include "PathRules.h"

namespace {
constexpr DWORD kLongestPath = 32768;  // the longest path Windows has

bool ToCodePage(const wchar_t* text, int length, std::string& out) {
  UINT codePage = GetACP();
  bool utf8 = codePage == CP_UTF8;  // holds every character; takes no default character
  BOOL lossy = FALSE;
  // Without best-fit matching, a character the code page lacks sets lossy instead of turning into
  // a look-alike. For UTF-8 both this flag and the lossy pointer would make the call fail.
  DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  int size = WideCharToMultiByte(codePage, flags, text, length, nullptr, 0, nullptr,
                                 utf8 ? nullptr : &lossy);
  if (size <= 0 || lossy)
    return false;
  std::string converted(static_cast<size_t>(size), '\0');
  if (WideCharToMultiByte(codePage, flags, text, length, &converted[0], size, nullptr,
                          utf8 ? nullptr : &lossy) != size ||
      lossy)
    return false;
  out = std::move(converted);
  return true;
}
}  // namespace

bool ReadProgramPath(std::string& path) {
  // GetModuleFileName cuts a path that does not fit: grow until it fits.
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0)
      return false;
    // A path that was cut returns the full buffer size, so only a smaller length proves that it
    // fitted: 260 characters of buffer hold a path of up to 259.
    if (length < buffer.size())
      return ToCodePage(buffer.data(), static_cast<int>(length), path);
    // Doubling from 260 reaches 33280, the first size past the limit; a path still cut there is
    // given up.
    if (buffer.size() >= kLongestPath)
      return false;
    buffer.resize(buffer.size() * 2);
  }
}

std::string GetAppDirectory() {
  std::string path;
  if (!ReadProgramPath(path))
    return std::string();
  return DirectoryOfPath(path);
}
