# The paced silent ALSA device of the test sound setup (tools/alsa), a native plugin that
# native test programs and wine64 both load.
DEP_FLAVOURS="native"
DEP_INPUTS="tools/alsa/pcm_paced.c"

dep_build() {
  local dir="$PREFIX/lib/alsa-lib"
  mkdir -p "$dir"
  # PIC selects the plugin form of the ALSA symbol-version macros.
  $CC -shared -fPIC -DPIC -O2 -Wall -Wextra -o "$dir/libasound_module_pcm_quillora_paced.so" \
    "$ROOT/tools/alsa/pcm_paced.c" -lasound
}
