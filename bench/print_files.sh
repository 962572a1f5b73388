#!/bin/sh
# Whole-file printing speed. Makes a 1000-page print file (66 lines of 80
# columns a page, form feeds between) and times, in the same run:
#   velotyp-print --pdf  in font mode (Stretch=0) and in graphic mode (Stretch=1)
#   texttopdf            cups-filters' text filter, run as CUPS runs it
#   enscript | ps2pdf    where installed
#   paps                 where installed; Debian's paps writes PostScript only,
#                        which is measured as it stands
# in interleaved rounds (each round runs every program once, in a rotating
# order, so that a busy moment of the machine does not fall on one program's
# runs alone), and prints for each the best and the median wall and CPU
# seconds, pages per second, peak memory and bytes per page, and Velotyp's
# ratios to the others with the targets. Then the latency from process start
# to finished PDF of a 1-page and a 10-page file against texttopdf, and the
# peak memory of a 2000-page job against the 1000-page one.
#
#   bench/print_files.sh [BUILD_DIR]     (default: build beside this folder)
#
# ONLY=latency runs the latency part alone. BASE=OTHER_BUILD_DIR adds that
# build's velotyp-print as velotyp-base to every round (font mode), to show
# what a change did in the same run.
#
# RUNS (default 5) rounds of the whole files, LATENCY_RUNS (default 15) of
# the short ones. Peak memory is /usr/bin/time's maximum resident set size
# (the largest of the rounds); CPU seconds are user + system, which suffer
# less than wall time from other work on the machine, and minor page faults
# (from /usr/bin/time), which hardly vary with it at all.

set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
velotyp=$build/app/velotyp-print
runs=${RUNS:-5}
latency_runs=${LATENCY_RUNS:-15}
only=${ONLY:-}
base=${BASE:-}
pages=1000

if [ ! -x "$velotyp" ]; then
    echo "print_files.sh: $velotyp not found; build the target velotyp-print first" >&2
    exit 1
fi
if [ -n "$base" ] && [ ! -x "$base/app/velotyp-print" ]; then
    echo "print_files.sh: $base/app/velotyp-print not found" >&2
    exit 1
fi
if [ ! -x /usr/bin/time ]; then
    echo "print_files.sh: /usr/bin/time is needed (package time)" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# PAGES pages of lines of words with the page and line number in front,
# exactly 80 columns.
make_file() {
    awk -v pages="$1" 'BEGIN {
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
    }' >"$2"
}
make_file $pages "$work/LIST1.PRN"
make_file 1 "$work/ONE.PRN"
make_file 10 "$work/TEN.PRN"
make_file 2000 "$work/BIG.PRN"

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

# The programs: one script each in $work/programs, run as "sh SCRIPT INPUT
# OUTPUT"; the list keeps their order and outputs.
mkdir "$work/programs"
: >"$work/list"
program() {
    printf '%s\n' "$3" >"$work/programs/$1"
    echo "$1 $2" >>"$work/list"
}
program velotyp-font pdf "exec '$velotyp' --ini '$work/font.ini' --pdf \"\$2\" \"\$1\""
program velotyp-graphic pdf "exec '$velotyp' --ini '$work/graphic.ini' --pdf \"\$2\" \"\$1\""
if [ -n "$base" ]; then
    program velotyp-base pdf "exec '$base/app/velotyp-print' --ini '$work/font.ini' --pdf \"\$2\" \"\$1\""
fi
# texttopdf needs a driver for its page size and margins: with the generic PDF
# driver's A4 a sheet holds 66 lines of 80 columns at 6.5 lines and 11
# characters per inch, so it makes 1000 sheets as Velotyp does.
if [ -x /usr/lib/cups/filter/texttopdf ]; then
    program texttopdf pdf 'PPD=/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd CHARSET=utf-8 \
        exec /usr/lib/cups/filter/texttopdf 1 bench LIST1.PRN 1 "PageSize=A4 lpi=6.5 cpi=11" "$1" >"$2"'
fi
if command -v enscript >/dev/null && command -v ps2pdf >/dev/null; then
    # 67 lines a page: the form feed after the 66th line ends the page.
    program enscript+ps2pdf pdf \
        'enscript -q -B -f Courier10 -L 67 -M A4 --margins=36:36:18:18 -p - "$1" | ps2pdf - "$2"'
fi
if command -v paps >/dev/null; then
    program paps ps \
        'paps --font="Monospace 10" --lpi=6 --top-margin=10 --bottom-margin=10 "$1" >"$2"'
