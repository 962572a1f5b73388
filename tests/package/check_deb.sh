#!/usr/bin/env bash
# Checks the Debian package as a user gets it: builds it with scripts/package,
# lets lintian look for errors, installs it with dpkg, prints from the
# installed programs (velotyp-print, and velotyp windowless as its user unit
# runs it), renders both manual pages, validates the desktop metadata and
# removes the package again.
#
#   tests/package/check_deb.sh [--build-dir DIR]
#
# Installing needs root (or sudo). A velotyp package that was installed before
# is left alone and the check fails instead.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build_args=("$@")

sudo=""
if ((EUID != 0)); then
    command -v sudo >/dev/null 2>&1 || { echo "check_deb: needs root or sudo" >&2; exit 1; }
    sudo="sudo"
fi

failures=0
fail() { printf 'check_deb: FAILED: %s\n' "$*" >&2; failures=$((failures + 1)); }
ok() { printf 'check_deb: ok: %s\n' "$*"; }

# Another package manager (an unattended upgrade, a developer's apt-get) may
# hold dpkg's lock for a while: wait for it rather than fail.
dpkg_waiting() {
    local out i
    for ((i = 0; i < 150; i++)); do
        out=$($sudo dpkg "$@" 2>&1 >/dev/null) && return 0
        grep -q 'lock' <<<"$out" || break
        sleep 2
    done
    printf '%s\n' "$out" >&2
    return 1
}

work=$(mktemp -d "${TMPDIR:-/tmp}/velotyp-deb.XXXXXX")
installed=no
velotyp_pid=""
cleanup() {
    [[ -n $velotyp_pid ]] && kill "$velotyp_pid" 2>/dev/null && wait "$velotyp_pid" 2>/dev/null
    if [[ $installed == yes ]]; then
        dpkg_waiting --purge velotyp
    fi
    rm -rf "$work"
}
trap cleanup EXIT

deb=$("$repo/scripts/package" "${build_args[@]}" | tail -n 1)
ok "built $(basename "$deb") ($(du -k "$deb" | cut -f1) kB)"

# Warnings are shown but pass; errors fail.
lintian_rc=0
lintian_out=$(lintian --fail-on error "$deb" 2>&1) || lintian_rc=$?
grep -v 'running with root privileges' <<<"$lintian_out" || true
if ((lintian_rc == 0)); then
    ok "lintian reports no errors"
else
    fail "lintian reports errors"
fi

if dpkg-query -W -f='${db:Status-Status}' velotyp 2>/dev/null | grep -qx installed; then
    echo "check_deb: a velotyp package is installed already; not touching it" >&2
    exit 1
fi
dpkg_waiting -i "$deb"
installed=yes
ok "dpkg -i installed it"

for f in /usr/bin/velotyp /usr/bin/velotyp-print /usr/share/applications/velotyp.desktop \
         /usr/share/icons/hicolor/scalable/apps/velotyp.svg \
         /usr/share/icons/hicolor/48x48/apps/velotyp.png \
         /usr/share/metainfo/sk.velotyp.Velotyp.metainfo.xml \
         /usr/share/man/man1/velotyp.1.gz /usr/share/man/man1/velotyp-print.1.gz \
         /usr/share/doc/velotyp/copyright /usr/share/doc/velotyp/README.md \
         /usr/lib/systemd/user/velotyp.service; do
    [[ -f $f ]] || fail "$f is missing"
done
grep -qx 'ExecStart=/usr/bin/velotyp' /usr/lib/systemd/user/velotyp.service \
    || fail "the user unit does not run /usr/bin/velotyp"

# A user of their own: the installed programs keep their files in its home.
# No CUPS server is reachable, so only the built-in printer PDF is used.
home=$work/home
mkdir -p "$home"
run_env=(env -i "HOME=$home" "PATH=/usr/bin:/bin" "LANG=C.UTF-8" "TMPDIR=$work"
         "XDG_RUNTIME_DIR=$work" "CUPS_SERVER=$work/no-cups.sock")
