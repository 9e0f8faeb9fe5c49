#!/usr/bin/env bash
# Drives the built window program on an X server of its own (Xvfb) with xdotool's
# keyboard and mouse, as a person would: a completed split, a start refused for an
# empty prefix, the three link labels and Esc in the About window with a recording
# stand-in for xdg-open, a path typed into the open dialog, what a screen reader hears
# of both windows and of a failure's message (read back through AT-SPI), audio pieces
# and a recording dragged in from a GTK drag source, a recording's cut followed and
# stopped in its progress dialog, where both windows land under a window manager, and
# how every text reads against what is behind it in a light and a dark theme at
# scales 1 and 2 (text_contrast.sh). Every step polls for its window, process, file or
# accessible state with a deadline (waits.sh: 60 s, more with
# TESMORO_DISPLAY_WAIT_SCALE), and input that a busy machine may lose is given again
# until its effect shows.
#
# Usage: window_display_test.sh TESMORO_BINARY HOME_PAGE_URL SUPPORT_MAIL [audio]
# With "audio", the build has its audio module, which the program as built must find
# by itself; without it, or without ffmpeg to make recordings, the audio steps are left
# out.
# With TESMORO_DISPLAY_PICTURES set to a folder, the pictures taken for the contrast
# check are kept there.
set -euo pipefail

if [ $# -lt 3 ] || [ $# -gt 4 ]; then
    echo "usage: $0 TESMORO_BINARY HOME_PAGE_URL SUPPORT_MAIL [audio]" >&2
    exit 2
fi

# Never the desktop the test was started from: the script runs itself again under
# xvfb-run, which picks a free display number.
if [ -z "${TESMORO_DISPLAY_TEST_SERVER:-}" ]; then
    export TESMORO_DISPLAY_TEST_SERVER=1
    exec xvfb-run -a -s '-screen 0 1024x768x24 -nolisten tcp' bash "$0" "$@"
fi

binary=$1
home_url=$2
support_mail=$3
with_audio=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/display/waits.sh
source "$here/waits.sh"

export QT_QPA_PLATFORM=xcb
export LC_ALL=C.UTF-8
# Nothing from the desktop the test was started in may bend the window.
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR QT_FONT_DPI

work=$(mktemp -d /tmp/tesmoro-display.XXXXXX)
export XDG_CACHE_HOME="$work/cache"
# The options kept between starts: none of the user's, so the window starts as designed.
export XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir "$XDG_CACHE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
pid=
scenario=
bus_pid=
wm_pid=
cleanup() {
    if [ -n "$wm_pid" ]; then
        kill "$wm_pid" 2>/dev/null || true
    fi
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
    fi
    if [ -n "$bus_pid" ]; then
        kill "$bus_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# On failure: what the X server holds, what the program said, and a picture of the
# screen when ImageMagick is at hand.
fail() {
    echo "FAIL [$scenario]: $*" >&2
    echo "--- windows on $DISPLAY" >&2
    xwininfo -root -tree >&2 2>&1 || true
    if [ -n "$scenario" ] && [ -s "$work/$scenario/stderr" ]; then
        echo "--- the program's stderr" >&2
        cat "$work/$scenario/stderr" >&2
    fi
    if [ -n "$scenario" ] && [ -e "$work/$scenario/links" ]; then
        echo "--- addresses handed to xdg-open" >&2
        cat "$work/$scenario/links" >&2
    fi
    if command -v import >/dev/null 2>&1; then
        local picture
        picture="$PWD/display-failure-$scenario.png"
        if import -window root "$picture" 2>/dev/null; then
            echo "--- screen saved as $picture" >&2
        fi
    fi
    exit 1
}

# A copy of the program in a folder of its own, so that its scratch files land there.
program_folder=
start_program() {
    scenario=$1
    mkdir -p "$work/$scenario/bin" "$work/$scenario/data"
    cp "$binary" "$work/$scenario/bin/tesmoro"
    program_folder=$work/$scenario/bin
    "$program_folder/tesmoro" 2>"$work/$scenario/stderr" &
    pid=$!
}

# The program where it was built, as tools/run.sh starts it: it finds its audio module
# there by itself. Its scratch files land in its build folder.
start_program_as_built() {
    scenario=$1
    mkdir -p "$work/$scenario/data"
    program_folder=$(dirname "$binary")
    "$binary" 2>"$work/$scenario/stderr" &
    pid=$!
}

# Prints the id of the program's visible window whose title matches the pattern.
find_window() {
    timeout "$limit" xdotool search --sync --all --onlyvisible --pid "$pid" --name "$1" \
        2>/dev/null | head -n 1 || true
}

wait_window_gone() {
    local deadline=$((SECONDS + limit))
    while xdotool search --all --onlyvisible --pid "$pid" --name "$1" >/dev/null 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the window titled '$1' is still there"
        sleep 0.1
    done
}

# Gives the window the keyboard; with no window manager nobody else does.
focus_window() {
    timeout "$limit" xdotool windowfocus --sync "$1" || fail "cannot focus window $1"
}

# Answers the message box titled "Tesmoro" with Return.
close_message_box() {
    local box
    box=$(find_window '^Tesmoro$')
    [ -n "$box" ] || fail "no message box to answer"
    focus_window "$box"
    xdotool key Return
}

# Waits for the program to end and checks it ended with status 0.
wait_exit() {
    local deadline=$((SECONDS + limit)) status=0
    while kill -0 "$pid" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the program is still running"
        sleep 0.1
    done
    wait "$pid" || status=$?
    pid=
    [ "$status" -eq 0 ] || fail "the program ended with status $status"
}

# The window's size in device pixels against its 399 logical pixels of width tells
# how Qt scales on this screen; clicks go where the control really is.
window_width=399
measure_window() {
    local width
    width=$(xdotool getwindowgeometry --shell "$1" | sed -n 's/^WIDTH=//p')
    if ! [ "$width" -gt 0 ] 2>/dev/null; then
        fail "cannot measure window $1"
    fi
    window_width=$width
}

# Logical pixels of a twips value, rounded as the window rounds them.
pixels() {
    echo $(((2 * $1 + 15) / 30))
}

# Clicks the control whose place in twips is LEFT TOP WIDTH HEIGHT: at its centre, or
# four pixels inside its left or right edge.
click_control() {
    local window=$1 left top width height where=${6:-centre} x y
    left=$(pixels "$2")
    top=$(pixels "$3")
    width=$(pixels "$4")
    height=$(pixels "$5")
    case $where in
        left) x=$((left + 4)) ;;
        right) x=$((left + width - 5)) ;;
        *) x=$((left + width / 2)) ;;
    esac
    y=$((top + height / 2))
    x=$(((x * window_width + 399 / 2) / 399))
    y=$(((y * window_width + 399 / 2) / 399))
    timeout "$limit" xdotool mousemove --window "$window" --sync "$x" "$y" click 1 ||
        fail "cannot click at $x,$y in window $window"
}

