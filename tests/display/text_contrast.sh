#!/usr/bin/env bash
# Shows both windows with a path typed in, takes a picture of each, and checks that
# every text reads at 4.5:1 against what is behind it (text_contrast.py measures).
# Runs on an X server of its own, large enough for both windows side by side at
# twice the scale, without a window manager.
#
# Usage: text_contrast.sh TESMORO_BINARY THEME SCALE [PICTURE_FOLDER]
#   THEME           light (Qt's own colours) or dark (GTK's Adwaita:dark through Qt's
#                   GTK platform theme)
#   PICTURE_FOLDER  where to keep the pictures, as main-THEME-SCALE.png and
#                   about-THEME-SCALE.png
set -euo pipefail

if [ $# -lt 3 ] || [ $# -gt 4 ]; then
    echo "usage: $0 TESMORO_BINARY THEME SCALE [PICTURE_FOLDER]" >&2
    exit 2
fi
if [ -z "${TESMORO_CONTRAST_SERVER:-}" ]; then
    export TESMORO_CONTRAST_SERVER=1
    exec xvfb-run -a -s '-screen 0 1920x1200x24 -nolisten tcp' bash "$0" "$@"
fi

binary=$1
theme=$2
scale=$3
pictures=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/display/waits.sh
source "$here/waits.sh"

export QT_QPA_PLATFORM=xcb
export LC_ALL=C.UTF-8
unset QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR QT_FONT_DPI
export QT_SCALE_FACTOR=$scale
case $theme in
    light) unset QT_QPA_PLATFORMTHEME GTK_THEME ;;
    dark)
        export QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark
        qt_plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || true)
        [ -e "$qt_plugins/platformthemes/libqgtk3.so" ] || {
            echo "FAIL: Qt's GTK platform theme is not installed (qt6-gtk-platformtheme)" >&2
            exit 1
        }
        ;;
    *)
        echo "unknown theme '$theme'" >&2
        exit 2
        ;;
esac

work=$(mktemp -d /tmp/tesmoro-contrast.XXXXXX)
export XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime"
mkdir "$XDG_CACHE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
pid=
cleanup() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL [$theme theme, scale $scale]: $*" >&2
    [ ! -s "$work/stderr" ] || cat "$work/stderr" >&2
    exit 1
}

find_window() {
    timeout "$limit" xdotool search --sync --all --onlyvisible --pid "$pid" --name "$1" \
        2>/dev/null | head -n 1 || true
}

# Device pixels of a length in twips, as the window rounds it.
device() {
    awk -v twips="$1" -v scale="$scale" \
        'BEGIN { printf "%d", int((2 * twips + 15) / 30) * scale + 0.5 }'
}

# A picture of window $1 in $work/$2.ppm, kept as PNG when asked.
picture() {
    import -window "$1" -depth 8 "ppm:$work/$2.ppm" || fail "cannot take a picture of the $2 window"
    if [ -n "$pictures" ]; then
        mkdir -p "$pictures"
        convert "$work/$2.ppm" "$pictures/$2-$theme-$scale.png"
    fi
}

"$binary" 2>"$work/stderr" &
pid=$!
main=$(find_window '^Tesmoro 0\.1$')
[ -n "$main" ] || fail "the main window did not appear"
xdotool windowmove --sync "$main" 0 0
timeout "$limit" xdotool windowfocus --sync "$main" || fail "cannot focus the main window"
# The path fills the input, the output folder and the prefix: every box shows text.
xdotool type --delay 10 /music/lessons/song.lrc
# The About button, at the centre of its place.
timeout "$limit" xdotool mousemove --window "$main" --sync \
    "$(device $((2400 + 1215 / 2)))" "$(device $((4350 + 495 / 2)))" click 1 ||
    fail "cannot press the About button"
about=$(find_window '^关于 Tesmoro$')
[ -n "$about" ] || fail "the About window did not appear"
xdotool windowmove --sync "$about" "$(device 6100)" 0
# The windows repaint after the typing and the move, as soon as the program gets to
# it: the pictures are taken again until two of each in a row are alike and every
# text reads, or the deadline passes, when the last measures count.
check_main() {
    /usr/bin/python3 "$here/text_contrast.py" "$work/main.ppm" "$scale" 4.5 \
        LblTitle:240,315,5415,375 Label1:240,840,1695,255 Text1:480,1200,4215,375:3 \
        CmdFile1:4800,1200,975,375:4 Label2:240,1800,1575,255 TxtSavePath:480,2160,4215,375:3 \
        CmdSavePath:4800,2160,975,375:4 Label3:240,2830,1575,255 \
        TxtNamePrefix:1440,2740,4335,375:3 LblOpt:240,3360,3975,255 TxtHour:840,3780,735,375:3 \
        LblHour:1800,3840,615,255 TxtMin:2520,3780,735,375:3 Label4:3480,3840,495,255 \
        TxtSec:3960,3780,735,375:3 Label5:4920,3840,495,255 CmdStart:840,4350,1215,495:4 \
        Command1:2400,4350,1215,495:4 CmdExit:3960,4350,1215,495:4 \
        LblEmail:2280,5040,3495,255 LblCopyright:2280,5400,3495,255 LblAD:2040,5760,3735,255
}
check_about() {
    /usr/bin/python3 "$here/text_contrast.py" "$work/about.ppm" "$scale" 4.5 \
        "$theme:240,960,540,1000" LblTitle:1049,240,3885,240 LblAuthor:1049,600,3885,225 \
        LblThanks:1049,960,3885,1170 CmdReg:2982,2463,900,345:4 CmdOK:3993,2463,900,345:4
}
settled_and_read() {
    local steady=1
    for window in main about; do
        [ ! -f "$work/$window.ppm" ] || mv "$work/$window.ppm" "$work/$window-before.ppm"
    done
    picture "$main" main
    picture "$about" about
    for window in main about; do
        cmp -s "$work/$window.ppm" "$work/$window-before.ppm" 2>/dev/null || steady=0
    done
    [ "$steady" -eq 1 ] || return 1
    check_main >"$work/main.txt" 2>&1 && main_reads=1 || main_reads=0
    check_about >"$work/about.txt" 2>&1 && about_reads=1 || about_reads=0
    [ "$main_reads" -eq 1 ] && [ "$about_reads" -eq 1 ]
}
main_reads=0
about_reads=0
wait_until settled_and_read || true

echo "   main window, $theme theme, scale $scale:"
[ -f "$work/main.txt" ] || fail "the windows never stood still for two pictures"
cat "$work/main.txt"
[ "$main_reads" -eq 1 ] || fail "a text of the main window does not read"
echo "   About window, $theme theme, scale $scale:"
cat "$work/about.txt"
[ "$about_reads" -eq 1 ] || fail "a text of the About window does not read"
