# Shared by the dependency recipes; sourced, not run.
# The caller sets ROOT (repository), FLAVOUR (native|win64|win32) and JOBS.

DEPS_DIR="$ROOT/build/deps"
SRC_DIR="$DEPS_DIR/src"
PREFIX="$DEPS_DIR/$FLAVOUR"
WORK_DIR="$DEPS_DIR/work/$FLAVOUR"

case "$FLAVOUR" in
  win64) TRIPLE=x86_64-w64-mingw32 ;;
  win32) TRIPLE=i686-w64-mingw32 ;;
  native) TRIPLE= ;;
  *) echo "unknown flavour '$FLAVOUR'" >&2; exit 2 ;;
esac

if [ -n "$TRIPLE" ]; then
  CC=$TRIPLE-gcc-posix
  CXX=$TRIPLE-g++-posix
  AR=$TRIPLE-ar
  RANLIB=$TRIPLE-ranlib
  CFLAGS_BASE="-O2"
  TOOLCHAIN_FILE="$ROOT/cmake/toolchain-$FLAVOUR.cmake"
else
  CC=gcc
  CXX=g++
  AR=ar
  RANLIB=ranlib
  # PIC so the same archive links into every native flavour (gcc and clang, PIE or not).
  CFLAGS_BASE="-O2 -fPIC"
  TOOLCHAIN_FILE=
fi

log() { printf '[deps %s] %s\n' "$FLAVOUR" "$*"; }

# src_of <source package>: the unpacked tree made by tools/deps/fetch.
src_of() {
  local d="$SRC_DIR/$1"
  [ -f "$d/.unpacked" ] || { echo "source of $1 is missing: run tools/setup" >&2; exit 1; }
  printf '%s\n' "$d"
}

# compile_c <objdir> <cflags> <file>...: one object per source, JOBS at a time.
compile_c() {
  local objdir=$1 flags=$2
  shift 2
  mkdir -p "$objdir"
  printf '%s\n' "$@" | OBJDIR=$objdir FLAGS=$flags CCX=$CC \
    xargs -P "$JOBS" -I{} sh -ec 'f="{}"; o="$OBJDIR/$(basename "${f%.*}").o"; exec $CCX $FLAGS -c "$f" -o "$o"'
}

# archive <lib name> <objdir>: lib<name>.a in the prefix from every object in objdir.
archive() {
  local lib="$PREFIX/lib/lib$1.a"
  mkdir -p "$PREFIX/lib"
  rm -f "$lib"
  $AR rcs "$lib" "$2"/*.o
  $RANLIB "$lib"
}

# install_headers <dest subdir or .> <file>...
install_headers() {
  local dest="$PREFIX/include/$1"
  shift
  mkdir -p "$dest"
  install -m 644 "$@" "$dest/"
}

# speex_config_types <file>: the fixed-width types header that speex's configure would write.
speex_config_types() {
  local guard
  guard=$(basename "$1" .h | tr a-z A-Z)
  cat >"$1" <<H
#ifndef __${guard}_H__
#define __${guard}_H__
#include <stdint.h>
typedef int16_t spx_int16_t;
typedef uint16_t spx_uint16_t;
typedef int32_t spx_int32_t;
typedef uint32_t spx_uint32_t;
#endif
H
}
