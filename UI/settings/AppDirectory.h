#pragma once
#include <string>

// The running program's folder, without a trailing "\" (callers append "\file").
std::string GetAppDirectory();