# Places of the controls the test touches, in twips (left, top, width, height).
place_Text1=(480 1200 4215 375)
place_TxtNamePrefix=(1440 2740 4335 375)
place_TxtMin=(2520 3780 735 375)
place_CmdStart=(840 4350 1215 495)
place_CmdExit=(3960 4350 1215 495)
place_Command1=(2400 4350 1215 495)
place_CmdFile1=(4800 1200 975 375)
place_LblEmail=(2280 5040 3495 255)
place_LblCopyright=(2280 5400 3495 255)
place_LblAD=(2040 5760 3735 255)

expect_file() {
    printf '%b' "$2" >"$work/expected"
    [ -f "$1" ] || fail "$1 was not written"
    cmp "$1" "$work/expected" >&2 || fail "$1 differs from what was expected"
}

no_scratch_files() {
    local left
    left=$(find "$program_folder" "$XDG_CACHE_HOME" -maxdepth 2 -name 'lrccon*.tmp' 2>/dev/null)
    [ -z "$left" ] || fail "scratch files left: $left"
}

# Interval 2 minutes: 2:00.50 is at the first limit's minute and second and stays in
# file 1; 7:30 lies beyond the third limit, so file 3 is empty. The window's default
# of 30 minutes would put every line in one file.
song='[ti:check]\r\n[00:10.00]a\r\n[01:59.40]b\r\n[02:00.50]c\r\n[02:01.00]d\r\n[07:30.00]e\r\n'

echo "-- a completed split, by keyboard"
start_program split
data="$work/split/data"
printf '%b' "$song" >"$data/song.lrc"
cp "$data/song.lrc" "$work/song.lrc.orig"
main=$(find_window '^Tesmoro 0\.1$')
[ -n "$main" ] || fail "the main window did not appear"
# The window icon comes in every size task bars and window switchers ask for.
icons=$(xprop -len 4000000 -id "$main" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' |
    sed 's/Icon (\([0-9]*\) x .*/\1/' | tr '\n' ' ')
[ "$icons" = "16 24 32 48 64 128 256 " ] || fail "the window icon comes in the sizes $icons"
focus_window "$main"
# Text1 has the focus at start; typing the path fills in the folder and the prefix.
xdotool type --delay 20 "$data/song.lrc"
# Tab order: Text1, CmdFile1, TxtSavePath, CmdStart, CmdExit, TxtHour, TxtMin. The
# minutes box selects its text when tabbed into; Ctrl+A makes sure of it.
xdotool key --delay 30 Tab Tab Tab Tab Tab Tab ctrl+a
xdotool type --delay 20 2
# Back to CmdStart; Enter presses the focused button.
xdotool key --delay 30 shift+Tab shift+Tab shift+Tab Return
close_message_box
wait_exit
cmp "$data/song.lrc" "$work/song.lrc.orig" >&2 || fail "the input changed"
expect_file "$data/song1.lrc" '[00:10.00]a\r\n[01:59.40]b\r\n[02:00.50]c\r\n'
expect_file "$data/song2.lrc" '[00:01.00]d\r\n'
expect_file "$data/song3.lrc" ''
expect_file "$data/song4.lrc" '[01:30.00]e\r\n'
[ ! -e "$data/song5.lrc" ] || fail "a file after the last entry's"
no_scratch_files

