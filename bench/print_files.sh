#!/bin/sh
# Whole-file printing speed. Makes a 1000-page print file (66 lines of 80
# columns a page, form feeds between) and times, in the same run:
#   velotyp-print --pdf  in font mode (Stretch=0) and in graphic mode (Stretch=1)
#   texttopdf            cups-filters' text filter, run as CUPS runs it
#   enscript | ps2pdf    where installed
#   paps                 where installed; Debian's paps writes PostScript only,
#                        which is measured as it stands
# and prints pages per second, peak memory and bytes per page of each, and
# Velotyp's ratios to the others, with the targets.
#
#   bench/print_files.sh [BUILD_DIR]     (default: build beside this folder)
#
# RUNS (default 3) runs of each: the fastest time and the largest peak memory
# count. Peak memory is /usr/bin/time's maximum resident set size; CPU seconds
# (user + system) are shown beside the wall time, as they suffer less from
# other work on the machine.

set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
velotyp=$build/app/velotyp-print
runs=${RUNS:-3}
pages=1000

if [ ! -x "$velotyp" ]; then
    echo "print_files.sh: $velotyp not found; build the target velotyp-print first" >&2
    exit 1
fi
if [ ! -x /usr/bin/time ]; then
    echo "print_files.sh: /usr/bin/time is needed (package time)" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# Lines of words with the page and line number in front, exactly 80 columns.
awk -v pages=$pages 'BEGIN {
    split("tlac subor strana riadok suma dodavka faktura zakaznik polozka cena mnozstvo spolu", w, " ")
    srand(1)
    for (p = 1; p <= pages; p++) {
        if (p > 1) printf "\f"
        for (l = 1; l <= 66; l++) {
            s = sprintf("%04d/%02d ", p, l)
            while (length(s) < 80) s = s w[int(rand() * 12) + 1] " "
            print substr(s, 1, 80)
        }
    }
}' >"$work/LIST1.PRN"

printf '[System]\nStretch=0\nCodepage=852\n' >"$work/font.ini"
# At the full line width of 80 columns graphic mode draws PICA text as font
# mode does; at 78 every run goes through a bitmap stretched to its width.
printf '[System]\nStretch=1\nCodepage=852\nLineSize=78\n' >"$work/graphic.ini"

# Pages of a PDF or PostScript file.
count_pages() {
    case $1 in
        *.pdf) pdfinfo "$1" 2>/dev/null | awk '/^Pages:/ { print $2 }' ;;
        *) grep -c '^%%Page:' "$1" ;;
    esac
}

results=$work/results
: >"$results"

# measure NAME OUTPUT COMMAND...: runs the command RUNS times; it must write
# OUTPUT. Appends "NAME seconds cpu_seconds peak_kB pages bytes" to the results.
measure() {
    name=$1
    output=$2
    shift 2
    best=
    cpu=
    peak=0
    i=0
    while [ $i -lt "$runs" ]; do
        i=$((i + 1))
        rm -f "$output"
        if ! /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" >"$work/stdout" 2>"$work/stderr"; then
            echo "print_files.sh: $name failed:" >&2
            tail -n 5 "$work/stderr" >&2
            return 0
        fi
        read -r seconds user system kb <"$work/time"
        best=$(awk -v a="$best" -v b="$seconds" 'BEGIN { print (a == "" || b < a) ? b : a }')
        cpu=$(awk -v a="$cpu" -v b="$user" -v c="$system" 'BEGIN { print (a == "" || b + c < a) ? b + c : a }')
        [ "$kb" -gt "$peak" ] && peak=$kb
    done
    echo "$name $best $cpu $peak $(count_pages "$output") $(stat -c %s "$output")" >>"$results"
}

measure velotyp-font "$work/font.pdf" \
    "$velotyp" --ini "$work/font.ini" --pdf "$work/font.pdf" "$work/LIST1.PRN"
measure velotyp-graphic "$work/graphic.pdf" \
    "$velotyp" --ini "$work/graphic.ini" --pdf "$work/graphic.pdf" "$work/LIST1.PRN"

