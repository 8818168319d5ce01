#!/usr/bin/env bash
# Builds v02c with profile-guided optimisation (GCC) into one build directory, in two
# stages: an instrumented build, training runs, then the optimised build in the same
# directory (so the profile's file names match the objects). The training runs translate
# every .v02 under examples/ and tests/ and, when ../shared/bench/gen.py is there, a
# generated unit of 100,000 lines, each with -q -y -x and -q -y -x -s. The result is
# <build dir>/v02c; its outputs are those of a plain build (the switches change how the
# compiler lays out code, not what it computes).
#
#   bash bench/pgo_build.sh [build dir, default build-pgo]
set -euo pipefail

cd "$(dirname "$0")/.."
root=$(pwd)
build=$(realpath -m "${1:-build-pgo}")
profile="$build/profile"
train="$build/training"
gen="$root/../shared/bench/gen.py"

rm -rf "$profile" "$train"
mkdir -p "$profile" "$train"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release \
  "-DCMAKE_CXX_FLAGS_RELEASE=-O3 -DNDEBUG -fprofile-generate -fprofile-dir=$profile -fprofile-update=single" \
  -DCMAKE_EXE_LINKER_FLAGS=-fprofile-generate >/dev/null
cmake --build "$build" --target v02c -j2 >/dev/null

sources=()
while IFS= read -r f; do sources+=("$f"); done < <(find examples tests -name '*.v02' | sort)
if [ -f "$gen" ]; then
  python3 "$gen" --lang v02 --lines 100000 --classes 200 -o "$train/generated.v02" >/dev/null 2>&1
  sources+=("$train/generated.v02")
fi
for source in "${sources[@]}"; do
  for switches in "-q -y -x" "-q -y -x -s"; do
    # Sources with errors are part of the training too; their exit codes do not matter.
    # shellcheck disable=SC2086
    "$build/v02c" $switches -n "$train" "$source" >/dev/null 2>&1 || true
  done
done

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release \
  "-DCMAKE_CXX_FLAGS_RELEASE=-O3 -DNDEBUG -fprofile-use -fprofile-dir=$profile -fprofile-correction -Wno-missing-profile" \
  -DCMAKE_EXE_LINKER_FLAGS= >/dev/null
cmake --build "$build" --target v02c -j2 >/dev/null
echo "$build/v02c"