echo "-- a start refused for an empty prefix, by mouse"
start_program refused
data="$work/refused/data"
printf '%b' "$song" >"$data/keep.lrc"
cp "$data/keep.lrc" "$work/keep.lrc.orig"
main=$(find_window '^Tesmoro 0\.1$')
[ -n "$main" ] || fail "the main window did not appear"
measure_window "$main"
focus_window "$main"
# A real input and folder, so that only the missing prefix can stop the split.
xdotool type --delay 20 "$data/keep.lrc"
click_control "$main" "${place_TxtNamePrefix[@]}"
xdotool key --delay 30 ctrl+a BackSpace
click_control "$main" "${place_CmdStart[@]}"
close_message_box
wait_window_gone '^Tesmoro$'
kill -0 "$pid" 2>/dev/null || fail "the program ended after a refused start"
[ -n "$(find_window '^Tesmoro 0\.1$')" ] || fail "the main window closed after a refused start"
cmp "$data/keep.lrc" "$work/keep.lrc.orig" >&2 || fail "the input changed"
[ "$(ls -A "$data")" = keep.lrc ] || fail "a refused start wrote files: $(ls -A "$data")"
no_scratch_files
click_control "$main" "${place_CmdExit[@]}"
wait_exit

echo "-- link labels"
# A stand-in for xdg-open, first on PATH, that records each address it is given.
links="$work/links/links"
mkdir -p "$work/links/path"
cat >"$work/links/path/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$*" >>'$links'
EOF
chmod +x "$work/links/path/xdg-open"
: >"$links"
PATH="$work/links/path:$PATH" start_program links
main=$(find_window '^Tesmoro 0\.1$')
[ -n "$main" ] || fail "the main window did not appear"
measure_window "$main"

# The download page is download.htm at the root of the home page's site.
site_root=$(sed -E 's#^([A-Za-z][A-Za-z0-9+.-]*://[^/]*).*#\1#' <<<"$home_url")
wait_link() {
    local deadline=$((SECONDS + limit))
    until grep -qxF "$1" "$links"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "xdg-open was not given $1"
        sleep 0.1
    done
}
# The labels are right-aligned, and a click anywhere in a label counts: one click
# goes near the right end, where the text is, one to the middle and one near the
# left edge.
click_control "$main" "${place_LblEmail[@]}" right
wait_link "mailto:$support_mail"
click_control "$main" "${place_LblCopyright[@]}"
wait_link "$home_url"
click_control "$main" "${place_LblAD[@]}" left
wait_link "$site_root/download.htm"
printf '%s\n' "mailto:$support_mail" "$home_url" "$site_root/download.htm" >"$work/expected"
cmp "$links" "$work/expected" >&2 || fail "xdg-open was given other addresses than one per click"
kill -0 "$pid" 2>/dev/null || fail "the program ended after the links"
# Esc closes the About window and opens no page.
click_control "$main" "${place_Command1[@]}"
about=$(find_window '^关于 Tesmoro$')
[ -n "$about" ] || fail "the About window did not appear"
focus_window "$about"
xdotool key Escape
wait_window_gone '^关于 Tesmoro$'
# The program handles its input in order: once a later click's address has come, a
# page that Esc opened would have come before it.
links_reach() {
    [ "$(wc -l <"$links")" -ge "$1" ]
}
click_control "$main" "${place_LblEmail[@]}" right
wait_until links_reach 4 || fail "xdg-open was not given the address of a click after Esc"
echo "mailto:$support_mail" >>"$work/expected"
cmp "$links" "$work/expected" >&2 || fail "Esc in the About window opened a page"
click_control "$main" "${place_CmdExit[@]}"
wait_exit

# A session bus of our own; the accessibility bus and its registry start on it by
# D-Bus activation when a program asks for them. Qt's bridge is switched on without a
# screen reader running.
bus_address=$(dbus-daemon --session --fork --print-address=1 --print-pid=3 3>"$work/bus.pid")
bus_pid=$(cat "$work/bus.pid")
read_tree() {
    DBUS_SESSION_BUS_ADDRESS=$bus_address /usr/bin/python3 "$here/accessible_tree.py" \
        Tesmoro "$limit" >"$work/accessible-tree" || fail "cannot read the program through AT-SPI"
}
# The object with the keyboard focus in each program on the bus, as
# window|role|name|text.
read_focus() {
    DBUS_SESSION_BUS_ADDRESS=$bus_address /usr/bin/python3 "$here/accessible_tree.py" \
        --focus >"$work/focus" 2>/dev/null
}

# Qt's own open dialog, and GTK's where Qt's GTK theme is installed: a full path typed
# into the name field and Enter give that file, which the split then reads. What the
# keys do is read back through AT-SPI (GTK's chooser shows there as a program of its
# own), so that each step waits for the last to take.
themes=(none)
qt_plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || true)
if [ -n "$qt_plugins" ] && [ -e "$qt_plugins/platformthemes/libqgtk3.so" ]; then
    themes+=(gtk3)
