#!/usr/bin/env bash
# Builds the Debian packages (tesmoro, and tesmoro-audio with the audio module),
# checks what they hold, installs them, checks the installed desktop files, splits
# files with the installed tesmoro-split as an ordinary user (first without the audio
# package, then with it), and removes the packages again so the machine is left as it
# was.
#
# Runs as root (it installs a package and may add a user); from a normal account it
# asks sudo.
set -euo pipefail
cd "$(dirname "$0")/../.."

if [ "$(id -u)" -ne 0 ]; then
    exec sudo -- "$0" "$@"
fi

build_dir=build/package
jobs=$(nproc)
if [ "$jobs" -gt 2 ]; then
    jobs=2
fi
user=tesmoro-ci
desktop=/usr/share/applications/tesmoro.desktop
man_page=/usr/share/man/man1/tesmoro-split.1.gz

fail() {
    echo "50-package: $*" >&2
    exit 1
}

work=$(mktemp -d /tmp/tesmoro-package.XXXXXX)
chmod 755 "$work"
installed_here=0
created_user=0
cleanup() {
    if [ "$installed_here" -eq 1 ]; then
        DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tesmoro tesmoro-audio \
            </dev/null >/dev/null || true
    fi
    if [ "$created_user" -eq 1 ]; then
        userdel --remove "$user" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

echo "-- release build in $build_dir"
# With Debian's hardening flags, as its own package builds have them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" \
    -DTESMORO_BUILD_TESTS=OFF -DTESMORO_BUILD_BENCHMARKS=OFF -DTESMORO_BUILD_FUZZERS=OFF
cmake --build "$build_dir" -j "$jobs"
# The version, the home page and the AppStream id as this build configured them.
cached() {
    sed -n "s/^$1:[A-Z]*=//p" "$build_dir/CMakeCache.txt"
}
version=$(cached CMAKE_PROJECT_VERSION)
home_url=$(cached TESMORO_HOME_URL)
[ -n "$version" ] && [ -n "$home_url" ] || fail "no version or home page in $build_dir/CMakeCache.txt"
metainfo_id=$(sed -n 's|^ *<id>\(.*\)</id>$|\1|p' "$build_dir/assets/tesmoro.metainfo.xml")
metainfo=/usr/share/metainfo/$metainfo_id.metainfo.xml
module=/usr/$(cached CMAKE_INSTALL_LIBDIR)/tesmoro/tesmoro-audio.so

echo "-- cpack -G DEB"
rm -f "$build_dir"/tesmoro_*.deb "$build_dir"/tesmoro-audio_*.deb
(cd "$build_dir" && cpack -G DEB)
debs=("$build_dir"/tesmoro_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    fail "expected one tesmoro_*.deb, found: ${debs[*]}"
fi
deb=$(realpath "${debs[0]}")
audio_debs=("$build_dir"/tesmoro-audio_*.deb)
if [ ${#audio_debs[@]} -ne 1 ] || [ ! -f "${audio_debs[0]}" ]; then
    fail "expected one tesmoro-audio_*.deb (FFmpeg's development packages missing?), found: ${audio_debs[*]}"
fi
audio_deb=$(realpath "${audio_debs[0]}")

echo "-- what the package holds"
dpkg-deb -I "$deb"
dpkg-deb -c "$deb" | tee "$work/contents"
for path in /usr/bin/tesmoro /usr/bin/tesmoro-split "$desktop" "$metainfo" \
    /usr/share/icons/hicolor/32x32/apps/tesmoro.png \
    /usr/share/icons/hicolor/scalable/apps/tesmoro.svg \
    "$man_page" /usr/share/man/man1/tesmoro.1.gz \
    /usr/share/doc/tesmoro/copyright /usr/share/doc/tesmoro/changelog.gz; do
    awk '{print $6}' "$work/contents" | grep -qxF ".$path" || fail "the package lacks $path"
done
if awk '$2 != "root/root"' "$work/contents" | grep -q .; then
    fail "files in the package not owned by root/root"
fi

[ "$(dpkg-deb -f "$deb" Package)" = tesmoro ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
[ "$(dpkg-deb -f "$deb" Homepage)" = "$home_url" ] || fail "package home page"
depends=$(dpkg-deb -f "$deb" Depends)
# The libraries the two programs link, and Qt's platform plugin that the window loads.
depends_names=$(tr ',|' '\n' <<<"$depends" | awk '{print $1}')
for dep in libc6 libstdc++6 libqt6core6 libqt6widgets6 qt6-qpa-plugins; do
    grep -qxF "$dep" <<<"$depends_names" || fail "Depends lacks $dep: $depends"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -qF 'fonts-wqy-microhei | fonts-noto-cjk' <<<"$recommends" || fail "Recommends lacks a Chinese font"
grep -qF 'qt6-translations-l10n' <<<"$recommends" || fail "Recommends lacks qt6-translations-l10n"
tr ',' '\n' <<<"$recommends" | awk '{print $1}' | grep -qxF tesmoro-audio ||
    fail "Recommends lacks tesmoro-audio: $recommends"
if awk '{print $6}' "$work/contents" | grep -q 'tesmoro-audio'; then
    fail "the tesmoro package holds the audio module"
fi

echo "-- what the audio package holds"
dpkg-deb -I "$audio_deb"
dpkg-deb -c "$audio_deb" | tee "$work/audio-contents"
for path in "$module" /usr/share/doc/tesmoro-audio/copyright /usr/share/doc/tesmoro-audio/changelog.gz; do
    awk '{print $6}' "$work/audio-contents" | grep -qxF ".$path" || fail "the audio package lacks $path"
done
[ "$(awk '$1 ~ /^-/' "$work/audio-contents" | wc -l)" -eq 3 ] || fail "the audio package holds other files"
if awk '$2 != "root/root"' "$work/audio-contents" | grep -q .; then
    fail "files in the audio package not owned by root/root"
fi
[ "$(dpkg-deb -f "$audio_deb" Package)" = tesmoro-audio ] || fail "audio package name"
[ "$(dpkg-deb -f "$audio_deb" Version)" = "$version" ] || fail "audio package version"
audio_depends=$(dpkg-deb -f "$audio_deb" Depends)
grep -qF "tesmoro (= $version)" <<<"$audio_depends" || fail "the audio package does not depend on tesmoro $version"
audio_depends_names=$(tr ',|' '\n' <<<"$audio_depends" | awk '{print $1}')
for dep in libavformat59 libavcodec59 libavutil57 libc6 libstdc++6; do
    grep -qxF "$dep" <<<"$audio_depends_names" || fail "the audio package's Depends lacks $dep: $audio_depends"
done

# Debian's policy checks; notes of kind "info" are left to taste.
lintian --fail-on error,warning "$deb" "$audio_deb"

dpkg-deb -x "$deb" "$work/tree"
for program in "$work/tree/usr/bin/tesmoro" "$work/tree/usr/bin/tesmoro-split"; do
    # A path left from the build tree would make the installed program load whatever
    # sits there on the builder's machine.
    if readelf -d "$program" | grep -qE '\((RPATH|RUNPATH)\)'; then
        fail "$program carries a run path: $(readelf -d "$program" | grep -E 'R(UN)?PATH')"
    fi
    file -b "$program" | grep -q ', stripped' || fail "$program is not stripped"
done
# The AppStream record as its tools see it among the package's files: named after its
# id, its launchable desktop file present.
appstreamcli validate-tree --no-net "$work/tree"
# The module: no run path either, stripped, and the one entry point the only symbol
# it shows.
dpkg-deb -x "$audio_deb" "$work/audio-tree"
packed_module="$work/audio-tree$module"
if readelf -d "$packed_module" | grep -qE '\((RPATH|RUNPATH)\)'; then
    fail "the module carries a run path"
fi
file -b "$packed_module" | grep -q ', stripped' || fail "the module is not stripped"
[ "$(nm -D --defined-only "$packed_module" | awk '{print $3}')" = tesmoroAudioTools ] ||
    fail "the module shows more than its entry point: $(nm -D --defined-only "$packed_module")"
# No path of the build machine is compiled into what the packages hold: a build path
# would make the installed programs load a module from wherever it points on a user's
# machine. The loader names the module's folder from the program's own instead.
for packed in "$work/tree/usr/bin/tesmoro" "$work/tree/usr/bin/tesmoro-split" "$packed_module"; do
    for build_path in "$PWD" "$(realpath "$build_dir")"; do
        if strings -n 6 "$packed" | grep -qF "$build_path"; then
            fail "$packed holds the build path $build_path: $(strings -n 6 "$packed" | grep -F "$build_path" | head -n 3)"
        fi
    done
done

echo "-- install"
for package in tesmoro tesmoro-audio; do
    if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        echo "$package was already installed; this check replaces it and removes it at the end"
    fi
done
# The audio package first stays out, for the runs without it.
DEBIAN_FRONTEND=noninteractive apt-get remove -y -q tesmoro-audio </dev/null >/dev/null 2>&1 || true
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$deb" </dev/null
installed_here=1
[ "$(dpkg-query -W -f='${Version}' tesmoro)" = "$version" ] || fail "installed version"

echo "-- installed desktop files"
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
appstreamcli validate --no-net "$metainfo"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[ "$(command -v "${exec_line%% *}")" = /usr/bin/tesmoro ] || fail "Exec=$exec_line is not the installed window"
icon=$(sed -n 's/^Icon=//p' "$desktop")
file -b "/usr/share/icons/hicolor/32x32/apps/$icon.png" | grep -q 'PNG image data, 32 x 32' ||
    fail "the 32x32 icon is not a 32 x 32 PNG"
file -b "/usr/share/icons/hicolor/scalable/apps/$icon.svg" | grep -q 'SVG' ||
    fail "the scalable icon is not SVG"

echo "-- manual page"
for page in tesmoro-split tesmoro; do
    page_file="/usr/share/man/man1/$page.1.gz"
    [ "$(man -w "$page")" = "$page_file" ] || fail "man does not find $page"
    MANWIDTH=80 man -P cat --warnings -l "$page_file" >"$work/man.txt" 2>"$work/man.err" ||
        fail "man cannot render $page: $(cat "$work/man.err")"
    [ ! -s "$work/man.err" ] || fail "the manual page of $page has warnings: $(cat "$work/man.err")"
    grep -q "^NAME" "$work/man.txt" || fail "the rendered manual page of $page is empty"
done

echo "-- tesmoro-split as the ordinary user $user"
if ! id -u "$user" >/dev/null 2>&1; then
    useradd --create-home --shell /bin/sh "$user"
    created_user=1
fi
home=$(getent passwd "$user" | cut -d: -f6)
mkdir -p "$home"
chown "$user": "$home"
rm -rf "$home/.cache/tesmoro"

as_user() {
    runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" \
        PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"
}

data="$work/data"
mkdir "$data"
# Interval 2 minutes: 2:00.50 is at the first limit's minute and second and stays in
# file 1; 7:30 lies beyond the third limit, so file 3 is empty.
printf '[ti:check]\r\n[00:10.00]a\r\n[01:59.40]b\r\n[02:00.50]c\r\n[02:01.00]d\r\n[07:30.00]e\r\n' \
    >"$data/song.lrc"
cp "$data/song.lrc" "$work/song.lrc.orig"
# For the audio options: three minutes of silence with chapters at 0, 1:00 and 2:30,
# and the same length in three parts encoded one by one (0:45, 1:15 and 1:00 long).
printf ';FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=60000\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=60000\nEND=150000\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=150000\nEND=180000\n' \
    >"$work/chapters.txt"
silence=(-f lavfi -i anullsrc=r=44100:cl=mono)
ffmpeg -v error -nostdin -t 180 "${silence[@]}" -i "$work/chapters.txt" -map 0:a -map_chapters 1 \
    -c:a aac -f ipod "$data/book.m4b"
for part in 1:45 2:75 3:60; do
    ffmpeg -v error -nostdin -t "${part#*:}" "${silence[@]}" -c:a aac "$data/part${part%%:*}.m4a"
done
mkdir "$data/audio"
chown -R "$user": "$data"

as_user /usr/bin/tesmoro-split --version | grep -qF "$version" || fail "--version does not say $version"

status=0
as_user /usr/bin/tesmoro-split -M 2 "$data/song.lrc" >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 0 ] || fail "split exited $status: $(cat "$work/out" "$work/err")"
[ "$(cat "$work/out")" = "分割完成!" ] || fail "unexpected output: $(cat "$work/out")"
[ ! -s "$work/err" ] || fail "unexpected messages: $(cat "$work/err")"
cmp "$data/song.lrc" "$work/song.lrc.orig" || fail "the input changed"
expect() {
    printf '%b' "$2" >"$work/expected"
    cmp "$data/$1" "$work/expected" || fail "$1 differs from what was expected"
}
expect song1.lrc '[00:10.00]a\r\n[01:59.40]b\r\n[02:00.50]c\r\n'
expect song2.lrc '[00:01.00]d\r\n'
expect song3.lrc ''
expect song4.lrc '[01:30.00]e\r\n'
[ ! -e "$data/song5.lrc" ] || fail "a file after the last entry's"

# /usr/bin is not the user's to write, so the scratch files go to the private cache
# folder, which the split made; a completed split leaves none behind.
cache="$home/.cache/tesmoro"
[ -d "$cache" ] || fail "$cache was not made"
[ "$(stat -c '%a %U' "$cache")" = "700 $user" ] || fail "$cache is $(stat -c '%a %U' "$cache")"
[ -z "$(ls -A "$cache")" ] || fail "a completed split left $(ls -A "$cache") in $cache"
ls /usr/bin/lrccon*.tmp >/dev/null 2>&1 && fail "scratch files in /usr/bin"

# A failed split leaves its scratch files where it made them, which shows where that
# is: here the output folder is missing.
status=0
as_user /usr/bin/tesmoro-split -o "$data/missing/" -M 2 "$data/song.lrc" >"$work/out" 2>"$work/err" ||
    status=$?
[ "$status" -eq 1 ] || fail "split into a missing folder exited $status"
expected_err="非法LRC文件/磁盘写入错误!
tesmoro-split: cannot create '$data/missing/song1.lrc': No such file or directory"
[ "$(cat "$work/err")" = "$expected_err" ] || fail "unexpected messages: $(cat "$work/err")"
for scratch in lrccon.tmp lrccon2.tmp; do
    [ -f "$cache/$scratch" ] || fail "$scratch is not in $cache"
    [ "$(stat -c %U "$cache/$scratch")" = "$user" ] || fail "$cache/$scratch not the user's"
    [ ! -e "/usr/bin/$scratch" ] || fail "$scratch in /usr/bin"
done
rm -f "$cache"/lrccon*.tmp

# $XDG_CACHE_HOME, when set, is where the cache folder goes.
status=0
as_user XDG_CACHE_HOME="$data/xdg" /usr/bin/tesmoro-split -o "$data/missing/" -M 2 \
    "$data/song.lrc" >/dev/null 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "split with XDG_CACHE_HOME exited $status"
[ "$(stat -c %a "$data/xdg/tesmoro")" = 700 ] || fail "$data/xdg/tesmoro not made with mode 700"
[ -f "$data/xdg/tesmoro/lrccon.tmp" ] || fail "scratch file not under \$XDG_CACHE_HOME"
[ -z "$(ls -A "$cache")" ] || fail "scratch files in $cache although XDG_CACHE_HOME was set"

echo "-- audio options without the audio package"
[ ! -e "$module" ] || fail "$module is there without the audio package"
status=0
as_user /usr/bin/tesmoro-split -o "$data/audio/" --chapters "$data/book.m4b" "$data/song.lrc" \
    >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 1 ] || fail "--chapters without the audio package exited $status"
expected_err="需要安装音频组件!
tesmoro-split: audio needs the package tesmoro-audio: $module: cannot open shared object file: No such file or directory"
[ "$(cat "$work/err")" = "$expected_err" ] || fail "unexpected messages: $(cat "$work/err")"
# Both packages unpacked into one folder of the user's, as a moved install: the program
# there finds the module there, named from its own folder, though none is installed.
moved="$work/moved"
mkdir "$moved"
cp -a "$work/tree/usr" "$moved/"
cp -a "$work/audio-tree/usr/." "$moved/usr/"
chown -R "$user": "$moved"
status=0
as_user env LD_DEBUG=files "$moved/usr/bin/tesmoro-split" -o "$data/audio/" -p moved \
    --chapters "$data/book.m4b" "$data/song.lrc" >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 0 ] || fail "the moved install's --chapters exited $status: $(grep -v '^ *[0-9]*:' "$work/err")"
grep -qF "file=$moved$module " "$work/err" ||
    fail "the moved install did not load its own module: $(grep -F tesmoro-audio "$work/err" | head -n 3)"
rm -f "$data"/audio/moved*.lrc
# Nor does an LRC-only split load FFmpeg's libraries with the package installed, below.

echo "-- the audio package"
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$audio_deb" </dev/null
[ "$(dpkg-query -W -f='${Version}' tesmoro-audio)" = "$version" ] || fail "installed audio version"
[ -f "$module" ] || fail "$module is not installed"
status=0
as_user env LD_DEBUG=files /usr/bin/tesmoro-split -o "$data/audio/" -M 2 "$data/song.lrc" \
    >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 0 ] || fail "an LRC-only split exited $status: $(cat "$work/err")"
if grep -q 'libav' "$work/err"; then
    fail "an LRC-only split loaded FFmpeg: $(grep 'libav' "$work/err" | head -n 3)"
fi
# Three chapters at 0, 1:00 and 2:30: the song's lines fall into all three.
status=0
as_user /usr/bin/tesmoro-split -o "$data/audio/" -p book --chapters "$data/book.m4b" \
    "$data/song.lrc" >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 0 ] || fail "--chapters exited $status: $(cat "$work/err")"
