#pragma once

constexpr char kNoConnectionText[] =
    "No internet connection detected. Please connect and try again";

// True when there is an internet connection; otherwise the user is told so in an error box
// and it is false.
bool InternetConnectedOrTold(const char* text = kNoConnectionText);