# texttopdf needs a driver for its page size and margins: with the generic PDF
# driver's A4 a sheet holds 66 lines of 80 columns at 6.5 lines and 11
# characters per inch, so it makes 1000 sheets as Velotyp does.
if [ -x /usr/lib/cups/filter/texttopdf ]; then
    measure texttopdf "$work/texttopdf.pdf" sh -c '
        PPD=/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd CHARSET=utf-8 \
        /usr/lib/cups/filter/texttopdf 1 bench LIST1.PRN 1 "PageSize=A4 lpi=6.5 cpi=11" "$1" >"$2"
    ' sh "$work/LIST1.PRN" "$work/texttopdf.pdf"
fi
if command -v enscript >/dev/null && command -v ps2pdf >/dev/null; then
    # 67 lines a page: the form feed after the 66th line ends the page.
    measure enscript+ps2pdf "$work/enscript.pdf" sh -c '
        enscript -q -B -f Courier10 -L 67 -M A4 --margins=36:36:18:18 -p - "$1" | ps2pdf - "$2"
    ' sh "$work/LIST1.PRN" "$work/enscript.pdf"
fi
if command -v paps >/dev/null; then
    measure paps "$work/paps.ps" sh -c '
        paps --font="Monospace 10" --lpi=6 --top-margin=10 --bottom-margin=10 "$1" >"$2"
    ' sh "$work/LIST1.PRN" "$work/paps.ps"
fi

awk -v pages=$pages '
    { name[NR] = $1; secs[NR] = $2; cpu[NR] = $3; out[NR] = $5
      rate[$1] = pages / $2; cpurate[$1] = pages / ($3 > 0 ? $3 : 0.01); mb[$1] = $4 / 1024
      bpp[$1] = $6 / ($5 > 0 ? $5 : 1) }
    END {
        printf "%-16s %7s %8s %8s %8s %12s %8s %11s\n", "", "sheets", "seconds", "pages/s",
            "CPU s", "pages/CPU s", "peak MB", "bytes/page"
        for (i = 1; i <= NR; i++)
            printf "%-16s %7d %8.2f %8.0f %8.2f %12.0f %8.1f %11.0f\n", name[i], out[i], secs[i],
                rate[name[i]], cpu[i], cpurate[name[i]], mb[name[i]], bpp[name[i]]
        print ""
        for (i = 1; i <= NR; i++) {
            if (name[i] ~ /^velotyp/) continue
            for (v = 1; v <= NR; v++)
                if (name[v] ~ /^velotyp/)
                    printf "%s / %s: %.2fx pages/s, %.2fx pages/CPU s\n", name[v], name[i],
                        rate[name[v]] / rate[name[i]], cpurate[name[v]] / cpurate[name[i]]
        }
        print ""
        verdict("font mode >= 1.2x texttopdf pages/s", ("texttopdf" in rate) ? rate["velotyp-font"] / rate["texttopdf"] : -1, 1.2, 1)
        verdict("graphic mode >= 0.5x font mode pages/s", rate["velotyp-graphic"] / rate["velotyp-font"], 0.5, 1)
        verdict("graphic mode <= 3x font mode bytes/page", bpp["velotyp-graphic"] / bpp["velotyp-font"], 3, 0)
        verdict("font mode peak memory < 64 MB", mb["velotyp-font"], 64, 0)
        verdict("graphic mode peak memory < 64 MB", mb["velotyp-graphic"], 64, 0)
    }
    function verdict(what, value, limit, atLeast) {
        if (value < 0) { printf "%-44s %s\n", what, "not measured"; return }
        ok = atLeast ? value >= limit : value < limit || (value == limit && what ~ /<=/)
        printf "%-44s %8.2f  %s\n", what, value, ok ? "met" : "MISSED"
    }
' "$results"

# The outputs must be what was asked for: every sheet there.
for f in font graphic; do
    n=$(count_pages "$work/$f.pdf")
    if [ "$n" != $pages ]; then
        echo "print_files.sh: velotyp $f mode made $n sheets instead of $pages" >&2
        exit 1
    fi
done