fi

# run NAME INPUT OUTPUT SAMPLES: one timed run; appends "NAME wall cpu kB".
run() {
    rm -f "$3"
    if ! /usr/bin/time -f '%e %U %S %M %R' -o "$work/time" sh "$work/programs/$1" "$2" "$3" \
        >"$work/stdout" 2>"$work/stderr"; then
        echo "print_files.sh: $1 failed:" >&2
        tail -n 5 "$work/stderr" >&2
        return 0
    fi
    read -r seconds user system kb faults <"$work/time"
    echo "$1 $seconds $(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }') $kb $faults" >>"$4"
}

# rounds N INPUT SAMPLES NAME...: N interleaved rounds, the order rotated by
# one program each round.
rounds() {
    n=$1
    input=$2
    samples=$3
    shift 3
    : >"$samples"
    round=0
    while [ $round -lt "$n" ]; do
        i=0
        for name in "$@"; do i=$((i + 1)); done
        count=$i
        k=0
        while [ $k -lt "$count" ]; do
            pick=$(((round + k) % count + 1))
            j=0
            for name in "$@"; do
                j=$((j + 1))
                [ $j -eq $pick ] || continue
                kind=$(awk -v n="$name" '$1 == n { print $2 }' "$work/list")
                run "$name" "$input" "$work/out-$name.$kind" "$samples"
            done
            k=$((k + 1))
        done
        round=$((round + 1))
    done
}

# summary SAMPLES: "NAME best_wall median_wall best_cpu median_cpu peak_kB
# median_faults",
# one line per program in the order of the list.
summary() {
    while read -r name kind; do
        awk -v n="$name" '$1 == n' "$1" >"$work/one"
        [ -s "$work/one" ] || continue
        walls=$(awk '{ print $2 }' "$work/one" | sort -g | tr '\n' ' ')
        cpus=$(awk '{ print $3 }' "$work/one" | sort -g | tr '\n' ' ')
        peak=$(awk '{ print $4 }' "$work/one" | sort -g | tail -n 1)
        faults=$(awk '{ print $5 }' "$work/one" | sort -g | tr '\n' ' ' | awk '{ print $(int((NF + 1) / 2)) }')
        echo "$name $(echo "$walls" | awk '{ print $1, $(int((NF + 1) / 2)) }') \
$(echo "$cpus" | awk '{ print $1, $(int((NF + 1) / 2)) }') $peak $faults"
    done <"$work/list"
}

names=$(awk '{ print $1 }' "$work/list")
# Start-up alone, for the latency only: --help loads the program's libraries
# and ends before it makes its application object, so a short job's latency
# less this is the application object and the job.
program velotyp-start none "exec '$velotyp' --help"
if [ "$only" != latency ]; then
# shellcheck disable=SC2086
rounds "$runs" "$work/LIST1.PRN" "$work/samples" $names
summary "$work/samples" >"$work/summary"
: >"$work/results"
while read -r name bw mw bc mc peak _faults; do
    kind=$(awk -v n="$name" '$1 == n { print $2 }' "$work/list")
    out=$work/out-$name.$kind
    echo "$name $bw $mw $bc $mc $peak $(count_pages "$out") $(stat -c %s "$out")" >>"$work/results"
done <"$work/summary"

