/*
 * Zeroes text in place; the string form first grows to its own capacity, which needs no
 * reallocation.
 */
#include "WipeSecret.h"

void WipeSecret(char* text, size_t size) {
  volatile char* p = text;
  for (size_t i = 0; i < size; ++i)
    p[i] = 0;
}

void WipeSecret(std::string& text) {
  text.resize(text.capacity());
  WipeSecret(&text[0], text.size());
  text.clear();
}
