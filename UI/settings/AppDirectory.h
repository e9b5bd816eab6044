#pragma once
#include <string>

// The running program's full path, read whole; false when it cannot be read, or cannot be
// written in the code page the dialer's file calls take: a cut or mangled path would name
// another folder, and with it another "Phone.ini".
bool ReadProgramPath(std::string& path);

// The running program's folder, without a trailing "\" (callers append "\file"); empty when
// the path cannot be read, which the dialer refuses to start with.
std::string GetAppDirectory();
