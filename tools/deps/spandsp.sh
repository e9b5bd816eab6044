# spandsp's packet-loss concealment only (plc_*), Windows only (Debian's libspandsp-dev
# natively). The rest of spandsp needs libtiff and is not used.
DEP_SOURCE=spandsp
DEP_FLAVOURS="win64 win32"

dep_build() {
  local src obj f
  src=$(src_of spandsp)
  obj="$WORK_DIR/spandsp"
  rm -rf "$obj"
  mkdir -p "$obj/gen"
  {
    for f in MATH_H SINF COSF TANF ASINF ACOSF ATANF ATAN2F CEILF FLOORF POWF EXPF LOGF LOG10F LRINT LRINTF; do
      echo "#define HAVE_$f 1"
    done
  } >"$obj/gen/config.h"
  # telephony.h takes any Windows build for a DLL (dllimport, __stdcall); this one is static.
  mkdir -p "$obj/gen/spandsp"
  cp "$src"/src/spandsp/{telephony,plc,fast_convert,saturated}.h "$obj/gen/spandsp/"
  sed -i 's/^#if defined(_M_IX86)  ||  defined(_M_X64)$/#if 0 \/* static library *\//' \
    "$obj/gen/spandsp/telephony.h"
  grep -q '^#if 0 /\* static library \*/' "$obj/gen/spandsp/telephony.h"
  # Built from a copy beside the patched headers: plc.c includes them by quotes.
  cp "$src"/src/{plc.c,floating_fudge.h} "$obj/gen/"
  compile_c "$obj" "$CFLAGS_BASE -DHAVE_CONFIG_H -I$obj/gen" "$obj/gen/plc.c"
  archive spandsp "$obj"
  install_headers spandsp "$obj"/gen/spandsp/{telephony,plc,fast_convert,saturated}.h
  # <spandsp.h> as far as this build goes; Debian's full one also pulls in libtiff.
  mkdir -p "$PREFIX/include"
  cat >"$PREFIX/include/spandsp.h" <<H
#if !defined(_SPANDSP_H_)
#define _SPANDSP_H_
#include <stdlib.h>
#include <inttypes.h>
#include <string.h>
#include <limits.h>
#include <math.h>
#include <spandsp/telephony.h>
#include <spandsp/plc.h>
#endif
H
}
