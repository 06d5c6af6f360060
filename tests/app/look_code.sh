#!/bin/sh
# A look through its code: a first run dresses the first demo stage and
# presses Code; the code read from the log is given to a second run on fresh
# folders with --look, and typed into the main menu's code field in a third.
# Both must save the same look keys for that stage as the first.
#   look_code.sh PLUMORA RUN_FOLDER SCRIPT_FOLDER
set -u
exe=$1 run=$2 scripts=$3
rm -rf "$run" && mkdir -p "$run" && cd "$run" || exit 1
echo '{}' > settings.json
folders() { echo "--settings $run/settings.json --data-folder $run/$1/data --cache-folder $run/$1/cache --pictures-folder $run/$1/pictures --ads off"; }
# The stage's saved keys (its look: worn items, colours, odd eyes, linked colours;
# and its version, played and favourite marks), one a line, sorted.
look() {
  python3 -c '
import json, sys
keys = json.load(open(sys.argv[1]))
for k in sorted(keys):
    if k.startswith("sweetie_"):
        print(k, json.dumps(keys[k]))' "$1/data/preferences.json"
}
"$exe" $(folders first) --script "$scripts/look_code_make.txt" || { echo "the first run failed"; exit 1; }
code=$(grep -o 'Look code: [0-9A-Z]*' first/data/plumora.log | tail -1 | sed 's/Look code: //')
[ -n "$code" ] || { echo "no look code in the log"; exit 1; }
echo "the code: $code (${#code} letters)"
[ ${#code} -le 80 ] || { echo "the code is longer than 80 letters"; exit 1; }
look first > first.keys
[ "$(grep -c _selected first.keys)" -ge 5 ] || { echo "too few saved items:"; cat first.keys; exit 1; }
"$exe" $(folders second) --look "$code" --script "$scripts/look_code_start.txt" || { echo "the --look run failed"; exit 1; }
look second > second.keys
diff first.keys second.keys || { echo "the --look run saved another look"; exit 1; }
sed "s/@CODE@/$code/" "$scripts/look_code_type.txt" > typed.txt
"$exe" $(folders third) --script typed.txt || { echo "the typed run failed"; exit 1; }
look third > third.keys
diff first.keys third.keys || { echo "the typed code saved another look"; exit 1; }
echo "the same $(wc -l < first.keys) look keys after --look and after typing the code"