[ ! -s "$work/err" ] || fail "unexpected messages: $(cat "$work/err")"
expect audio/book1.lrc '[00:10.00]a\r\n'
# tesmoro-split, installed, took the installed module: the one in its library folder.
status=0
as_user env LD_DEBUG=files /usr/bin/tesmoro-split -o "$data/audio/" -p traced \
    --chapters "$data/book.m4b" "$data/song.lrc" >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 0 ] || fail "a traced --chapters exited $status"
grep -qF "file=$module " "$work/err" ||
    fail "the installed program did not load $module: $(grep -F tesmoro-audio "$work/err" | head -n 3)"
rm -f "$data"/audio/traced*.lrc
expect audio/book2.lrc '[00:59.40]b\r\n[01:00.50]c\r\n[01:01.00]d\r\n'
expect audio/book3.lrc '[05:00.00]e\r\n'
# The same recording in three parts encoded one by one, from 0, 0:45 and 2:00.
status=0
as_user /usr/bin/tesmoro-split -v -o "$data/audio/" -p part --piece "$data/part1.m4a" \
    --piece "$data/part2.m4a" --piece "$data/part3.m4a" "$data/song.lrc" \
    >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 0 ] || fail "--piece exited $status: $(cat "$work/err")"
grep -qxF "tesmoro-split: '$data/part2.m4a' starts at 00:45.00, encoded alone, tagged: the earlier pieces' decoded lengths add up" "$work/err" ||
    fail "-v does not say where part 2 starts: $(cat "$work/err")"
