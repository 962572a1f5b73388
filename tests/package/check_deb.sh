#!/usr/bin/env bash
# Checks the Debian packages as a user and a Debian maintainer get them:
# builds velotyp and velotyp-dbgsym with scripts/package; looks at the files
# (xz, dates of the last commit, versioned dependencies, debug symbols for
# both programs); checks the programs' hardening; runs lintian at every level;
# installs the package with dpkg, prints from the installed programs
# (velotyp-print, and velotyp windowless as its user unit runs it), renders
# the manual pages in English and Slovak, validates the desktop metadata and
# purges it again, leaving nothing. Then, when a package mirror answers, the
# same in a clean Debian root made by debootstrap, as a normal user and with
# no recommended package, and checks that a purge leaves that root as it was.
#
#   tests/package/check_deb.sh [--build-dir DIR]
#
# Installing needs root (or sudo). A velotyp package that was installed before
# is left alone and the check fails instead. VELOTYP_DEB_MIRROR names another
# mirror; VELOTYP_DEB_CLEAN_ROOT=no leaves the clean root out. The clean root's
# download is kept in DIR/deb/clean-root, so later runs need the mirror only
# to see that it answers.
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
note() { printf 'check_deb: %s\n' "$*"; }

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
chmod 0755 "$work"
installed=no
velotyp_pid=""
root=""
root_pid=""
# A clean root is removed only once nothing is mounted inside it, and never
# across a file system boundary, so that a mount left by a failed debootstrap
# (its /proc, its /sys) cannot take anything of the host with it.
remove_root() {
    [[ -n $root && -d $root ]] || return 0
    local m
    while read -r m; do
        $sudo umount -l "$m" 2>/dev/null || true
    done < <(awk -v r="$root/" 'index($2 "/", r) == 1 { print $2 }' /proc/mounts | sort -r)
    if awk -v r="$root/" 'index($2 "/", r) == 1 { found = 1 } END { exit !found }' /proc/mounts; then
        echo "check_deb: $root still has mounts; not removed" >&2
        return 0
    fi
    $sudo rm -rf --one-file-system "$root"
}
cleanup() {
    [[ -n $velotyp_pid ]] && kill "$velotyp_pid" 2>/dev/null && wait "$velotyp_pid" 2>/dev/null
    [[ -n $root_pid ]] && $sudo kill "$root_pid" 2>/dev/null
    if [[ $installed == yes ]]; then
        dpkg_waiting --purge velotyp
    fi
    remove_root
    rm -rf "$work"
}
trap cleanup EXIT