fi
# Something in a window other than the main one has the keyboard: Qt's name field, or
# GTK's list of files, where the first "/" opens its location field.
dialog_has_focus() {
    read_focus && awk -F'|' '$1 != "Tesmoro 0.1" { found = 1 } END { exit !found }' "$work/focus"
}
type_path() {
    xdotool key ctrl+a
    xdotool type --delay 30 "$typed"
}
path_typed() {
    read_focus && awk -F'|' -v want="$typed" '$4 == want { found = 1 } END { exit !found }' \
        "$work/focus"
}
press_return() {
    xdotool key Return
}
dialog_gone() {
    ! xdotool search --all --onlyvisible --pid "$pid" --name '^打开$' >/dev/null 2>&1
}
input_holds_path() {
    read_tree && awk -F'|' -v want="$typed" '$1 == "text" && $2 == "LRC文件输入" && $8 == want {
        found = 1 } END { exit !found }' "$work/accessible-tree"
}
only_main_window() {
    [ "$(xdotool search --all --onlyvisible --pid "$pid" --name '.' 2>/dev/null | wc -l)" -eq 1 ]
}
press_start() {
    click_control "$main" "${place_CmdStart[@]}"
}
message_box_shown() {
    xdotool search --all --onlyvisible --pid "$pid" --name '^Tesmoro$' >/dev/null 2>&1
}
for theme in "${themes[@]}"; do
    echo "-- a typed path in the open dialog ($theme theme)"
    if [ "$theme" = gtk3 ]; then
        QT_QPA_PLATFORMTHEME=gtk3 DBUS_SESSION_BUS_ADDRESS=$bus_address \
            QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 start_program "typed-$theme"
    else
        DBUS_SESSION_BUS_ADDRESS=$bus_address QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
            start_program "typed-$theme"
    fi
    data="$work/typed-$theme/data"
    typed=$data/typed.lrc
    printf '%b' "$song" >"$typed"
    main=$(find_window '^Tesmoro 0\.1$')
    [ -n "$main" ] || fail "the main window did not appear"
    measure_window "$main"
    click_control "$main" "${place_CmdFile1[@]}"
    dialog=$(find_window '^打开$')
    [ -n "$dialog" ] || fail "the open dialog did not appear"
    # Qt's dialog is focused by hand, as nobody else does it here. GTK's chooser is a
    # window of its own beside an empty Qt stand-in of the same title, and takes the
    # keyboard itself.
    if [ "$theme" = none ]; then
        focus_window "$dialog"
    fi
    wait_until dialog_has_focus || fail "nothing in the open dialog has the keyboard"
    act_until type_path path_typed || fail "the typed path does not show in the open dialog:
$(cat "$work/focus")"
    act_until press_return dialog_gone || fail "Enter does not close the open dialog"
    # The window has taken the file, and no pop-up of the dialog's is left to take the
    # click meant for the start button.
    wait_until input_holds_path || fail "the input box does not show the typed path:
$(cat "$work/accessible-tree")"
    wait_until only_main_window || fail "a window besides the main one stays"
    act_until press_start message_box_shown || fail "no message box after pressing start"
    close_message_box
    wait_exit
    [ -f "$data/typed1.lrc" ] || fail "the typed file was not the one split: $(ls -A "$data")"
done

echo "-- what assistive tools hear"
DBUS_SESSION_BUS_ADDRESS=$bus_address QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    start_program accessible
data="$work/accessible/data"
main=$(find_window '^Tesmoro 0\.1$')
[ -n "$main" ] || fail "the main window did not appear"
measure_window "$main"
focus_window "$main"
# A correction in the middle of the path: the caret stays where the typing puts it.
xdotool type --delay 20 "$data/abc/song.lrc"
xdotool key Home
xdotool key --repeat "${#data}" --delay 10 Right
xdotool type --delay 20 XY
click_control "$main" "${place_Command1[@]}"
[ -n "$(find_window '^关于 Tesmoro$')" ] || fail "the About window did not appear"
# Fails unless an object of role $1 and name $2 has field $3 (see accessible_tree.py)
# holding $4, or, with a fifth argument "contains", holding it among others.
expect_field() {
    awk -F'|' -v role="$1" -v name="$2" -v field="$3" -v want="$4" -v how="${5:-is}" '
        $1 == role && $2 == name {
            if (how == "is" && $field == want) found = 1
            if (how == "contains" && index("," $field ",", "," want ",") > 0) found = 1
        }
        END { exit found ? 0 : 1 }' "$work/accessible-tree" ||
        fail "AT-SPI does not show $1 '$2' with field $3 ${5:-is} '$4'; it shows:
$(cat "$work/accessible-tree")"
}
read_tree
# Role, name and description of each object; links also need their press action.
cut -d'|' -f1-3 "$work/accessible-tree" >"$work/accessible-names"
while IFS= read -r expected; do
    grep -qxF "$expected" "$work/accessible-names" ||
        fail "AT-SPI does not show '$expected'; it shows:
