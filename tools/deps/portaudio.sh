# PortAudio with only the WinMM (MME) host API for Windows, and its lock-free ring buffer
# (libpa_ringbuffer.a) for every flavour: Debian's native libportaudio does not export it.
DEP_SOURCE=portaudio19

dep_build() {
  local src obj
  src=$(src_of portaudio19)
  obj="$WORK_DIR/portaudio"
  rm -rf "$obj" "$obj-rb"

  compile_c "$obj-rb" "$CFLAGS_BASE -I$src/include -I$src/src/common" \
    "$src/src/common/pa_ringbuffer.c"
  archive pa_ringbuffer "$obj-rb"
  install_headers . "$src/src/common/pa_ringbuffer.h"

  [ "$FLAVOUR" = native ] && return 0

  compile_c "$obj" "$CFLAGS_BASE -I$src/include -I$src/src/common -I$src/src/os/win
      -DPA_USE_WMME=1 -DPA_USE_DS=0 -DPA_USE_ASIO=0 -DPA_USE_WASAPI=0 -DPA_USE_WDMKS=0
      -DPA_USE_SKELETON=0" \
    "$src"/src/common/pa_{allocation,converters,cpuload,debugprint,dither,front,process,stream,trace,ringbuffer}.c \
    "$src"/src/os/win/pa_win_{hostapis,util,waveformat,coinitialize}.c \
    "$src/src/hostapi/wmme/pa_win_wmme.c"
  archive portaudio "$obj"
  install_headers . "$src"/include/{portaudio.h,pa_win_wmme.h,pa_win_waveformat.h}
}
