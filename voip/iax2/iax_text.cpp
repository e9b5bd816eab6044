// Outside text made safe for a line of a log or trace.
#include "iax2.h"

// The escape of one byte into piece; its length.
static size_t EscapeByte(unsigned char c, char piece[4]) {
  static const char kHex[] = "0123456789ABCDEF";
  if (c == '\r' || c == '\n' || c == '\\') {
    piece[0] = '\\';
    piece[1] = c == '\r' ? 'r' : c == '\n' ? 'n' : '\\';
    return 2;
  }
  if (c < 0x20 || c == 0x7F) {
    piece[0] = '\\';
    piece[1] = 'x';
    piece[2] = kHex[c >> 4];
    piece[3] = kHex[c & 15];
    return 4;
  }
  piece[0] = (char)c;
  return 1;
}

size_t IaxEscapeText(char *out, size_t size, const char *text, size_t length) {
  size_t used = 0;  // the escaped length, whether or not it fits
  size_t kept = 0;  // what went into out
  for (size_t i = 0; i < length; i++) {
    char piece[4];
    size_t n = EscapeByte((unsigned char)text[i], piece);
    // An escape is kept whole or not at all, so a cut text never ends in half of one.
    if (used == kept && kept + n < size) {
      for (size_t k = 0; k < n; k++) out[kept + k] = piece[k];
      kept += n;
    }
    used += n;
  }
  if (size > 0) out[kept] = '\0';
  return used;
}
