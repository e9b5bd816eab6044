# SpeexDSP (preprocessor, echo canceller, jitter buffer, resampler), floating point with the
# Vorbis FFT, Windows only (Debian's libspeexdsp-dev natively).
DEP_SOURCE=speexdsp
DEP_FLAVOURS="win64 win32"

dep_build() {
  local src obj
  src=$(src_of speexdsp)
  obj="$WORK_DIR/speexdsp"
  rm -rf "$obj"
  mkdir -p "$obj/gen/speex"
  cat >"$obj/gen/config.h" <<CFG
#define FLOATING_POINT 1
#define VAR_ARRAYS 1
#define USE_SMALLFT 1
#define EXPORT
CFG
  speex_config_types "$obj/gen/speex/speexdsp_config_types.h"

  compile_c "$obj" "$CFLAGS_BASE -DHAVE_CONFIG_H -I$obj/gen -I$src/include -I$src/include/speex" \
    "$src"/libspeexdsp/{preprocess,jitter,mdf,fftwrap,filterbank,resample,buffer,scal,smallft}.c
  archive speexdsp "$obj"
  install_headers speex "$src"/include/speex/{speex_preprocess,speex_echo,speex_jitter,speex_resampler,speex_buffer,speexdsp_types}.h \
    "$obj/gen/speex/speexdsp_config_types.h"
}
