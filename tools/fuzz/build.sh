#!/bin/sh
# Builds every *Fuzz.cpp of the project as a libFuzzer target in its own tree (default build-fuzz).
# Needs clang; without it the fuzz targets are skipped and the script succeeds.
#
#   tools/fuzz/build.sh [build folder]
set -e
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-fuzz}
if ! command -v clang++ >/dev/null 2>&1 || ! command -v clang >/dev/null 2>&1; then
    echo "clang not found: fuzz targets skipped"
    exit 0
fi
cmake -S "$root/tools/fuzz" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
targets=$(cut -d= -f1 "$build/fuzz-targets.txt")
if [ -z "$targets" ]; then
    echo "no fuzz targets"
    exit 0
fi
cmake --build "$build" --target $targets
echo "built: $targets"
