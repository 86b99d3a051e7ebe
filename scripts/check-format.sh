#!/usr/bin/env bash
# Checks that C++ sources follow the project's .clang-format. With a git revision
# as argument only the files changed since it are checked, else every tracked one.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
if [ $# -gt 0 ]; then
  mapfile -t files < <(git diff --name-only --diff-filter=ACMR "$1" -- '*.cpp' '*.h' '*.cc')
else
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.cc')
fi
[ ${#files[@]} -eq 0 ] && exit 0
clang-format --dry-run --Werror "${files[@]}"
echo "format: ${#files[@]} files follow .clang-format"
