#pragma once
#include <windows.h>

// The tuning wizard is due once when the key's string value "Run" reads exactly "0": it then
// becomes "1" and the answer is true. Anything else (no key, no value, another text or type)
// is false and writes nothing.
bool TakeFirstRun(HKEY root, const char* keyPath);