grep -qF "tesmoro-split: '$data/part3.m4a' starts at 02:00.00, " "$work/err" ||
    fail "-v does not say where part 3 starts: $(cat "$work/err")"
expect audio/part1.lrc '[00:10.00]a\r\n'
expect audio/part2.lrc '[01:14.40]b\r\n'
expect audio/part3.lrc '[00:00.50]c\r\n[00:01.00]d\r\n[05:30.00]e\r\n'

echo "-- the installed window as the ordinary user $user, under Xvfb"
# The window reads no command line: the input path is typed into Text1, which has the
# focus at start; the tab order Text1, CmdFile1, TxtSavePath, CmdStart leads to the
# start button, and Enter closes the message. Every step waits for its window.
cat >"$work/window.sh" <<'EOF_WINDOW'
set -eu
/usr/bin/tesmoro &
pid=$!
main=$(xdotool search --sync --onlyvisible --name '^Tesmoro 0\.1$' | head -n 1)
xdotool windowfocus --sync "$main"
xdotool type --delay 20 "$1"
xdotool key --delay 50 Tab Tab Tab space
box=$(xdotool search --sync --onlyvisible --name '^Tesmoro$' | head -n 1)
xdotool windowfocus --sync "$box"
xdotool key Return
wait "$pid"
EOF_WINDOW
mkdir "$data/window"
# The window's default length of 30 minutes: 30:00.50 stays in file 1, and 95:00 lies
# beyond the second limit, so file 3 is empty.
printf '[00:10.00]a\r\n[29:59.40]b\r\n[30:00.50]c\r\n[45:00.00]d\r\n[95:00.00]e\r\n' \
    >"$data/window/talk.lrc"
