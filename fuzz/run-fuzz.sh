#!/usr/bin/env bash
# Builds the fuzz preset and runs one libFuzzer target for SECONDS (default 600) over its seeds.
# Usage: fuzz/run-fuzz.sh TARGET [SECONDS]     TARGET: image, plist, mapping_json, properties, particle, tmx,
#                                              cocobin, timeline, csb, skeleton_json, skeleton_binary, atlas, richtext,
#                                              uifile
#        JOBS=N runs N fuzzing processes side by side.
# Findings land in fuzz/corpus-run/artifacts/TARGET/; the grown corpus stays in fuzz/corpus-run/TARGET/.
set -euo pipefail
cd "$(dirname "$0")/.."
target="${1:?usage: fuzz/run-fuzz.sh image|plist|mapping_json|properties|particle|tmx|cocobin|timeline|csb|skeleton_json|skeleton_binary|atlas|richtext|uifile [SECONDS]}"
seconds="${2:-600}"
jobs="${JOBS:-1}"

case "$target" in
  image) seeds="tests/fixtures/image fuzz/seeds/image" max_len=65536 ;;
  plist) seeds=fuzz/seeds/plist max_len=16384 ;;
  mapping_json) seeds=fuzz/seeds/mapping_json max_len=16384 ;;
  properties) seeds=fuzz/seeds/properties max_len=16384 ;;
  particle) seeds=fuzz/seeds/particle max_len=16384 ;;
  tmx) seeds="fuzz/seeds/tmx tests/fixtures/tilemaps" max_len=16384 ;;
  skeleton_json) seeds=fuzz/seeds/skeleton_json max_len=65536 ;;
  skeleton_binary) seeds=fuzz/seeds/skeleton_binary max_len=65536 ;;
  atlas) seeds=fuzz/seeds/atlas max_len=16384 ;;
  cocobin) seeds=fuzz/seeds/cocobin max_len=8192 ;;
  timeline) seeds=fuzz/seeds/timeline max_len=8192 ;;
  csb) seeds="" max_len=16384 ;;  # converter output of the XML fixtures, made below
  richtext) seeds=fuzz/seeds/richtext max_len=4096 ;;
  uifile) seeds=fuzz/seeds/uifile max_len=16384 ;;
  *) echo "unknown target $target" >&2; exit 2 ;;
esac

export CCACHE_BASEDIR="$PWD"
# Several targets started side by side share the build tree: one configures and builds at a time.
mkdir -p build
exec 9>build/.fuzz-build.lock
flock 9
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "fuzz_$target"
[ "$target" = csb ] && cmake --build --preset fuzz --target csd2csb
flock -u 9
exec 9>&-

corpus=fuzz/corpus-run/$target
artifacts=fuzz/corpus-run/artifacts/$target
mkdir -p "$corpus" "$artifacts"
for folder in $seeds; do cp -n "$folder"/* "$corpus"/ 2>/dev/null || true; done
if [ "$target" = csb ]; then
  for document in tests/fixtures/studio/*.csd; do
    name=$(basename "$document" .csd)
    build/fuzz/tools/csd2csb "$document" "$corpus/seed_$name.csb" >/dev/null
  done
fi

args=(
  "$corpus"
  -max_total_time="$seconds"
  -max_len="$max_len"
  -timeout=20
  -rss_limit_mb=3072
  -close_fd_mask=1            # the engine logs every refusal to stdout
  -artifact_prefix="$artifacts/"
  -print_final_stats=1
)
[ -f "fuzz/$target.dict" ] && args+=(-dict="fuzz/$target.dict")
if [ "$jobs" -gt 1 ]; then
  args+=(-fork="$jobs" -ignore_crashes=1)
fi
exec "build/fuzz/fuzz/fuzz_$target" "${args[@]}"
