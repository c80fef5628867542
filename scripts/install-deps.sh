#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Corvane
# need, when they are missing. Uses sudo when not run as root.
set -euo pipefail

packages=(
    g++ cmake make pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
    libsqlcipher-dev sqlcipher libssl-dev libsodium-dev libxlsxwriter-dev libicu-dev libzip-dev libfreexl-dev
    fonts-noto-cjk
    qt6-charts-dev libqt6opengl6-dev librsvg2-bin
    xvfb xauth xdotool python3-xlrd python3-xlsxwriter python3-xlwt python3-openpyxl
    dbus-daemon at-spi2-core python3-gi
    desktop-file-utils appstream
    postgresql-15 postgresql-contrib libpq-dev ca-certificates openssl
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