$(cat "$work/accessible-tree")"
done <<NAMES
frame|Tesmoro 0.1|
text|LRC文件输入|
text|输出文件路径|
text|文件名前缀|
text|目标分割时长：小时|
text|目标分割时长：分|
text|目标分割时长：秒|
push button|浏览 LRC 文件|选择LRC歌词文件
push button|浏览输出文件夹|选择输出文件夹
link|技术支持 E-mail: $support_mail|mailto:$support_mail
link|Copyright (C) Velkarn|$home_url
link|更多歌词、字幕工具 尽在Velkarn下载中心|$site_root/download.htm
image|Tesmoro|
NAMES
[ "$(awk -F'|' '$1 == "link" && $4 == "Press"' "$work/accessible-tree" | wc -l)" -eq 3 ] ||
    fail "the links do not each offer a press action"
# Each box is labelled by its label, and the label is the label for the box.
length_label='目标分割时长 （即每段文件的长度）'
while IFS='|' read -r box label; do
    expect_field text "$box" 6 "$label" contains
    expect_field label "$label" 7 "$box" contains
done <<RELATIONS
LRC文件输入|LRC文件输入
输出文件路径|输出文件路径
文件名前缀|文件名前缀
目标分割时长：小时|小时
目标分割时长：小时|$length_label
目标分割时长：分|分
目标分割时长：秒|秒
RELATIONS
expect_field text LRC文件输入 8 "${data}XY/abc/song.lrc"
expect_field text 输出文件路径 8 "${data}XY/abc/"
expect_field text 文件名前缀 8 song

# The failure's detail: read-only text that reads as it is written, which an
# assistive tool can select through its text interface. (Qt's bridge passes no
# "selectable text" state on for any object, so the selection itself is tried.)
click_control "$main" "${place_CmdStart[@]}"
[ -n "$(find_window '^Tesmoro$')" ] || fail "no message box after pressing start"
read_tree
detail="无法打开“${data}XY/abc/song.lrc”：文件或文件夹不存在"
expect_field text 详细信息 8 "$detail"
expect_field text 详细信息 5 read-only contains
expect_field text 详细信息 5 focusable contains
expect_field alert Tesmoro 3 "$detail"
selected=$(DBUS_SESSION_BUS_ADDRESS=$bus_address /usr/bin/python3 \
    "$here/accessible_tree.py" --select 详细信息 Tesmoro "$limit") ||
    fail "the detail cannot be selected through AT-SPI"
[ "$selected" = "$detail" ] || fail "selecting the detail through AT-SPI gave '$selected'"
echo "   read back through AT-SPI:"
sed 's/^/   /' "$work/accessible-tree"
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=

# A drag from a GTK drag source, as from a file manager: the source's button is held,
# the pointer moves past GTK's threshold and onto window $1 at the logical point $2 $3,
# and lets go. The source ends once the drop is done, which it reports in its status.
drag_files() {
    local window=$1 x=$2 y=$3 source source_pid deadline status=0
    shift 3
    /usr/bin/python3 "$here/drag_files.py" --seconds "$limit" "$@" \
        >"$work/$scenario/drag" 2>&1 &
    source_pid=$!
    deadline=$((SECONDS + limit))
    until grep -qx ready "$work/$scenario/drag"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the drag source did not start: $(cat "$work/$scenario/drag")"
        sleep 0.1
    done
    source=$(timeout "$limit" xdotool search --sync --onlyvisible --name '^drag-source$' |
        head -n 1 || true)
    [ -n "$source" ] || fail "the drag source's window did not appear"
    x=$(((x * window_width + 399 / 2) / 399))
    y=$(((y * window_width + 399 / 2) / 399))
    xdotool mousemove --window "$source" --sync 40 40 mousedown 1
    # Past GTK's threshold, a few pixels at a time, until the source says the drag began.
    deadline=$((SECONDS + limit))
    local moved=0
    until grep -qx dragging "$work/$scenario/drag"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the drag did not begin: $(cat "$work/$scenario/drag")"
        if [ "$moved" -lt 30 ]; then
            xdotool mousemove_relative --sync 4 4
            moved=$((moved + 1))
        fi
        sleep 0.1
    done
    # Over the target, moving by a few pixels to and fro, until the target has answered
    # that it takes the files.
    local offset=0
    until grep -qx accepted "$work/$scenario/drag"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the window did not take the drag: $(cat "$work/$scenario/drag")"
        xdotool mousemove --window "$window" --sync $((x + offset)) $((y + offset))
        offset=$((4 - offset))
        sleep 0.1
    done
    xdotool mouseup 1
    wait "$source_pid" || status=$?
    [ "$status" -eq 0 ] || fail "the drop did not take: $(cat "$work/$scenario/drag")"
}

# Waits for the message that ends a job, read through AT-SPI: audio work shows a
# progress dialog of the same title first, which only the tree tells apart.
wait_message() {
    local deadline=$((SECONDS + limit))
    until read_tree && grep -q '^alert|Tesmoro|' "$work/accessible-tree"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "no message at the end of the job"
        sleep 0.2
    done
}

