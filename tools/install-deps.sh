#!/usr/bin/env bash
# Installs the Debian 12 packages Tesmoro needs to build, test and package; only
# what is missing, with sudo when not run as root.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    clang clang-format libclang-rt-14-dev
    qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev
    fonts-wqy-microhei fonts-arphic-uming
    qt6-gtk-platformtheme
    librsvg2-bin imagemagick
    xvfb xauth xdotool x11-utils hyperfine openbox
    dbus at-spi2-core python3-gi gir1.2-atspi-2.0 gir1.2-gtk-3.0
    desktop-file-utils appstream dpkg-dev file man-db lintian
    libavformat-dev libavcodec-dev libavutil-dev ffmpeg mp3splt
    mkvtoolnix lame sox libsox-fmt-mp3
    strace util-linux flac
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

# sudo clears the environment, so the setting goes through env on its far side; as
# root env runs apt-get directly.
as_root=(env DEBIAN_FRONTEND=noninteractive)
if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo "${as_root[@]}")
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
