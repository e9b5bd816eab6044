// Splitting of dial strings and server addresses into their fields.
#include <stdlib.h>

#include "iax_internal.h"

char *IaxNextField(char **cursor, char sep) {
  char *p = *cursor;
  if (!p) return nullptr;
  while (*p == sep) p++;
  if (!*p) {
    *cursor = p;
    return nullptr;
  }
  char *start = p;
  while (*p && *p != sep) p++;
  if (*p) *p++ = '\0';
  *cursor = p;
  return start;
}

int IaxSplitHostPort(char *text, const char **host) {
  char *cursor = text;
  *host = IaxNextField(&cursor, ':');
  const char *port = IaxNextField(&cursor, ':');
  if (!port) return IAX_DEFAULT_PORT;
  if (port[0] < '0' || port[0] > '9') return 0;
  long value = strtol(port, nullptr, 10);
  // A number no port can have must not wrap round into one.
  return value <= 65535 ? (int)value : 0;
}
