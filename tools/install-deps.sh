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
    xvfb xauth xdotool x11-utils hyperfine imagemagick openbox
    dbus at-spi2-core python3-gi gir1.2-atspi-2.0
    desktop-file-utils appstream dpkg-dev file man-db lintian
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

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" </dev/null
