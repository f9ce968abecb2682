#!/usr/bin/env bash
# Gathers real OBJ files made by other programs from Debian packages (games, CAD, science, examples), and
# turns FlightGear's and OpenCity's AC3D models into OBJ with assimp (which keeps their polygons as written),
# so that the model readers and the polygon cutter can be run over a thousand real files.
#   bench/make-real-obj-corpus.sh FOLDER
# leaves FOLDER/debs (the packages), FOLDER/x (their files), FOLDER/ac2obj (the converted models) and
# FOLDER/files.txt, one OBJ path a line. Needs apt-get (run 'apt-get update' once) and assimp-utils.
set -euo pipefail
out=$(mkdir -p "$1" && cd "$1" && pwd)
pkgs=(minetest-mod-homedecor redeclipse-data minetest-mod-pipeworks neverball-common cura etw-data bouncy
  assimp-testmodels stellarium-data minetest-mod-moreblocks linuxcnc-uspace gravitywars qt3d5-examples
  openfoam-examples minetest-data sumo-tools libsimbody-dev uranium-plugins brutalchess
  qtdatavisualization5-examples gltron minetest-mod-mesecons structure-synth performous minetest-mod-3d-armor
  dustracing2d-data opencity-data flightgear-data-models flightgear-data-ai)
mkdir -p "$out/debs" "$out/x" "$out/ac2obj"
(cd "$out/debs" && for p in "${pkgs[@]}"; do ls "${p}"_*.deb >/dev/null 2>&1 || apt-get download "$p" >/dev/null 2>&1 || echo "no package $p" >&2; done)
for d in "$out"/debs/*.deb; do
  n=$(basename "$d" .deb); n=${n%%_*}
  [ -d "$out/x/$n" ] || dpkg-deb -x "$d" "$out/x/$n"
done
# AC3D models through assimp: one OBJ each, named after the model's path.
find "$out/x" -iname '*.ac' -print0 | while IFS= read -r -d '' f; do
  o="$out/ac2obj/$(echo "${f#"$out"/x/}" | tr '/ ' '__').obj"
  [ -s "$o" ] || timeout 60 assimp export "$f" "$o" >/dev/null 2>&1 || rm -f "$o"
done
# Only files that hold a face: some packages name Windows object files .obj.
{ find "$out/x" -iname '*.obj' -type f; find "$out/ac2obj" -name '*.obj' -type f; } |
  while IFS= read -r f; do grep -qam1 '^[[:space:]]*f[[:space:]]' "$f" && echo "$f"; done | sort > "$out/files.txt"
echo "$(wc -l < "$out/files.txt") OBJ files in $out/files.txt"
