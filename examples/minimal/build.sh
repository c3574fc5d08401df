#!/usr/bin/env bash
# Packs the minimal game: build.sh XPACK OUT [SCRIPTS]. OUT/src is the package source, OUT/package
# the package folder xclient runs. SCRIPTS (default: scripts/ here) holds the script packs; xpack
# refuses a script that does not compile.
set -euo pipefail
xpack=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
scripts=${3:-$here/scripts}
src="$out/src"
rm -rf "$src" "$out/package"
mkdir -p "$out"
cp -r "$here/package-src" "$src"
# The version list names every bundle and script pack the client may load.
list="$src/pack/rawpack/local_res.json"
"$xpack" scripts --source "$scripts" --out "$src" --version-list "$list"
"$xpack" shaders --list "$here/shaders.json" --out "$src" --version-list "$list"
ugui="$src/assetbundle/android/ugui"
mkdir -p "$ugui/uiatlas" "$ugui/uiprefab/minimal"
"$xpack" bundle --source "$here/ui" --description "$here/ui/atlas.json" --out "$ugui/uiatlas/minimal" \
  --version-list "$list" --root "$src"
"$xpack" bundle --source "$here/ui" --description "$here/ui/main.json" --out "$ugui/uiprefab/minimal/main" \
  --version-list "$list" --root "$src"
# The model bundles the Lua start waits for (the model textures and the circle shadow), then the
# manifest of the model and effect tree.
models="$src/assetbundle/android/model_and_effect"
mkdir -p "$models/model/other"
for m in model_auxtex:model/model_auxtex circleshadow:model/other/circleshadow; do
  "$xpack" bundle --source "$here/models/${m%%:*}" --description "$here/models/${m%%:*}/${m%%:*}.json" \
    --out "$models/${m#*:}" --version-list "$list" --root "$src"
done
"$xpack" manifest --root "$models" --name "model_and_effect/model_and_effect" \
  --out "$models/model_and_effect" --version-list "$list" --package "$src"
# The scene manifest the Lua start waits for; this game has no scenes.
maps="$src/assetbundle/android/map"
mkdir -p "$maps"
"$xpack" manifest --root "$maps" --name "map/map" --out "$maps/map" --version-list "$list" --package "$src"
# The packaged resource version (1000) and level the first start stores.
"$xpack" versions --out "$src" --version 1000 --level 1
# The package: the configuration scripts and the version list are stored scrambled under the pack
# time, as the client reads them.
"$xpack" package --source "$src" --out "$out/package" --id com.example.minimal \
  --text platform/platform.lua --text 'scriptspak/*.lua' --text pack/rawpack/local_res.json --text misc/loading.lua
