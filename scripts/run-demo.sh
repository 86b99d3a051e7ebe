#!/usr/bin/env bash
# Builds Kestime, starts a private headless fcitx (Xvfb + its own D-Bus session
# bus, nothing of the desktop is touched) with the build tree's module, types
# the given letters (default "nihao") and prints the preedit and candidates
# after every key and the committed text.
#
#   bash scripts/run-demo.sh             # types "nihao", then space
#   bash scripts/run-demo.sh zhongguo    # any pinyin
#   BUILD_DIR=build-demo bash scripts/run-demo.sh
#
# Installing into a real desktop fcitx 4 (Debian 12, as root):
#   cmake -S . -B build -G Ninja -DCMAKE_INSTALL_PREFIX=/usr
#   cmake --build build && cmake --install build
# This puts fcitx-kestime.so into fcitx's add-on folder
# (/usr/lib/x86_64-linux-gnu/fcitx), its add-on descriptions into
# /usr/share/fcitx/addon, the input method into /usr/share/fcitx/inputmethod,
# the engine and the platform libraries into /usr/lib/kestime, the engine
# resources into /usr/share/fcitx-kestime/res and the icons into the hicolor
# theme. Then restart fcitx (`fcitx -r`) and add "Kestime" in
# fcitx-configtool. Without root, the build tree's module also loads from
# the user add-on folders: link <build>/fcitx-devtree/addon and
# <build>/fcitx-devtree/lib to ~/.config/fcitx/addon and ~/.config/fcitx/lib.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
TEXT=${1:-nihao}

if [ "${SKIP_DEPS:-0}" != 1 ]; then
  bash scripts/install-deps.sh >/dev/null
fi
cmake -S . -B "$BUILD_DIR" -G Ninja >/dev/null
cmake --build "$BUILD_DIR" --target fcitx-kestime-devtree >/dev/null
exec /usr/bin/python3 tests/e2e/demo.py --devtree "$BUILD_DIR/fcitx-devtree" "$TEXT"
