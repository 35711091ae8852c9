#!/bin/sh
# Builds every *Fuzz.cpp of the project as a libFuzzer target in its own tree (default build-fuzz).
# Uses clang-16 with its libFuzzer runtime (tools/setup --fuzz installs both); another clang can be
# named with CC and CXX. Without a clang the fuzz targets are skipped and the script succeeds.
#
#   tools/fuzz/build.sh [build folder]        JOBS=n limits the parallel compiles
set -e
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-fuzz}
cc=${CC:-clang-16}
cxx=${CXX:-clang++-16}
if ! command -v "$cxx" >/dev/null 2>&1 || ! command -v "$cc" >/dev/null 2>&1; then
    echo "$cxx not found (tools/setup --fuzz installs it): fuzz targets skipped"
    exit 0
fi
cmake -S "$root/tools/fuzz" -B "$build" -G Ninja -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
targets=$(cut -d= -f1 "$build/fuzz-targets.txt")
if [ -z "$targets" ]; then
    echo "no fuzz targets"
    exit 0
fi
cmake --build "$build" --target $targets ${JOBS:+-j "$JOBS"}
echo "built: $targets"
