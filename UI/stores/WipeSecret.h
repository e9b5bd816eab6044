#pragma once
#include <cstddef>
#include <string>

// Overwrites text that held a secret (a PIN, a dial string) so that no copy of it stays in
// memory; the compiler may not drop the writes as dead stores.
void WipeSecret(char* text, size_t size);
// The whole buffer, capacity included, then empty: a shorter text written over a longer one
// leaves the longer one's tail behind its end.
void WipeSecret(std::string& text);
