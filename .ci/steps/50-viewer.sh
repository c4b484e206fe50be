#!/usr/bin/env bash
# The page of kovex view in headless Chromium, as a person opens it: the
# gripper's page written to a file and served on the loopback address, and a
# small product in the export's shape with a view that hides a part. The
# screenshots stay in build/ (viewer-gripper.png, ...).
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/ensure-packages.sh
zem_ensure_packages viewer browser

kovex=build/tools/kovex
product=build/examples/product.kovex
out=build/viewer-check
mkdir -p "$out"
# The browser driver comes with the viewer's lockfile.
[ -d viewer/node_modules/puppeteer-core ] || (cd viewer && npm ci --no-audit --no-fund)

"$kovex" view "$product" -o build/viewer-gripper.html
"$kovex" tree "$product" --json > "$out/gripper.tree.json"
"$kovex" views "$product" --json > "$out/gripper.views.json"
check=(node viewer/test/check-page.mjs --tree "$out/gripper.tree.json" --views "$out/gripper.views.json"
       --colours viewer/test/gripper-colours.json)
echo "-- the gripper's page, opened from the file" >&2
"${check[@]}" --page build/viewer-gripper.html --screenshot build/viewer-gripper.png

echo "-- a product in the export's shape, with an occurrence hidden by its default view" >&2
node viewer/test/make-fixture.mjs "$out/fixture.glb"
node viewer/build.mjs --out "$out/fixture.html" --glb "$out/fixture.glb"
node viewer/test/check-page.mjs --page "$out/fixture.html" --tree "$out/fixture.tree.json" \
  --views "$out/fixture.views.json" --colours "$out/fixture.colours.json" --screenshot build/viewer-fixture.png

echo "-- the gripper's page, served" >&2
"$kovex" view "$product" --serve --port 0 > "$out/serve.out" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
url=""
for _ in $(seq 300); do
  url=$(grep -o 'http://127\.0\.0\.1:[0-9]*/' "$out/serve.out" || true)
  [ -n "$url" ] && break
  sleep 0.1
done
[ -n "$url" ] || { echo "kovex view --serve printed no URL:" >&2; cat "$out/serve.out" >&2; exit 1; }
"${check[@]}" --url "$url" --screenshot build/viewer-gripper-served.png
node viewer/test/check-server.mjs "$url"
kill -INT "$server"
status=0
wait "$server" || status=$?
trap - EXIT
grep -q '^Stopped\.$' "$out/serve.out" && [ "$status" -eq 0 ] ||
  { echo "kovex view --serve did not stop cleanly on Ctrl-C (status $status):" >&2; cat "$out/serve.out" >&2; exit 1; }
echo "ok   kovex view --serve stops on Ctrl-C" >&2
