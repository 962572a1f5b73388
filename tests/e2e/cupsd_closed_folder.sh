#!/bin/sh
# The test print server below a folder only its owner can enter (a mode 0700
# home, a mktemp -d): a job printed on its capture queue must still arrive.
# Runs as whoever runs the tests; under root this is the case where the
# backend, run as another user, could not reach its folders.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
closed=$(mktemp -d "${TMPDIR:-/tmp}/velotyp-closed-XXXXXX")
trap '"$here/cupsd.sh" stop "$closed/c" >/dev/null 2>&1 || true; rm -rf "$closed"' EXIT
chmod 0700 "$closed"
server=$("$here/cupsd.sh" start "$closed/c")
printf 'closed\n' >"$closed/job.txt"
env -u PRINTER -u LPDEST CUPS_SERVER="$server" lp -d capture -t closed "$closed/job.txt" >/dev/null
i=0
while ! ls "$closed/c/jobs/"job-*.pdf >/dev/null 2>&1; do
    i=$((i + 1))
    if [ $i -gt 200 ]; then
        echo "no job arrived" >&2
        tail -n 20 "$closed/c/log/error_log" >&2 || true
        exit 1
    fi
    sleep 0.05
done
cmp -s "$closed/job.txt" "$closed/c/jobs/"job-*.pdf
