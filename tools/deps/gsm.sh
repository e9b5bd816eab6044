# GSM 06.10 full-rate codec, Windows only (Debian's libgsm1-dev natively).
DEP_SOURCE=libgsm
DEP_FLAVOURS="win64 win32"

dep_build() {
  local src obj
  src=$(src_of libgsm)
  obj="$WORK_DIR/gsm"
  rm -rf "$obj"
  # The upstream Makefile's flags: arithmetic right shift, WAV49 framing available.
  compile_c "$obj" "$CFLAGS_BASE -DSASR -DWAV49 -DNeedFunctionPrototypes=1 -I$src/inc" \
    "$src"/src/{add,code,debug,decode,long_term,lpc,preprocess,rpe,gsm_destroy,gsm_decode}.c \
    "$src"/src/{gsm_encode,gsm_explode,gsm_implode,gsm_create,gsm_print,gsm_option,short_term,table}.c
  archive gsm "$obj"
  # Debian installs it both as <gsm.h> and <gsm/gsm.h>.
  install_headers . "$src/inc/gsm.h"
  install_headers gsm "$src/inc/gsm.h"
}
