#!/bin/sh
# A private CUPS server for tests, listening only on a socket file.
#
#   cupsd.sh start DIR   starts a cupsd whose configuration, spool, logs and
#                        socket all live in DIR (created when missing), adds
#                        the queue "capture" and makes it the default, then
#                        prints the value to use for CUPS_SERVER (DIR/cups.sock)
#                        as its only line on standard output. A server left
#                        running in DIR by an earlier run is stopped first.
#   cupsd.sh stop DIR    stops the server of DIR (doing nothing when none runs)
#                        and leaves DIR and the captured jobs in place.
#   cupsd.sh crash DIR   kills the server of DIR with SIGKILL, as a crash or a
#                        power cut would end it, and starts it again on what
#                        it left on disk: a job it had not yet written out is
#                        gone, as are queues not yet saved.
#
# The queue "capture" accepts any document unfiltered and stores each job in
# DIR/jobs as job-ID.pdf, with job-ID.title (the job's title) and job-ID.options
# ("copies=N" and the job's options) beside it; see capture-backend.sh. The PDF
# appears under its name only once it is complete.
#
# Programs then talk to this server with CUPS_SERVER set to the printed value
# and PRINTER and LPDEST unset. DIR must be an absolute path (a relative one is
# made absolute) without blanks. Under root the capture backend has mode 0700,
# which makes cupsd run it as root rather than as lp: the checkout may lie
# below a folder only its owner can enter (a mode 0700 home, a mktemp -d).
# The filters of a queue with a driver still run as lp, so when lp cannot enter
# DIR's parent, the server lives in a world-searchable folder made in
# $VELOTYP_CUPSD_OUTSIDE (default /tmp) and DIR is a link to it; a later start
# replaces that folder.
# Exit status 0 on success; on failure a message and the server's error log
# go to standard error.

set -eu

