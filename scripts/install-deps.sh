#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the tools need.
# Packages already present are skipped, so a second run costs a few seconds.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  clang libclang-rt-14-dev
  qt6-base-dev qt6-translations-l10n libqt6svg6
  libgtest-dev libgmock-dev libbenchmark-dev
  libpugixml-dev zlib1g-dev libxlsxwriter-dev libminizip-dev
  fonts-liberation2 fonts-dejavu-core
  xvfb xauth poppler-utils
  at-spi2-core python3-pyatspi dbus-daemon openbox
  python3-openpyxl python3-xlrd gnumeric libreoffice-calc-nogui locales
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

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
