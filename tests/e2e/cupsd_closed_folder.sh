#!/bin/sh
# The test print server below a folder only its owner can enter (a mode 0700
# home, a mktemp -d): a job printed on its capture queue must still arrive.
# Runs as whoever runs the tests; under root this is the case where the
# backend and a driver's filters, run as another user, could not reach their
# folders. The second queue has a driver, so its job passes through filters.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
closed=$(mktemp -d "${TMPDIR:-/tmp}/velotyp-closed-XXXXXX")
# Where the server goes when lp cannot enter the closed folder.
VELOTYP_CUPSD_OUTSIDE=$(mktemp -d /tmp/velotyp-outside-XXXXXX)
export VELOTYP_CUPSD_OUTSIDE
chmod 0711 "$VELOTYP_CUPSD_OUTSIDE"
trap '"$here/cupsd.sh" stop "$closed/c" >/dev/null 2>&1 || true; rm -rf "$closed" "$VELOTYP_CUPSD_OUTSIDE"' EXIT
chmod 0700 "$closed"
server=$("$here/cupsd.sh" start "$closed/c")
export CUPS_SERVER="$server"
unset PRINTER LPDEST
printf 'closed\n' >"$closed/job.txt"

wait_for() {
    i=0
    while [ ! -e "$1" ]; do
        i=$((i + 1))
        if [ $i -gt 400 ]; then
            echo "no job arrived as $1" >&2
            tail -n 20 "$closed/c/log/error_log" >&2 || true
            exit 1
        fi
        sleep 0.05
    done
}

lp -d capture -t closed "$closed/job.txt" >/dev/null
wait_for "$closed/c/jobs/job-1.pdf"
cmp -s "$closed/job.txt" "$closed/c/jobs/job-1.pdf"

lpadmin -p driver -E -v "capture:$closed/c/jobs" -P /usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd \
    2>/dev/null
lp -d driver -t filtered "$closed/job.txt" >/dev/null
wait_for "$closed/c/jobs/job-2.pdf"
# The filters turned the text into a PDF of one page.
pdfinfo "$closed/c/jobs/job-2.pdf" | grep -q '^Pages: *1$'