here=$(cd "$(dirname "$0")" && pwd)
usage() {
    echo "usage: $0 start DIR | stop DIR | crash DIR" >&2
    exit 2
}
[ $# -eq 2 ] || usage
action=$1
case $2 in
    /*) dir=$2 ;;
    *) dir=$(pwd)/$2 ;;
esac
case $dir in
    *[[:space:]]*) echo "cupsd.sh: the folder must not contain blanks: $dir" >&2; exit 1 ;;
esac

# The folder the server really lives in (DIR, or where the link DIR points).
real_dir() {
    if [ -L "$dir" ]; then readlink -f "$dir" || readlink "$dir"; else echo "$dir"; fi
}
socket=$dir/cups.sock
pidfile=$dir/cupsd.pid

# An ended server may stay a zombie until whoever adopted it reaps it.
running() {
    kill -0 "$1" 2>/dev/null && ! grep -q '^[0-9]* (.*) Z' "/proc/$1/stat" 2>/dev/null
}

stop_server() {
    [ -f "$pidfile" ] || return 0
    pid=$(cat "$pidfile")
    rm -f "$pidfile"
    # Only a cupsd started with this folder's configuration is ours to stop.
    if [ -n "$pid" ] && tr "\0" " " 2>/dev/null <"/proc/$pid/cmdline" | grep -q -- "-c $(real_dir)/cupsd.conf"; then
        # Nothing of a test server's state needs saving, so it gets a short
        # grace only.
        kill "$pid" 2>/dev/null || true
        i=0
        while running "$pid"; do
            i=$((i + 1))
            [ $i -eq 6 ] && kill -9 "$pid" 2>/dev/null
            [ $i -gt 100 ] && break
            sleep 0.05
        done
    fi
    rm -f "$socket"
}

fail() {
    echo "cupsd.sh: $1" >&2
    [ -f "$dir/log/error_log" ] && tail -n 20 "$dir/log/error_log" >&2
    stop_server
    exit 1
}

# Starts cupsd on the configuration in $dir and waits until it answers.
launch_server() {
    # Its own session, and no inherited descriptors: a test runner waits for
    # every holder of its output pipes before it carries on.
    setsid cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" \
        </dev/null >>"$dir/log/cupsd.out" 2>&1 &
    echo $! >"$pidfile"

    unset PRINTER LPDEST
    CUPS_SERVER=$socket
    export CUPS_SERVER
    i=0
    # lpstat itself waits a second for a socket that is not there yet.
    until [ -S "$socket" ] && lpstat -r 2>/dev/null | grep -q "is running"; do
        i=$((i + 1))
        [ $i -le 200 ] || fail "the server did not start within 10 s"
        running "$(cat "$pidfile")" || fail "the server ended at start"
        sleep 0.05
    done
}

crash_server() {
    [ -f "$pidfile" ] || { echo "cupsd.sh: no server runs in $dir" >&2; exit 1; }
    pid=$(cat "$pidfile")
    tr "\0" " " 2>/dev/null <"/proc/$pid/cmdline" | grep -q -- "-c $(real_dir)/cupsd.conf" ||
        { echo "cupsd.sh: process $pid is not the server of $dir" >&2; exit 1; }
    kill -9 "$pid"
    i=0
    while running "$pid"; do
        i=$((i + 1))
        [ $i -le 200 ] || { echo "cupsd.sh: process $pid outlived SIGKILL" >&2; exit 1; }
        sleep 0.05
    done
    rm -f "$socket" "$pidfile"
    dir=$(real_dir)
    socket=$dir/cups.sock
    pidfile=$dir/cupsd.pid
    launch_server
    echo "$socket"
}

start_server() {
    # A socket path longer than sun_path (108 bytes) cannot be bound.
    if [ ${#socket} -gt 100 ]; then
        echo "cupsd.sh: the folder's path is too long for a socket: $socket" >&2
        exit 1
    fi
    mkdir -p "$(dirname "$dir")"
    stop_server
    if [ -L "$dir" ]; then
        old=$(real_dir)
        rm -f "$dir"
        case $old in */velotyp-cupsd-??????) rm -rf "$old" ;; esac
    fi
    mkdir -p "$dir"
    rm -rf "$dir/spool" "$dir/cache" "$dir/state" "$dir/log" "$dir/bin" "$dir/jobs" "$dir/jobs-"* \
        "$dir/ppd" "$dir/ssl" "$dir/printers.conf" "$dir/classes.conf" "$dir/printcap" \
        "$dir/cups-files.conf" "$dir/cupsd.conf"
    if [ "$(id -u)" -eq 0 ] && command -v runuser >/dev/null &&
        ! runuser -u lp -- test -x "$(dirname "$dir")" 2>/dev/null; then
        rmdir "$dir" 2>/dev/null || fail "lp cannot enter $dir, and it holds files of others"
        outside=$(mktemp -d "${VELOTYP_CUPSD_OUTSIDE:-/tmp}/velotyp-cupsd-XXXXXX")
        ln -s "$outside" "$dir"
        dir=$outside
        socket=$dir/cups.sock
        pidfile=$dir/cupsd.pid
    fi
    chmod 0755 "$dir"
    mkdir -p "$dir/spool/tmp" "$dir/cache" "$dir/state" "$dir/log" "$dir/bin/backend" "$dir/ppd"
    mkdir -m 0777 "$dir/jobs"
    chmod 0777 "$dir/jobs"

    # The server checks that its programs and their folders belong to the user
    # it runs as and are writable by nobody else, so they are copies or links
    # in folders of its own.
    for entry in /usr/lib/cups/*; do
        [ "$(basename "$entry")" = backend ] || ln -s "$entry" "$dir/bin/"
    done
    for entry in /usr/lib/cups/backend/*; do
        ln -s "$entry" "$dir/bin/backend/"
    done
    cp "$here/capture-backend.sh" "$dir/bin/backend/capture"
    if [ "$(id -u)" -eq 0 ]; then
        chmod 0700 "$dir/bin/backend/capture"
    else
        chmod 0755 "$dir/bin/backend/capture"
    fi

    if [ "$(id -u)" -eq 0 ]; then
        group=root
    else
        group=$(id -gn)
    fi
    cat >"$dir/cups-files.conf" <<CONF
ServerRoot $dir
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ServerBin $dir/bin
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
Printcap $dir/printcap
ServerKeychain $dir/ssl
SystemGroup $group
FileDevice No
CONF
    cat >"$dir/cupsd.conf" <<CONF
LogLevel warn
Listen $socket
Browsing No
WebInterface No
DefaultAuthType None
ErrorPolicy abort-job
JobRetryLimit 0
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF

    launch_server
    lpadmin -p capture -E -v "capture:$dir/jobs" -m raw >/dev/null 2>"$dir/log/lpadmin.err" ||
        fail "lpadmin could not add the queue: $(cat "$dir/log/lpadmin.err")"
    lpadmin -d capture >/dev/null 2>>"$dir/log/lpadmin.err" ||
        fail "lpadmin could not make the queue the default: $(cat "$dir/log/lpadmin.err")"
    echo "$socket"
}

case $action in
    start) start_server ;;
    stop) stop_server ;;
    crash) crash_server ;;
    *) usage ;;
esac
