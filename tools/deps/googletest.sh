# GoogleTest and GoogleMock (gtest, gtest_main, gmock, gmock_main), static, Windows only:
# natively the tests use Debian's packages.
DEP_SOURCE=googletest
DEP_FLAVOURS="win64 win32"

dep_build() {
  local src build
  src=$(src_of googletest)
  build="$WORK_DIR/googletest"
  rm -rf "$build"
  # No pthreads: gtest then uses Win32 threads, as every test that includes its headers assumes.
  cmake -S "$src" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN_FILE" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DCMAKE_INSTALL_LIBDIR=lib \
    -DBUILD_SHARED_LIBS=OFF \
    -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON \
    -Dgtest_disable_pthreads=ON -Dgtest_force_shared_crt=OFF \
    >"$build.log" 2>&1 || { cat "$build.log" >&2; return 1; }
  cmake --build "$build" -j "$JOBS" >>"$build.log" 2>&1 || { tail -50 "$build.log" >&2; return 1; }
  cmake --install "$build" >>"$build.log" 2>&1 || { tail -50 "$build.log" >&2; return 1; }
  for l in gtest gtest_main gmock gmock_main; do
    [ -f "$PREFIX/lib/lib$l.a" ] || { echo "lib$l.a was not installed" >&2; return 1; }
  done
}
