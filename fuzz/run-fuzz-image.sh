#!/usr/bin/env bash
# Builds the fuzz preset and runs fuzz_image for SECONDS (default 600) over our own image fixtures.
# Usage: fuzz/run-fuzz-image.sh [SECONDS]      JOBS=N runs N fuzzing processes side by side.
# Findings land in fuzz/corpus-run/artifacts/; the grown corpus stays in fuzz/corpus-run/image/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
jobs="${JOBS:-1}"

export CCACHE_BASEDIR="$PWD"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_image

corpus=fuzz/corpus-run/image
artifacts=fuzz/corpus-run/artifacts
mkdir -p "$corpus" "$artifacts"
cp -n tests/fixtures/image/* "$corpus"/ 2>/dev/null || true

args=(
  "$corpus"
  -dict=fuzz/image.dict
  -max_total_time="$seconds"
  -max_len=65536
  -timeout=20
  -rss_limit_mb=3072
  -close_fd_mask=1            # the engine logs every refusal to stdout
  -artifact_prefix="$artifacts/"
  -print_final_stats=1
)
if [ "$jobs" -gt 1 ]; then
  args+=(-fork="$jobs" -ignore_crashes=1)
fi
exec build/fuzz/fuzz/fuzz_image "${args[@]}"
