# bcg729 (ITU-T G.729 Annex A), static, Windows only (Debian's libbcg729-dev natively).
# Its headers on Windows mean a DLL unless BCG729_STATIC is defined: cmake/Deps.cmake
# defines it for the users of dep::bcg729.
DEP_SOURCE=bcg729
DEP_FLAVOURS="win64 win32"

dep_build() {
  local src obj
  src=$(src_of bcg729)
  obj="$WORK_DIR/bcg729"
  rm -rf "$obj"
  compile_c "$obj" "$CFLAGS_BASE -DBCG729_STATIC -I$src/include -I$src/src" "$src"/src/*.c
  archive bcg729 "$obj"
  install_headers bcg729 "$src"/include/bcg729/{encoder,decoder}.h
}