mapfile -t made < <("$repo/scripts/package" "${build_args[@]}")
((${#made[@]} >= 2)) || { echo "check_deb: scripts/package made no packages" >&2; exit 1; }
deb=${made[-1]}
ddeb=${made[-2]}
build_dir=$(dirname "$deb")
version=$(dpkg-deb -f "$deb" Version)
ok "built $(basename "$deb") ($(du -k "$deb" | cut -f1) kB, installed $(dpkg-deb -f "$deb" \
    Installed-Size) kB) and $(basename "$ddeb") ($(du -k "$ddeb" | cut -f1) kB)"

# --- The package files ---------------------------------------------------------

for package in "$deb" "$ddeb"; do
    members=$(ar t "$package" | tr '\n' ' ')
    if [[ $members == "debian-binary control.tar."?z" data.tar.xz " ]]; then
        ok "$(basename "$package"): the files are compressed with xz"
    else
        fail "$(basename "$package"): members $members"
    fi
done

epoch=${SOURCE_DATE_EPOCH:-$(git -C "$repo" log -1 --format=%ct 2>/dev/null || true)}
if [[ -n $epoch ]]; then
    want=$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M')
    dates=$(dpkg-deb --fsys-tarfile "$deb" | TZ=UTC tar -tv --full-time | awk '{ print $4 " " substr($5, 1, 5) }' | sort -u)
    if [[ $dates == "$want" ]]; then
        ok "every file is dated $want, the last commit"
    else
        fail "file dates are not the last commit's ($want): $(tr '\n' ',' <<<"$dates")"
    fi
fi

depends=$(dpkg-deb -f "$deb" Depends)
unversioned=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//' | grep '^lib' | grep -v '(>=' || true)
if [[ -z $unversioned ]]; then
    ok "every library dependency has a version: $depends"
else
    fail "library dependencies without a version: $(tr '\n' ' ' <<<"$unversioned")"
fi
recommends=$(dpkg-deb -f "$deb" Recommends)
suggests=$(dpkg-deb -f "$deb" Suggests)
if grep -Eq '(^|[ ,|])cups([ ,|(]|$)' <<<"$recommends" || [[ $depends == *"qt6-translations"* ]] \
    || ! grep -Eq '(^|[ ,])cups([ ,(]|$)' <<<"$suggests"; then
    fail "Recommends: $recommends; Suggests: $suggests (cups is the user's choice)"
else
    ok "Recommends: $recommends; Suggests: $suggests"
fi

unpacked=$work/unpacked
dpkg-deb -x "$deb" "$unpacked"
dpkg-deb -x "$ddeb" "$work/dbgsym"
if [[ $(dpkg-deb -f "$ddeb" Package) == velotyp-dbgsym ]] \
    && grep -q "velotyp (= $version)" <<<"$(dpkg-deb -f "$ddeb" Depends)"; then
    ok "velotyp-dbgsym belongs to velotyp $version"
else
    fail "velotyp-dbgsym: $(dpkg-deb -f "$ddeb" Package Depends | tr '\n' ' ')"
fi
# The programs, and the helper velotyp-print starts for --png.
programs=(usr/bin/velotyp usr/bin/velotyp-print usr/libexec/velotyp/velotyp-png)
for path in "${programs[@]}"; do
    program=${path##*/}
    binary=$unpacked/$path
    id=$(readelf -n "$binary" | sed -n 's/.*Build ID: *//p')
    debug=$work/dbgsym/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
    if [[ -n $id && -s $debug ]] && readelf -S "$debug" 2>/dev/null | grep -q '\.debug_info'; then
        ok "$program: stripped, its debug information in velotyp-dbgsym"
    else
        fail "$program: no debug information for build ID '$id' in velotyp-dbgsym"
    fi
    if readelf -S "$binary" | grep -Eq '\.(comment|debug_info)\b'; then
        fail "$program still has a .comment or debug section"
    fi
done

# --- Hardening -----------------------------------------------------------------

# hardening-check (devscripts) reads each program; without it lintian's
# hardening tags below stand in.
if command -v hardening-check >/dev/null 2>&1; then
    # Control flow protection is checked only where dpkg-buildflags asks for
    # it (Debian 12's does not).
    only=()
    DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS \
        | grep -q -- -fcf-protection || only=(--nocfprotection)
    for path in "${programs[@]}"; do
        program=${path##*/}
        if report=$(hardening-check "${only[@]}" "$unpacked/$path" 2>&1); then
            ok "$program: PIE, stack protector, fortify, RELRO and BIND_NOW"
        else
            fail "hardening of $program:"
            printf '%s\n' "$report" >&2
        fi
    done
else
    note "hardening-check (devscripts) is not installed; lintian's hardening tags check instead"
fi

# --- lintian -------------------------------------------------------------------

# Every level, the pedantic and experimental ones too; tags the overrides
# file explains do not count. Without the source package lintian cannot see
# that velotyp-dbgsym's documentation link points into its own source's
# package, as debhelper makes it; a debug package can carry no overrides
# file of its own (it may hold debug files only), so that one tag is left out
# here.
lintian_out=$(lintian -I -E --pedantic "$deb" 2>&1 || true)
lintian_out+=$'\n'$(lintian -I -E --pedantic \
    --suppress-tags cannot-check-whether-usr-share-doc-symlink-points-to-foreign-package \
    "$ddeb" 2>&1 || true)
lintian_out=$(grep -v '^$' <<<"$lintian_out" || true)
lintian_out=$(grep -v 'running with root privileges' <<<"$lintian_out" || true)
if [[ -z $lintian_out ]]; then
    ok "lintian -I -E --pedantic finds nothing"
else
    printf '%s\n' "$lintian_out" >&2
    fail "lintian -I -E --pedantic reports tags"
fi

# --- Installed on this machine -------------------------------------------------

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
         /usr/share/metainfo/sk.velotyp.velotyp.metainfo.xml \
         /usr/share/man/man1/velotyp.1.gz /usr/share/man/man1/velotyp-print.1.gz \
         /usr/share/man/sk/man1/velotyp.1.gz /usr/share/man/sk/man1/velotyp-print.1.gz \
         /usr/share/doc/velotyp/copyright /usr/share/doc/velotyp/README.gz \
         /usr/share/doc/velotyp/changelog.gz /usr/share/doc/velotyp/changelog.Debian.gz \
         /usr/lib/systemd/user/velotyp.service; do
    [[ -f $f ]] || fail "$f is missing"
done
grep -qx 'ExecStart=/usr/bin/velotyp' /usr/lib/systemd/user/velotyp.service \
    || fail "the user unit does not run /usr/bin/velotyp"
if grep -q 'network-online' /usr/lib/systemd/user/velotyp.service; then
    fail "the user unit waits for network-online.target, which the user manager does not have"
fi
# As the user manager loads it: a runtime folder of its own stands in for the
# user's session.
if command -v systemd-analyze >/dev/null 2>&1; then
    mkdir -m 0700 "$work/unit-runtime"
    if unit_out=$(XDG_RUNTIME_DIR=$work/unit-runtime systemd-analyze verify --user \
            /usr/lib/systemd/user/velotyp.service 2>&1); then
        ok "systemd-analyze verifies the user unit"
    else
        fail "systemd-analyze rejects the user unit: $unit_out"
    fi
fi

# Samples: "Tlač" in Kamenický, the code page of the default settings, once
# with the own control characters and once as ESC/P (reset, bold on and off).
printf 'Tla\x87 z bal\xa1ka\r\nriadok 2\r\n' > "$work/sample.prn"
printf '\x1b@\x1bETla\x87 ESC/P\x1bF\r\nriadok 2\r\n\x0c' > "$work/escp.prn"
chmod 0644 "$work/sample.prn" "$work/escp.prn"

# A user of their own: the installed programs keep their files in its home.
# No CUPS server is reachable, so only the built-in printer PDF is used.
home=$work/home
mkdir -p "$home"
run_env=(env -i "HOME=$home" "PATH=/usr/bin:/bin" "LANG=C.UTF-8" "TMPDIR=$work"
         "XDG_RUNTIME_DIR=$work" "CUPS_SERVER=$work/no-cups.sock")

if "${run_env[@]}" /usr/bin/velotyp-print --pdf "$work/out.pdf" "$work/sample.prn" \
        && pdftotext "$work/out.pdf" - | grep -q 'Tlač z balíka'; then
    ok "velotyp-print --pdf printed the file"
else
    fail "velotyp-print --pdf did not print the file"
fi
if "${run_env[@]}" /usr/bin/velotyp-print --pdf "$work/escp.pdf" "$work/escp.prn" \
        && pdftotext "$work/escp.pdf" - | grep -q 'Tlač ESC/P'; then
    ok "velotyp-print --pdf printed the ESC/P file"
else
    fail "velotyp-print --pdf did not print the ESC/P file"
fi

# The built-in printer PDF of an installed program writes into the documents
# folder.
if "${run_env[@]}" /usr/bin/velotyp-print --printer PDF "$work/sample.prn" \
        && pdftotext "$home/Documents/Velotyp/sample.pdf" - | grep -q 'riadok 2'; then
    ok "velotyp-print --printer PDF wrote into ~/Documents/Velotyp"
else
    fail "velotyp-print --printer PDF wrote no ~/Documents/Velotyp/sample.pdf"
fi

# Without a print server the message names the server, not an error number's
# text.
message=$("${run_env[@]}" /usr/bin/velotyp-print "$work/sample.prn" 2>&1 >/dev/null || true)
if grep -q "$work/no-cups.sock" <<<"$message" && ! grep -q 'descriptor\|No such file' <<<"$message"; then
    ok "without a print server: $message"
else
    fail "without a print server velotyp-print says: $message"
fi

# velotyp as its user unit runs it: windowless, in the home folder, settings in
# ~/.config/velotyp. It prints the queued file into PDF and moves it into the
# hidden folder .velotyp.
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
if [[ ! -e $home/job.prn ]] && compgen -G "$home/.velotyp/*-job.prn" >/dev/null \
    && pdftotext "$home/Documents/Velotyp/job.pdf" - | grep -q 'Tlač'; then
    ok "velotyp windowless printed ~/job.prn into ~/Documents/Velotyp and moved it into ~/.velotyp"
else
    fail "velotyp windowless did not print ~/job.prn"
    cat "$work/velotyp.log" >&2
fi
kill "$velotyp_pid" 2>/dev/null
wait "$velotyp_pid" 2>/dev/null || true
velotyp_pid=""

for page in man1/velotyp man1/velotyp-print sk/man1/velotyp sk/man1/velotyp-print; do
    file=/usr/share/man/$page.1.gz
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$file" 2>&1 >/dev/null || true)
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$file" 2>/dev/null || true)
    if [[ -z $warnings ]] && grep -Eq 'EXIT STATUS|NÁVRATOVÁ HODNOTA' <<<"$text" \
        && grep -q 'velotyp.ini' <<<"$text"; then
        ok "man -l renders $page"
    else
        fail "man -l $page: ${warnings:-no exit status or INI file in it}"
    fi
done
# velotyp(1) in both languages says where printed files go and how long.
for page in man1/velotyp sk/man1/velotyp; do
    text=$(zcat "/usr/share/man/$page.1.gz")
    for word in .velotyp HistoryDays HistoryMB .history; do
        grep -q -- "$word" <<<"$text" || fail "$page does not mention $word"
    done
done

if command -v appstreamcli >/dev/null 2>&1; then
    if appstreamcli validate --no-net --pedantic \
            /usr/share/metainfo/sk.velotyp.velotyp.metainfo.xml; then
        ok "appstreamcli validates the metadata"
    else
        fail "appstreamcli rejects the metadata"
    fi
else
    note "appstreamcli is not installed; the metadata is not validated"
fi
if command -v desktop-file-validate >/dev/null 2>&1; then
    # Hints are advice; errors and warnings fail.
    if desktop-file-validate /usr/share/applications/velotyp.desktop | grep -v ': hint: '; then
        fail "desktop-file-validate finds faults in the desktop entry"
    else
        ok "desktop-file-validate accepts the desktop entry"
    fi
fi

# Purged, nothing the package brought stays behind.
mapfile -t owned < <(dpkg -L velotyp | sort -r)
dpkg_waiting --purge velotyp
installed=no
left=()
for f in "${owned[@]}"; do
    if [[ -d $f && ! -L $f ]]; then
        # Folders of the system stay; one the package made must go.
        [[ $f == */velotyp* ]] && [[ -e $f ]] && left+=("$f")
    elif [[ -e $f || -L $f ]]; then
        left+=("$f")
    fi
done
if ((${#left[@]} == 0)); then
    ok "dpkg --purge removed all ${#owned[@]} paths it installed"
else
    fail "dpkg --purge left ${left[*]}"
fi

# --- A clean Debian root -------------------------------------------------------

clean_root() {
    local suite mirror cache include tarball begin=$SECONDS
    suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    mirror=${VELOTYP_DEB_MIRROR:-http://deb.debian.org/debian}
    if [[ ${VELOTYP_DEB_CLEAN_ROOT:-yes} == no ]]; then
        note "skipped the clean root: VELOTYP_DEB_CLEAN_ROOT=no"; return 0
    fi
    if ! command -v debootstrap >/dev/null 2>&1; then
        note "skipped the clean root: debootstrap is not installed"; return 0
    fi
    if [[ -z $suite ]]; then
        note "skipped the clean root: /etc/os-release names no release"; return 0
    fi
    if ! command -v curl >/dev/null 2>&1 \
        || ! curl -sfI --max-time 15 "$mirror/dists/$suite/Release" >/dev/null; then
        note "skipped the clean root: the mirror $mirror does not answer"; return 0
    fi
    # The base system and the package's dependencies, without its
    # recommendations: the programs must print without them.
    include=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' \
        | sed 's/|.*//; s/(.*)//; s/ //g' | grep . | sort -u | paste -sd, -)
    cache=$build_dir/deb/clean-root
    tarball=$cache/$suite-$(printf '%s' "$include" | sha256sum | cut -c1-12).tgz
    mkdir -p "$cache"
    if [[ ! -s $tarball ]]; then
        rm -f "$cache"/*.tgz
        note "downloading $suite and the dependencies into $tarball"
        $sudo debootstrap --variant=minbase --include="$include" \
            --make-tarball="$tarball" "$suite" "$cache/download" "$mirror" \
            >"$work/debootstrap.log" 2>&1 \
            || { cat "$work/debootstrap.log" >&2; fail "debootstrap could not download $suite"; return 0; }
        $sudo rm -rf --one-file-system "$cache/download"
    fi
    root=$cache/root
    remove_root
    $sudo debootstrap --variant=minbase --include="$include" --unpack-tarball="$tarball" \
        "$suite" "$root" "$mirror" >"$work/debootstrap.log" 2>&1 \
        || { cat "$work/debootstrap.log" >&2; fail "debootstrap could not make a $suite root"; return 0; }
    ok "debootstrap made a clean $suite root with the dependencies in $((SECONDS - begin)) s"

    local in_root=($sudo chroot "$root")
    printf '#!/bin/sh\nexit 101\n' | $sudo tee "$root/usr/sbin/policy-rc.d" >/dev/null
    $sudo chmod 0755 "$root/usr/sbin/policy-rc.d"
    # What the root holds, without what changes by itself or is the user's.
    snapshot() {
        "${in_root[@]}" find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /run \
            -o -path /tmp -o -path /home -o -path /var/log -o -path /var/cache/man \
            -o -path /var/lib/dpkg -o -path /var/cache/debconf -o -path /var/cache/apt \
            -o -path /usr/sbin/policy-rc.d \) -prune -o -print | sort
    }
    # The user first: useradd's own backups of /etc/passwd are no package's.
    "${in_root[@]}" useradd -m -s /bin/sh printer-user
    snapshot >"$work/before"
    $sudo cp "$deb" "$root/tmp/velotyp.deb"
    if ! "${in_root[@]}" dpkg -i /tmp/velotyp.deb >"$work/dpkg.log" 2>&1; then
        cat "$work/dpkg.log" >&2
        fail "dpkg -i in the clean root: the dependencies do not resolve"
        return 0
    fi
    ok "dpkg -i installed it in the clean root"

    local user_home=/home/printer-user
    $sudo install -m 0644 "$work/sample.prn" "$work/escp.prn" "$root$user_home/"
    $sudo install -d -m 0700 -o "$(stat -c %u "$root$user_home")" "$root/tmp/runtime"
    local as_user=($sudo chroot --userspec=printer-user:printer-user "$root" env -i
        "HOME=$user_home" PATH=/usr/bin:/bin LANG=C.UTF-8 XDG_RUNTIME_DIR=/tmp/runtime)
    local name text
    for name in sample escp; do
        text='Tlač z balíka'
        [[ $name == escp ]] && text='Tlač ESC/P'
        if (cd "$root$user_home" && "${as_user[@]}" /usr/bin/velotyp-print --pdf \
                "$user_home/$name.pdf" "$user_home/$name.prn") \
            && pdftotext "$root$user_home/$name.pdf" - | grep -q "$text"; then
            ok "in the clean root velotyp-print printed $name.prn as a normal user"
        else
            fail "in the clean root velotyp-print did not print $name.prn"
        fi
    done

    # The windowless program prints a dropped file, as the user unit runs it.
    "${as_user[@]}" sh -c "mkdir -p $user_home/.config/velotyp && printf '[System]\nPrinter=PDF\nTimer=1\n' > $user_home/.config/velotyp/velotyp.ini"
    "${as_user[@]}" sh -c "cd $user_home && QT_QPA_PLATFORM=offscreen exec /usr/bin/velotyp" \
        >"$work/root-velotyp.log" 2>&1 &
    root_pid=$!
    sleep 1
    "${as_user[@]}" cp "$user_home/sample.prn" "$user_home/dropped.prn"
    local i
    for ((i = 0; i < 60; i++)); do
        [[ ! -e $root$user_home/dropped.prn && -s $root$user_home/Documents/Velotyp/dropped.pdf ]] && break
        sleep 0.5
    done
    if [[ ! -e $root$user_home/dropped.prn ]] \
        && pdftotext "$root$user_home/Documents/Velotyp/dropped.pdf" - | grep -q 'riadok 2'; then
        ok "in the clean root velotyp windowless printed a dropped file"
    else
        fail "in the clean root velotyp windowless did not print a dropped file"
        cat "$work/root-velotyp.log" >&2
    fi
    $sudo kill "$root_pid" 2>/dev/null || true
    wait "$root_pid" 2>/dev/null || true
    root_pid=""

    "${in_root[@]}" dpkg --purge velotyp >"$work/dpkg.log" 2>&1 \
        || { cat "$work/dpkg.log" >&2; fail "dpkg --purge in the clean root"; }
    snapshot >"$work/after"
    if diff -u "$work/before" "$work/after" >"$work/purge.diff"; then
        ok "after dpkg --purge the clean root is as it was (in $((SECONDS - begin)) s in all)"
    else
        fail "dpkg --purge changed the clean root:"
        cat "$work/purge.diff" >&2
    fi
    remove_root
    root=""
}
clean_root

if ((failures)); then
    echo "check_deb: $failures check(s) failed" >&2
    exit 1
fi
echo "check_deb: the packages are fine"
