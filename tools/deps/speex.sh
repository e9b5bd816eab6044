# Speex narrowband/wideband codec, floating point, Windows only (Debian's libspeex-dev natively).
DEP_SOURCE=speex
DEP_FLAVOURS="win64 win32"

dep_build() {
  local src obj ver
  src=$(src_of speex)
  obj="$WORK_DIR/speex"
  rm -rf "$obj"
  mkdir -p "$obj/gen/speex"
  ver() { sed -n "s/^SPEEX_$1_VERSION=//p" "$src/configure.ac"; }
  cat >"$obj/gen/config.h" <<CFG
#define FLOATING_POINT 1
#define VAR_ARRAYS 1
#define EXPORT
#define SPEEX_VERSION "$(ver MAJOR).$(ver MINOR).$(ver MICRO)"
#define SPEEX_MAJOR_VERSION $(ver MAJOR)
#define SPEEX_MINOR_VERSION $(ver MINOR)
#define SPEEX_MICRO_VERSION $(ver MICRO)
#define SPEEX_EXTRA_VERSION ""
CFG
  speex_config_types "$obj/gen/speex/speex_config_types.h"

  compile_c "$obj" "$CFLAGS_BASE -DHAVE_CONFIG_H -I$obj/gen -I$src/include" \
    "$src"/libspeex/{cb_search,exc_10_32_table,exc_8_128_table,filters,gain_table,hexc_table}.c \
    "$src"/libspeex/{high_lsp_tables,lsp,ltp,speex,stereo,vbr,vq,bits,exc_10_16_table}.c \
    "$src"/libspeex/{exc_20_32_table,exc_5_256_table,exc_5_64_table,gain_table_lbr}.c \
    "$src"/libspeex/{hexc_10_32_table,lpc,lsp_tables_nb,modes,modes_wb,nb_celp,quant_lsp}.c \
    "$src"/libspeex/{sb_celp,speex_callbacks,speex_header,window}.c
  archive speex "$obj"
  install_headers speex "$src"/include/speex/{speex,speex_bits,speex_callbacks,speex_header,speex_stereo,speex_types}.h \
    "$obj/gen/speex/speex_config_types.h"
}
