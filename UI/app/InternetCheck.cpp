/*
 * Lets a passed connection check through silently; a failed one blocks the caller until the user
 * dismisses the box.
 */
#include "InternetCheck.h"

#include <windows.h>

#include "HttpTransport.h"

namespace {
constexpr char kCaption[] = "Error";
}  // namespace

bool InternetConnectedOrTold(const char* text) {
  if (IsInternetConnected())
    return true;
  MessageBoxA(nullptr, text, kCaption, MB_OK);
  return false;
}
