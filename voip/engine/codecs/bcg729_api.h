// bcg729's headers declare C functions without C linkage for C++.
#pragma once

extern "C" {
#include <bcg729/decoder.h>
#include <bcg729/encoder.h>
}