echo "Whole file, $pages pages, $runs interleaved rounds; load average $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v pages=$pages '
    { name[NR] = $1; out[NR] = $7
      for (k = 2; k <= 5; k++) v[$1, k] = $k
      best[$1] = pages / $2; median[$1] = pages / $3
      cbest[$1] = pages / ($4 > 0 ? $4 : 0.01); cmedian[$1] = pages / ($5 > 0 ? $5 : 0.01)
      mb[$1] = $6 / 1024; bpp[$1] = $8 / ($7 > 0 ? $7 : 1) }
    END {
        printf "%-16s %6s %15s %15s %15s %17s %7s %10s\n", "", "sheets", "wall s best/med",
            "pages/s b/m", "CPU s best/med", "pages/CPU s b/m", "peak MB", "bytes/page"
        for (i = 1; i <= NR; i++) {
            n = name[i]
            printf "%-16s %6d %7.2f/%-7.2f %7.0f/%-7.0f %7.2f/%-7.2f %8.0f/%-8.0f %7.1f %10.0f\n", n,
                out[i], v[n, 2], v[n, 3], best[n], median[n], v[n, 4], v[n, 5], cbest[n],
                cmedian[n], mb[n], bpp[n]
        }
        print ""
        for (i = 1; i <= NR; i++) {
            if (name[i] ~ /^velotyp/) continue
            for (j = 1; j <= NR; j++)
                if (name[j] ~ /^velotyp/)
                    printf "%s / %s: pages/s %.2fx best, %.2fx median; pages/CPU s %.2fx best, %.2fx median\n",
                        name[j], name[i], best[name[j]] / best[name[i]], median[name[j]] / median[name[i]],
                        cbest[name[j]] / cbest[name[i]], cmedian[name[j]] / cmedian[name[i]]
        }
        print ""
        t = ("texttopdf" in best)
        verdict("font mode >= 3x texttopdf pages/s (median)", t ? median["velotyp-font"] / median["texttopdf"] : -1, 3, 1)
        verdict("graphic mode >= 2x texttopdf pages/s (median)", t ? median["velotyp-graphic"] / median["texttopdf"] : -1, 2, 1)
        verdict("font mode bytes/page <= 3000", bpp["velotyp-font"], 3000, 0)
        verdict("graphic mode <= 1.5x font mode bytes/page", bpp["velotyp-graphic"] / bpp["velotyp-font"], 1.5, 0)
        verdict("font mode peak memory < 40 MB", mb["velotyp-font"], 40, 0)
        verdict("graphic mode peak memory < 40 MB", mb["velotyp-graphic"], 40, 0)
    }
    function verdict(what, value, limit, atLeast) {
        if (value < 0) { printf "%-48s %s\n", what, "not measured"; return }
        ok = atLeast ? value >= limit : value < limit || (value == limit && what ~ /<=/)
        printf "%-48s %8.2f  %s\n", what, value, ok ? "met" : "MISSED"
    }
' "$work/results"

# The outputs must be what was asked for: every sheet there.
for f in font graphic; do
    n=$(count_pages "$work/out-velotyp-$f.pdf")
    if [ "$n" != $pages ]; then
        echo "print_files.sh: velotyp $f mode made $n sheets instead of $pages" >&2
        exit 1
    fi
done
echo
fi

# Latency: process start to finished PDF, short files.
echo "Latency, $latency_runs interleaved rounds on one CPU (bench/latency.py); load average $(cut -d' ' -f1-3 /proc/loadavg)"
short="velotyp-start velotyp-font"
[ -n "$base" ] && short="$short velotyp-base"
grep -q '^texttopdf ' "$work/list" && short="$short texttopdf"
for file in ONE TEN; do
    # shellcheck disable=SC2086
    python3 "$here/latency.py" "$latency_runs" "$work/$file.PRN" "$work" "$work/programs" $short |
    awk -v f=$file '
        { printf "%-4s %-16s wall ms best %6.1f median %6.1f   CPU ms best %6.1f median %6.1f   page faults %6d\n",
              f == "ONE" ? "1p" : "10p", $1, $2, $3, $4, $5, $6
          med[$1] = $3; cpu[$1] = $5 > 0 ? $5 : 0.001 }
        END { if ("texttopdf" in med)
                  printf "%-4s velotyp / texttopdf median latency %.2fx wall, %.2fx CPU  %s\n",
                      f == "ONE" ? "1p" : "10p", med["velotyp-font"] / med["texttopdf"],
                      cpu["velotyp-font"] / cpu["texttopdf"],
                      f == "ONE" ? (med["velotyp-font"] <= med["texttopdf"] ? "met" : "MISSED") : "" }'
done
[ "$only" = latency ] && exit 0

# Memory does not grow with the job: 2000 pages against 1000.
echo
for mode in font graphic; do
    /usr/bin/time -f '%M' -o "$work/time" "$velotyp" --ini "$work/$mode.ini" --pdf "$work/big.pdf" \
        "$work/BIG.PRN" >/dev/null 2>&1
    big=$(cat "$work/time")
    one=$(awk -v n="velotyp-$mode" '$1 == n { print $6 }' "$work/results")
    awk -v m=$mode -v a="$one" -v b="$big" 'BEGIN {
        printf "%-8s peak memory: 1000 pages %.1f MB, 2000 pages %.1f MB  %s\n", m, a / 1024, b / 1024,
            b < 40 * 1024 && b < a * 1.1 + 2048 ? "met" : "MISSED" }'
done
