#!/usr/bin/env bash
# Takes data/velotyp-window.png again: the window as a new user sees it on a
# machine without printers, after a clean start with built-in settings and
# two printouts waiting in a paused queue. Everything it starts (Xvfb, a tray
# host, the program) runs in a scratch folder of its own, removed at the end.
#
#   data/screenshot.sh [VELOTYP]
#
# VELOTYP is the program to show, by default build/app/velotyp.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
program=$(realpath "${1:-$repo/build/app/velotyp}")
[[ -x $program ]] || { echo "screenshot: $program is not built" >&2; exit 1; }
for tool in Xvfb icewm xdotool import; do
    command -v "$tool" >/dev/null 2>&1 \
        || { echo "screenshot: $tool is missing; run scripts/setup.sh --no-build" >&2; exit 1; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/velotyp-shot.XXXXXX")
pids=()
cleanup() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# A home of its own: a copy of the program in a folder the user may write
# keeps its INI file beside it, so nothing of the developer's settings shows.
# The queue shows whole paths: where a mount namespace of the program's own
# can be had, that home is shown where a user's would lie, /home/jana, and
# not under the scratch folder.
homes=$scratch/homes
home=$homes/jana
mkdir -p "$home/bin" "$home/tlac" "$scratch/runtime"
shown=$home
namespace=()
own_root=(); [[ $EUID -eq 0 ]] || own_root=(--map-root-user)
if [[ -d /home ]] && unshare --mount "${own_root[@]}" \
        sh -c 'mount --bind "$1" /home' sh "$homes" 2>/dev/null; then
    shown=/home/jana
    namespace=(unshare --mount "${own_root[@]}" sh -c 'mount --bind "$1" /home && shift && exec "$@"'
               sh "$homes")
fi
chmod 0700 "$scratch/runtime"
cp "$program" "$home/bin/velotyp"
# Built-in settings but for the window staying open, the printer chosen and
# the folder watched; a folder relative to the home keeps the scratch folder's
# name out of the picture.
printf '[Path]\nPath1=tlac/*.prn\n[System]\nMinimize=0\nPrinter=PDF\n' >"$home/bin/velotyp.ini"
printf 'Fakt\xa0ra 2026/0412\r\n' >"$home/tlac/faktura-0412.prn"
printf 'Zoznam tovaru\r\n' >"$home/tlac/zoznam-tovaru.prn"
touch -d '1 minute ago' "$home/tlac/"*.prn

exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1024x768x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 10 -u "$fd" display || { echo "screenshot: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$display
env=(env -i "HOME=$shown" "PATH=/usr/bin:/bin" "LANG=sk_SK.UTF-8" "LC_ALL=C.UTF-8"
     "DISPLAY=$DISPLAY" "XDG_RUNTIME_DIR=$scratch/runtime" "CUPS_SERVER=$scratch/no-cups.sock")
"${env[@]}" icewm >"$scratch/icewm.log" 2>&1 &
pids+=($!)
sleep 2
(cd "$home" && exec "${namespace[@]}" "${env[@]}" sh -c 'cd "$1" && exec "$1/bin/velotyp"' sh "$shown" \
    >"$scratch/velotyp.log" 2>&1) &
pids+=($!)

window=""
for _ in $(seq 1 50); do
    window=$(xdotool search --onlyvisible --name '^Velotyp' 2>/dev/null | head -n 1 || true)
    [[ -n $window ]] && break
    sleep 0.2
done
[[ -n $window ]] || { cat "$scratch/velotyp.log" >&2; echo "screenshot: no window" >&2; exit 1; }
# Paused before the first tick prints anything, then time for the queue.
xdotool windowactivate --sync "$window" key --clearmodifiers alt+p
sleep 7
import -frame -window "$window" "$repo/data/velotyp-window.png"
echo "screenshot: wrote data/velotyp-window.png"
