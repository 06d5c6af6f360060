#!/bin/sh
# A tap in the play scene survives a SIGKILL two seconds later: the program
# dresses an item and waits; once the tap's screenshot exists it is killed,
# and the saved look must already hold the item. A second run goes back into
# the stage (asked to reset, as a stage played before) and keeps it; there a
# tap, Undo, Redo and Undo each reach the saved file.
#   kill_after_tap.sh PLUMORA RUN_FOLDER SCRIPT_FOLDER
set -u
exe=$1 run=$2 scripts=$3
rm -rf "$run" && mkdir -p "$run" && cd "$run" || exit 1
echo '{}' > settings.json
args="--settings $run/settings.json --data-folder $run/data --cache-folder $run/cache --pictures-folder $run/pictures --ads off"
"$exe" $args --script "$scripts/kill_after_tap.txt" &
pid=$!
i=0
while [ ! -f tapped.png ] && [ $i -lt 1500 ] && kill -0 $pid 2>/dev/null; do sleep 0.1; i=$((i + 1)); done
if [ ! -f tapped.png ]; then
  echo "the tap was never made"; kill -9 $pid 2>/dev/null; exit 1
fi
sleep 2
kill -9 $pid
wait $pid 2>/dev/null
saved() { grep -q '"sweetie_Top_selected": *"tee"' data/preferences.json; }
if ! saved; then
  echo "the tap was lost:"; grep -o '"sweetie_Top_[a-z]*": *"[^"]*"' data/preferences.json; exit 1
fi
top() { grep -o '"sweetie_Top_selected": *"[a-z]*"' data/preferences.json | sed 's/.*"\([a-z]*\)"$/\1/'; }
"$exe" $args --script "$scripts/after_kill.txt" &
pid=$!
seen=$(top)
while kill -0 $pid 2>/dev/null; do
  now=$(top)
  case "$seen" in *"$now") ;; *) seen="$seen $now" ;; esac
  sleep 0.2
done
wait $pid || { echo "the second run failed"; exit 1; }
test -f relaunched.png || { echo "the second run never reached the stage"; exit 1; }
[ "$seen" = "tee tank tee tank tee" ] || { echo "the saved item went: $seen"; exit 1; }
echo "the tap survived the kill; the saved item went: $seen"
