#!/bin/sh
# Memory and time of velotyp-print on files without a line feed: 10 MB and
# 1 GB of words, 1 GB of words each followed by a carriage return (one line
# overprinted without end), and a 2 GB sparse file (a page of text, then a hole
# the file system reads as NUL bytes, then a line of text), in font mode and in graphic
# mode, each printed to a PDF. Prints for each: wall seconds, peak resident
# size (/usr/bin/time's maximum resident set size), pages and PDF bytes.
# Target: under 100 MB whatever the file.
#
#   bench/long_lines.sh [BUILD_DIR]     (default: build beside this folder)
#
# The files go to TMPDIR (about 2 GB of it while the 1 GB files are measured).

set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
velotyp=$build/app/velotyp-print

if [ ! -x "$velotyp" ]; then
    echo "long_lines.sh: $velotyp not found; build the target velotyp-print first" >&2
    exit 1
fi
if [ ! -x /usr/bin/time ]; then
    echo "long_lines.sh: /usr/bin/time is needed (package time)" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# SIZE bytes of words and blanks, no line feed.
make_line() {
    awk 'BEGIN { for (i = 0; i < 100000; i++) printf "tlac subor strana suma faktura " }' \
        >"$work/block"
    block=$(wc -c <"$work/block")
    : >"$2"
    left=$1
    while [ "$left" -ge "$block" ]; do
        cat "$work/block"
        left=$((left - block))
    done >>"$2"
    head -c "$left" "$work/block" >>"$2"
}

make_line $((10 * 1024 * 1024)) "$work/10mb.prn"
make_line $((1024 * 1024 * 1024)) "$work/1gb.prn"
tr ' ' '\r' <"$work/1gb.prn" >"$work/1gb-returns.prn"
awk 'BEGIN { for (i = 0; i < 60; i++) printf "%079d\n", i }' >"$work/2gb-sparse.prn"
truncate -s 2G "$work/2gb-sparse.prn"
printf 'koniec\n' >>"$work/2gb-sparse.prn"

printf '%-16s %-8s %9s %9s %6s %12s\n' file mode seconds "peak MB" pages "PDF bytes"
for file in 10mb 1gb 1gb-returns 2gb-sparse; do
    for mode in font graphic; do
        stretch=0
        [ "$mode" = graphic ] && stretch=1
        printf '[System]\nStretch=%s\nLineSize=78\n' "$stretch" >"$work/velotyp.ini"
        rm -f "$work/out.pdf"
        /usr/bin/time -f '%e %M' -o "$work/time" \
            "$velotyp" --ini "$work/velotyp.ini" --pdf "$work/out.pdf" "$work/$file.prn" \
            >/dev/null 2>&1 || echo "long_lines.sh: $file in $mode mode failed" >&2
        read -r seconds kb <"$work/time"
        pages=$(pdfinfo "$work/out.pdf" 2>/dev/null | awk '/^Pages:/ { print $2 }')
        bytes=$(stat -c %s "$work/out.pdf" 2>/dev/null || echo 0)
        printf '%-16s %-8s %9s %9s %6s %12s\n' "$file" "$mode" "$seconds" \
            "$(awk -v kb="$kb" 'BEGIN { printf "%.1f", kb / 1024 }')" "${pages:-?}" "$bytes"
    done
done
