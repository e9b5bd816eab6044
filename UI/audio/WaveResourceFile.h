#pragma once
#include <windows.h>

// Writes the program's WAVE resource `id` to "<application data>\Corvane\<fileName>" (the
// folder made when missing) and gives the file's short path in shortPath (MAX_PATH
// characters). False, and nothing written, when the resource is missing or the file
// cannot be written.
bool ExtractWaveResource(const char* fileName, UINT id, char* shortPath);
