#!/usr/bin/env bash
# Kept for habit: the image target through fuzz/run-fuzz.sh.  Usage: fuzz/run-fuzz-image.sh [SECONDS]
exec "$(dirname "$0")/run-fuzz.sh" image "$@"
