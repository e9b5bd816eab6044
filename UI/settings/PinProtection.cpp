/*
 * Wraps the Windows data protection calls for the PIN. Prompts are forbidden in both directions,
 * so a call that would need one fails instead. The PIN is sealed without its terminating zero,
 * which UnprotectPin puts back after checking the decrypted bytes.
 */
#include "PinProtection.h"

#include <windows.h>
#include <wincrypt.h>

#include <cstring>

bool ProtectPin(const char* pin, std::vector<unsigned char>& out) {
  out.clear();
  DATA_BLOB in{static_cast<DWORD>(std::strlen(pin)),
               reinterpret_cast<BYTE*>(const_cast<char*>(pin))};
  DATA_BLOB sealed{};
  if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                        &sealed))
    return false;
  // The call allocated this block itself; it is copied out and must be released with LocalFree.
  out.assign(sealed.pbData, sealed.pbData + sealed.cbData);
  LocalFree(sealed.pbData);
  return true;
}

bool UnprotectPin(const unsigned char* data, size_t size, char* out, size_t maxChars) {
  DATA_BLOB in{static_cast<DWORD>(size), const_cast<BYTE*>(data)};
  DATA_BLOB plain{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &plain))
    return false;
  // Checked before out is touched. A zero inside the bytes would silently shorten the PIN once it
  // is read as a C string.
  bool ok = plain.cbData <= maxChars && !std::memchr(plain.pbData, '\0', plain.cbData);
  if (ok) {
    std::memcpy(out, plain.pbData, plain.cbData);
    out[plain.cbData] = '\0';
  }
  // The decrypted copy is wiped before its memory is released, also when the PIN was refused.
  SecureZeroMemory(plain.pbData, plain.cbData);
  LocalFree(plain.pbData);
  return ok;
}