if [ "$with_audio" = audio ] && command -v ffmpeg >/dev/null 2>&1; then
    # The choices a drop makes are kept between starts; each of these steps keeps
    # them in a folder of its own, so that the later steps start as designed. Both run
    # the program where it was built, which must find the module of its build folder
    # by itself, as when tools/run.sh starts it.
    build_folder=$(cd "$(dirname "$binary")/.." && pwd)
    echo "-- audio pieces dropped on the input box"
    XDG_CONFIG_HOME="$work/pieces-config" DBUS_SESSION_BUS_ADDRESS=$bus_address \
        QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 start_program_as_built pieces
    data="$work/pieces/data"
    # Pieces of 5, 10 and 50 seconds: in natural order (1, 2, 10) they start at 0, 5
    # and 15 s; in the order of their names (1, 10, 2) the last would start at 55 s.
    for n in 1 2 10; do
        ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=$((n * 5))" "$data/song$n.wav" ||
            fail "ffmpeg cannot make song$n.wav"
    done
    printf '%b' '[00:03.00]a\r\n[00:07.50]b\r\n[00:16.25]c\r\n[00:40.00]d\r\n' >"$data/song.lrc"
    main=$(find_window '^Tesmoro 0\.1$')
    [ -n "$main" ] || fail "the main window did not appear"
    measure_window "$main"
    # Dropped out of order, with the lyrics among them, onto the input box.
    drag_files "$main" "$(pixels $((place_Text1[0] + place_Text1[2] / 2)))" \
        "$(pixels $((place_Text1[1] + place_Text1[3] / 2)))" \
        "$data/song10.wav" "$data/song.lrc" "$data/song2.wav" "$data/song1.wav"
    click_control "$main" "${place_CmdStart[@]}"
    wait_message
    expect_field label 分割完成! 1 label
    expect_field alert Tesmoro 3 "已写入 3 个文件，位于 $data/"
    module=$(awk '$6 ~ /\/tesmoro-audio\.so$/ { print $6; exit }' "/proc/$pid/maps")
    case $module in
        "$build_folder"/*) echo "   the module as built: $module" ;;
        *) fail "the program as built did not load its build folder's module: '$module'" ;;
    esac
    close_message_box
    wait_exit
    expect_file "$data/song1.lrc" '[00:03.00]a\r\n'
    expect_file "$data/song2.lrc" '[00:02.50]b\r\n'
    expect_file "$data/song3.lrc" '[00:01.25]c\r\n[00:25.00]d\r\n'
    [ ! -e "$data/song4.lrc" ] || fail "more lyrics files than pieces"
    no_scratch_files

    echo "-- a recording's cut, followed and stopped"
    XDG_CONFIG_HOME="$work/audio-cut-config" DBUS_SESSION_BUS_ADDRESS=$bus_address \
        QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 start_program_as_built audio-cut
    data="$work/audio-cut/data"
    # Three hours of Opus in packets of 2.5 ms, some 4.3 million of them, so that the
    # cut lasts seconds on a fast machine; ten seconds are encoded and repeated as they
    # are. Cut into pieces of 2 minutes, it would give 90.
    ffmpeg -v error -f lavfi -i "sine=frequency=330:sample_rate=48000:duration=10" -ac 1 \
        -c:a libopus -b:a 6k -frame_duration 2.5 "$work/audio-cut/ten.opus" &&
        ffmpeg -v error -stream_loop 1079 -i "$work/audio-cut/ten.opus" -c copy \
            "$data/long.opus" || fail "ffmpeg cannot make the recording"
    printf '%b' '[00:05.00]a\r\n[02:59:00.00]z\r\n' >"$data/long.lrc"
    main=$(find_window '^Tesmoro 0\.1$')
    [ -n "$main" ] || fail "the main window did not appear"
    measure_window "$main"
    # The recording and its lyrics, dropped on the window beside the title.
    drag_files "$main" 60 40 "$data/long.lrc" "$data/long.opus"
    read_tree
    expect_field text LRC文件输入 8 "$data/long.lrc"
    expect_field "push button" 选项：同时分割音频 1 "push button"
    focus_window "$main"
    click_control "$main" "${place_TxtMin[@]}"
    xdotool key --delay 30 ctrl+a
    xdotool type --delay 20 2
    click_control "$main" "${place_CmdStart[@]}"
    # The progress dialog shows at once for a recording, and its bar moves.
    [ -n "$(find_window '^Tesmoro$')" ] || fail "no progress dialog after pressing start"
    deadline=$((SECONDS + limit))
    while :; do
        read_tree
        # The share done, in thousandths.
        done_share=$(awk -F'|' '$1 == "progress bar" && $2 == "分割进度" {
                split($9, v, "/"); if (v[2] > 0) print int(1000 * v[1] / v[2]) }' \
            "$work/accessible-tree")
        [ -n "$done_share" ] || fail "no progress bar while the recording is cut:
$(cat "$work/accessible-tree")"
        [ "$done_share" -lt 1000 ] || fail "the cut ended before it could be stopped"
        # Past the first 30 %, which a pass counting the pieces may take, pieces are
        # being written.
        [ "$done_share" -lt 400 ] || break
        [ "$SECONDS" -lt "$deadline" ] || fail "the progress bar stays at $done_share"
        sleep 0.1
    done
    expect_field dialog 分割进度 1 dialog
    echo "   progress at $done_share/1000 when stopped"
    focus_window "$(find_window '^Tesmoro$')"
    xdotool key Escape
    # The stop's message names how many pieces were finished.
    wait_message
    expect_field label 分割已取消 1 label
    finished=$(sed -n 's/^alert|Tesmoro|已停止，完成了 \([0-9]*\) 个分段|.*/\1/p' \
        "$work/accessible-tree")
    [ -n "$finished" ] || fail "the stop's message does not say how many pieces were finished:
