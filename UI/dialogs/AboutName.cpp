/*
 * Derives the program's display name from its path: "C:\Apps\RedMain.exe" gives "Red Dialer".
 */
#include "AboutName.h"

std::string AboutNameFromPath(const std::string& path) {
  size_t slash = path.rfind('\\');
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t main = file.find("Main.exe");
  return (main == std::string::npos ? std::string() : file.substr(0, main)) + " Dialer";
}
