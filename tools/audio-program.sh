# Sourced by the audio measurements: sets `program` and `module` to the tesmoro-split
# and audio module named as the script's two arguments, or else to those of the ci
# preset, built first.
if [ $# -ge 2 ]; then
    program=$(realpath "$1")
    module=$(realpath "$2")
else
    cmake --preset ci >/dev/null
    cmake --build --preset ci --target tesmoro-split tesmoro_audio >/dev/null
    program=$(realpath build/ci/cli/tesmoro-split)
    # The ci preset installs under /usr/local, so its module is built in lib/tesmoro.
    module=$(realpath build/ci/lib/tesmoro/tesmoro-audio.so)
fi