$(cat "$work/accessible-tree")"
    # The bar told the truth: the pieces it showed as done were finished when it was read,
    # but for the one under way, also when counting them took the first 30 % of it.
    [ "$finished" -lt 90 ] && [ $((finished + 1)) -ge $(((done_share - 300) * 90 / 700)) ] ||
        fail "$finished pieces finished of a cut stopped at $done_share/1000"
    # The finished pieces stay, each whole; the piece under way and the scratch files
    # are gone, and no lyrics were written.
    expected_files=$({
        printf '%s\n' long.lrc long.opus
        seq -f 'long%g.opus' 1 "$finished"
    } | sort)
    [ "$(ls -A "$data" | sort)" = "$expected_files" ] ||
        fail "after stopping at piece $finished the folder holds: $(ls -A "$data" | tr '\n' ' ')"
    length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$data/long$finished.opus")
    awk -v s="$length" 'BEGIN { exit (s > 119.9 && s < 120.1) ? 0 : 1 }' ||
        fail "the last finished piece lasts $length s, not 120"
    no_scratch_files
    echo "   stopped with $finished pieces finished"
    close_message_box
    wait_window_gone '^Tesmoro$'
    # The window stays, every box as it was, for another try.
    kill -0 "$pid" 2>/dev/null || fail "the program ended after the cut was stopped"
    read_tree
    expect_field text LRC文件输入 8 "$data/long.lrc"
    expect_field text 目标分割时长：分 8 2
    click_control "$main" "${place_CmdExit[@]}"
    wait_exit
else
    echo "-- no audio module in this build or no ffmpeg: audio drops and the cut's progress not checked"
fi

# Under a window manager the frame is known only once the window is framed; the
# window must then sit with its frame centred, its title bar inside the screen.
# Prints "left top width height" of the frame around window $1.
frame_of() {
    local x y w h extents
    x=$(xwininfo -id "$1" | sed -n 's/^ *Absolute upper-left X: *//p')
    y=$(xwininfo -id "$1" | sed -n 's/^ *Absolute upper-left Y: *//p')
    w=$(xwininfo -id "$1" | sed -n 's/^ *Width: *//p')
    h=$(xwininfo -id "$1" | sed -n 's/^ *Height: *//p')
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ,)
    [ -n "$extents" ] || extents="0 0 0 0"
    read -r l r t b <<<"$extents"
    echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}

# Waits until the frame of window $1 is centred on the 1024 x 768 screen, to a pixel,
# except that a frame taller than the screen starts at its top.
wait_centred() {
    local deadline=$((SECONDS + limit)) left top width height want_left want_top
    while :; do
        read -r left top width height <<<"$(frame_of "$1")"
        want_left=$(((1024 - width) / 2))
        want_top=$(((768 - height) / 2))
        [ "$want_top" -ge 0 ] || want_top=0
        if [ $((left - want_left)) -ge -1 ] && [ $((left - want_left)) -le 1 ] &&
            [ $((top - want_top)) -ge -1 ] && [ $((top - want_top)) -le 1 ]; then
            echo "   $2: frame ${width}x${height} at $left,$top"
            return
        fi
        [ "$SECONDS" -lt "$deadline" ] ||
            fail "$2: frame ${width}x${height} at $left,$top, not centred at $want_left,$want_top"
        sleep 0.1
    done
}

if command -v openbox >/dev/null 2>&1; then
    echo "-- placement under a window manager"
    openbox --sm-disable >/dev/null 2>&1 &
    wm_pid=$!
    # The manager owns the screen once it has set its check window on the root.
    deadline=$((SECONDS + limit))
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the window manager did not start"
        sleep 0.1
    done
    for scale in 1 2; do
        QT_SCALE_FACTOR=$scale start_program "placement-$scale"
        main=$(find_window '^Tesmoro 0\.1$')
        [ -n "$main" ] || fail "the main window did not appear"
        wait_centred "$main" "main window at scale $scale"
        measure_window "$main"
        click_control "$main" "${place_Command1[@]}"
        about=$(find_window '^关于 Tesmoro$')
        [ -n "$about" ] || fail "the About window did not appear"
        wait_centred "$about" "About window at scale $scale"
        kill "$pid"
        wait "$pid" 2>/dev/null || true
        pid=
    done
    kill "$wm_pid"
    wm_pid=
else
    echo "-- no openbox: placement under a window manager not checked"
fi

place_TxtSavePath=(480 2160 4215 375)

