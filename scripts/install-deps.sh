#!/usr/bin/env bash
# Installs every Debian 12 package the build and the tests need. Safe to run again.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build pkg-config git clang-format ccache lld
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qtbase5-dev qtbase5-dev-tools libdtkwidget-dev libdtkcore-dev
  fcitx-libs-dev fcitx-bin fcitx-modules fcitx-data fcitx-module-dbus fcitx-module-x11
  protobuf-compiler libprotobuf-dev python3-protobuf
  libgrpc++-dev protobuf-compiler-grpc python3-grpcio libconcurrentqueue-dev
  libcurl4-openssl-dev zlib1g-dev libzip-dev libjsoncpp-dev libtinyxml2-dev libssl-dev openssl
  portaudio19-dev libx11-dev libxtst-dev
  xvfb dbus dbus-x11 python3-dbus python3-gi
  xdotool imagemagick x11-utils x11-xserver-utils libnss-wrapper fontconfig fonts-wqy-microhei
  fonts-noto-cjk fonts-dejavu-core
  python3 rime-data-pinyin-simp rime-data-wubi rime-data-stroke opencc
  libzinnia-dev tegaki-zinnia-simplified-chinese
  libpocketsphinx-dev pocketsphinx-en-us espeak-ng sox
  pulseaudio libasound2-plugins fcitx-module-kimpanel
  libgooglepinyin0-dev fcitx-googlepinyin
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