# "Tlač" in Kamenický, the code page of the default settings.
printf 'Tla\x87 z bal\xa1ka\r\nriadok 2\r\n' > "$work/sample.prn"

if "${run_env[@]}" /usr/bin/velotyp-print --pdf "$work/out.pdf" "$work/sample.prn" \
        && pdftotext "$work/out.pdf" - | grep -q 'Tlač z balíka'; then
    ok "velotyp-print --pdf printed the file"
else
    fail "velotyp-print --pdf did not print the file"
fi

# The built-in printer PDF of an installed program writes into the documents
# folder.
if "${run_env[@]}" /usr/bin/velotyp-print --printer PDF "$work/sample.prn" \
        && pdftotext "$home/Documents/Velotyp/sample.pdf" - | grep -q 'riadok 2'; then
    ok "velotyp-print --printer PDF wrote into ~/Documents/Velotyp"
else
    fail "velotyp-print --printer PDF wrote no ~/Documents/Velotyp/sample.pdf"
fi

# velotyp as its user unit runs it: windowless, in the home folder, settings in
# ~/.config/velotyp. It prints the queued file into PDF and deletes it.
mkdir -p "$home/.config/velotyp"
printf '[System]\nPrinter=PDF\nTimer=1\n' > "$home/.config/velotyp/velotyp.ini"
cp "$work/sample.prn" "$home/job.prn"
(cd "$home" && exec "${run_env[@]}" QT_QPA_PLATFORM=offscreen /usr/bin/velotyp \
    >"$work/velotyp.log" 2>&1) &
velotyp_pid=$!
for _ in $(seq 1 60); do
    [[ ! -e $home/job.prn && -s $home/Documents/Velotyp/job.pdf ]] && break
    sleep 0.5
done
if [[ ! -e $home/job.prn ]] && pdftotext "$home/Documents/Velotyp/job.pdf" - | grep -q 'Tlač'; then
    ok "velotyp windowless printed ~/job.prn into ~/Documents/Velotyp and deleted it"
else
    fail "velotyp windowless did not print ~/job.prn"
    cat "$work/velotyp.log" >&2
fi
kill "$velotyp_pid" 2>/dev/null
wait "$velotyp_pid" 2>/dev/null || true
velotyp_pid=""

for page in velotyp velotyp-print; do
    file=/usr/share/man/man1/$page.1.gz
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$file" 2>&1 >/dev/null || true)
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$file" 2>/dev/null || true)
    if [[ -z $warnings ]] && grep -q 'EXIT STATUS' <<<"$text" && grep -q 'velotyp.ini' <<<"$text"; then
        ok "man -l renders $page(1)"
    else
        fail "man -l $page(1): ${warnings:-no EXIT STATUS or INI file in it}"
    fi
done

if command -v appstreamcli >/dev/null 2>&1; then
    if appstreamcli validate --no-net /usr/share/metainfo/sk.velotyp.Velotyp.metainfo.xml; then
        ok "appstreamcli validates the metadata"
    else
        fail "appstreamcli rejects the metadata"
    fi
else
    echo "check_deb: appstreamcli is not installed; the metadata is not validated"
fi
if command -v desktop-file-validate >/dev/null 2>&1; then
    # Hints are advice; errors and warnings fail.
    if desktop-file-validate /usr/share/applications/velotyp.desktop | grep -v ': hint: '; then
        fail "desktop-file-validate finds faults in the desktop entry"
    else
        ok "desktop-file-validate accepts the desktop entry"
    fi
fi

dpkg_waiting --purge velotyp
installed=no
if [[ -e /usr/bin/velotyp || -e /usr/lib/systemd/user/velotyp.service ]]; then
    fail "dpkg --purge left files behind"
else
    ok "dpkg --purge removed it"
fi

if ((failures)); then
    echo "check_deb: $failures check(s) failed" >&2
    exit 1
fi
echo "check_deb: the package is fine"