# An output folder typed without its final "/": the pieces land inside the folder,
# the box gains the "/", and the completion names the folder they are in.
check_folder_typed_without_separator() {
    echo "-- an output folder typed without its separator"
    DBUS_SESSION_BUS_ADDRESS=$bus_address QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
        start_program typed-folder
    data="$work/typed-folder/data"
    mkdir "$data/out"
    printf '%b' "$song" >"$data/song.lrc"
    main=$(find_window '^Tesmoro 0\.1$')
    [ -n "$main" ] || fail "the main window did not appear"
    measure_window "$main"
    focus_window "$main"
    xdotool type --delay 20 "$data/song.lrc"
    click_control "$main" "${place_TxtSavePath[@]}"
    xdotool key --delay 30 ctrl+a
    xdotool type --delay 20 "$data/out"
    click_control "$main" "${place_TxtMin[@]}"
    xdotool key --delay 30 ctrl+a
    xdotool type --delay 20 2
    read_tree
    expect_field text 输出文件路径 8 "$data/out"
    click_control "$main" "${place_CmdStart[@]}"
    wait_message
    expect_field alert Tesmoro 3 "已写入 4 个文件，位于 $data/out/"
    expect_field text 输出文件路径 8 "$data/out/"
    # Return answers the completion with its default, 确定, which ends the program.
    close_message_box
    wait_exit
    expect_file "$data/out/song1.lrc" '[00:10.00]a\r\n[01:59.40]b\r\n[02:00.50]c\r\n'
    expect_file "$data/out/song4.lrc" '[01:30.00]e\r\n'
    [ "$(ls -A "$data")" = "out
song.lrc" ] || fail "files beside the output folder: $(ls -A "$data" | tr '\n' ' ')"
    no_scratch_files
}

# The main window's close button pressed while a recording is cut, with the progress
# dialog up: the window asks whether to stop, and 停止 ends the cut and the program.
# The close comes as a window manager sends it; the answer is pressed through AT-SPI.
check_close_during_cut() {
    echo "-- the window closed during a recording's cut"
    XDG_CONFIG_HOME="$work/close-cut-config" DBUS_SESSION_BUS_ADDRESS=$bus_address \
        QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 start_program_as_built close-cut
    data="$work/close-cut/data"
    # Six hours in packets of 2.5 ms, 180 pieces of 2 minutes: the cut lasts long
    # enough to be stopped while the question waits for its answer.
    ffmpeg -v error -f lavfi -i "sine=frequency=330:sample_rate=48000:duration=10" -ac 1 \
        -c:a libopus -b:a 6k -frame_duration 2.5 "$work/close-cut/ten.opus" &&
        ffmpeg -v error -stream_loop 2159 -i "$work/close-cut/ten.opus" -c copy \
            "$data/long.opus" || fail "ffmpeg cannot make the recording"
    printf '%b' '[00:05.00]a\r\n[05:59:00.00]z\r\n' >"$data/long.lrc"
    main=$(find_window '^Tesmoro 0\.1$')
    [ -n "$main" ] || fail "the main window did not appear"
    measure_window "$main"
    drag_files "$main" 60 40 "$data/long.lrc" "$data/long.opus"
    focus_window "$main"
    click_control "$main" "${place_TxtMin[@]}"
    xdotool key --delay 30 ctrl+a
    xdotool type --delay 20 2
    click_control "$main" "${place_CmdStart[@]}"
    [ -n "$(find_window '^Tesmoro$')" ] || fail "no progress dialog after pressing start"
    /usr/bin/python3 "$here/close_window.py" "$main" || fail "cannot send the close to $main"
    local deadline=$((SECONDS + limit))
    until read_tree && grep -q '^alert|Tesmoro|停止后窗口随即关闭。|' "$work/accessible-tree"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the close asked nothing:
$(cat "$work/accessible-tree")"
        sleep 0.2
    done
    expect_field label 正在分割，要停止吗？ 1 label
    expect_field dialog 分割进度 1 dialog
    DBUS_SESSION_BUS_ADDRESS=$bus_address /usr/bin/python3 "$here/press_button.py" Tesmoro 停止 \
        "$limit" || fail "cannot press 停止"
    wait_exit
    local pieces
    pieces=$(find "$data" -maxdepth 1 -name 'long[0-9]*.opus' | wc -l)
    [ "$pieces" -lt 180 ] || fail "the cut ran to its end after 停止"
    no_scratch_files
    echo "   stopped with $pieces pieces written"
}

check_folder_typed_without_separator
if [ "$with_audio" = audio ] && command -v ffmpeg >/dev/null 2>&1; then
    check_close_during_cut
fi

echo "-- how the texts read, in a light and a dark theme"
scenario=contrast
for theme in light dark; do
    for scale in 1 2; do
        bash "$here/text_contrast.sh" "$binary" "$theme" "$scale" \
            ${TESMORO_DISPLAY_PICTURES:+"$TESMORO_DISPLAY_PICTURES"} ||
            fail "a text does not read in the $theme theme at scale $scale"
    done
done

scenario=
echo "-- window display checks passed"
