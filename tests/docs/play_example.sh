#!/bin/sh
# The example stage of docs/authoring.md, packed, served and played the way
# that guide says: plumora-pack, plumora-serve on a free port, and the game
# with docs/example/play.txt, on a first run. Fails when any of them fails or
# the script's screenshot is missing.
#   play_example.sh SOURCE_DIR PACK SERVE PLUMORA WORK
set -eu
src=$1 pack=$2 serve=$3 plumora=$4 work=$5
rm -rf "$work" && mkdir -p "$work" && cd "$work"

"$pack" --content "$src/docs/example" --resources "$src/resources" --out served --no-raster-cache

"$serve" --root served --quiet > serve.out &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
i=0
until grep -q '^Serving ' serve.out 2>/dev/null; do
  i=$((i + 1)); [ $i -lt 100 ] || { echo "plumora-serve did not start" >&2; exit 1; }
  sleep 0.1
done
address=$(sed -n 's|^Serving .* at \(http://[^ ]*\)/$|\1|p' serve.out)

echo '{}' > settings.json
"$plumora" --settings settings.json --data-folder data --cache-folder cache --pictures-folder pictures \
  --ads off --content-address "$address" --script "$src/docs/example/play.txt"
test -s example_tops.png