chown -R "$user": "$data/window"
status=0
as_user timeout --kill-after=10 180 xvfb-run -a -s '-screen 0 1024x768x24' \
    sh "$work/window.sh" "$data/window/talk.lrc" >"$work/window.log" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "the window run ended with $status: $(cat "$work/window.log")"
expect window/talk1.lrc '[00:10.00]a\r\n[29:59.40]b\r\n[30:00.50]c\r\n'
expect window/talk2.lrc '[15:00.00]d\r\n'
expect window/talk3.lrc ''
expect window/talk4.lrc '[05:00.00]e\r\n'
[ -z "$(ls -A "$cache")" ] || fail "the window left $(ls -A "$cache") in $cache"
ls /usr/bin/lrccon*.tmp >/dev/null 2>&1 && fail "scratch files in /usr/bin"

echo "-- remove"
DEBIAN_FRONTEND=noninteractive apt-get remove -y -q tesmoro tesmoro-audio </dev/null
installed_here=0
for package in tesmoro tesmoro-audio; do
    ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        fail "$package is still installed"
done
for path in /usr/bin/tesmoro /usr/bin/tesmoro-split "$desktop" "$metainfo" "$man_page" \
    /usr/share/man/man1/tesmoro.1.gz "$module"; do
    [ ! -e "$path" ] || fail "$path is left after removing the package"
done
echo "-- package checks passed"
