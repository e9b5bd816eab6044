/*
 * Derives names from a path by its last separator or dot, working on the text alone without
 * looking at the disk.
 */
#include "PathRules.h"

std::string DirectoryOfPath(const std::string& path) {
  size_t slash = path.rfind('\\');
  if (slash == std::string::npos)
    return std::string();
  return path.substr(0, slash);
}

// "D:\dialer.exe" gives "D:\dialer_log.txt".
std::string LogFileNameOf(const std::string& path) {
  size_t dot = path.rfind('.');
  return (dot == std::string::npos ? path : path.substr(0, dot)) + "_log.txt";
}
