#!/usr/bin/env bash
# The exports of both examples and of a generated product of 10^4
# instances, in every form the export writes, checked with the Khronos glTF
# validator (npm gltf-validator, pinned by tools/gltf-validate's lockfile).
# Any error or warning fails the step. The gripper is then loaded with
# three.js in headless Chromium and checked as a person would see it.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/ensure-packages.sh
zem_ensure_packages gltf-validator
if ! command -v npm >/dev/null 2>&1; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends npm
fi
(cd tools/gltf-validate && npm ci --no-audit --no-fund --loglevel=error)

kovex=build/tools/kovex
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A product of 10^4 leaf placements in 100 sub-assemblies.
node tools/gltf-validate/make-product.js "$work/product-src" 10000 >/dev/null
"$kovex" pack "$work/product-src" -o "$work/large.kovex" --time 1704067200 >/dev/null

files=()
for example in build/examples/sample.kovex build/examples/product.kovex "$work/large.kovex"; do
  name=$(basename "$example" .kovex)
  # Skipped technological representations are warned about on the standard error.
  "$kovex" export "$example" -o "$work/$name.glb" >/dev/null
  "$kovex" export "$example" -o "$work/$name.gltf" >/dev/null
  "$kovex" export "$example" -o "$work/$name-zup.glb" --units mm --up z --no-view >/dev/null
  "$kovex" export "$example" -o "$work/$name-packed.glb" --instancing --compress >/dev/null
  "$kovex" export "$example" -o - --instancing >"$work/$name-stdout.glb" 2>/dev/null
  files+=("$work/$name.glb" "$work/$name.gltf" "$work/$name-zup.glb" "$work/$name-packed.glb" "$work/$name-stdout.glb")
done
node tools/gltf-validate/validate.js "${files[@]}"

# The gripper as a web viewer shows it: three.js's GLTFLoader (and its
# meshopt decoder) in headless Chromium.
node tools/gltf-validate/view-check.js "$work/product.glb" "$work/product.gltf" "$work/product-packed.glb" \
  "$work/product-stdout.glb"
