#!/usr/bin/env bash
# Regenerates the JSON node files of tests/fixtures/studio/nodes/, the compact twins of
# tests/fixtures/studio/*.json (plain ".csb" and zlib "_z.csb") and the compact fuzz seeds in
# fuzz/seeds/cocobin/. Needs python3.
set -euo pipefail
cd "$(dirname "$0")/../.."
tool=tools/studio-fixtures/make_cocobin.py
# The XML scene documents of the scene-file tests (and the JSON twin of one of them), and the
# images, sheet, particles and maps they use.
python3 tools/studio-fixtures/make_csd.py tests/fixtures/studio
python3 tools/studio-fixtures/make_scene_assets.py tests/fixtures/studio
# The older UI files of the UI-file reader (versions 0.2.4.0 and 1.6.0.0).
python3 tools/studio-fixtures/make_ui_files.py tests/fixtures/studio
# The JSON node files of the loader, in a folder of their own (not UI files: no compact twins).
python3 tools/studio-fixtures/make_jsonnode.py tests/fixtures/studio/nodes
# The script tests load one scene as a binary file: csd2csb (built with the engine) compiles it.
csd2csb="${CSD2CSB:-build/default/tools/csd2csb}"
"$csd2csb" tests/fixtures/studio/timeline.csd tests/fixtures/studio/timeline.csb
mkdir -p fuzz/seeds/cocobin
for json in tests/fixtures/studio/*.json; do
  base="${json%.json}"
  python3 "$tool" "$json" "$base.csb"
  python3 "$tool" "$json" "${base}_z.csb" --zlib
  cp "$base.csb" "${base}_z.csb" fuzz/seeds/cocobin/
done
python3 tools/studio-fixtures/make_scene_fixtures.py tests/fixtures/scenereader
# The UI-file fuzzer starts from the UI files in both forms.
mkdir -p fuzz/seeds/uifile
cp tests/fixtures/studio/ui_v*.json tests/fixtures/studio/ui_v*.csb tests/fixtures/scenereader/legacy_ui.* \
  fuzz/seeds/uifile/
