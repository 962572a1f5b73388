#!/bin/sh
# A CUPS backend for the test print servers: the device URI capture:/FOLDER
# stores each job in FOLDER as job-ID.pdf, with its title in job-ID.title and
# "copies=N OPTIONS" in job-ID.options. The PDF appears last, under its final
# name only once it is complete, so a test may read everything once it exists.
#
# Arguments as CUPS passes them: job-id user title copies options [file].

if [ $# -eq 0 ]; then
    echo 'direct capture "Unknown" "Job capture for tests"'
    exit 0
fi
if [ $# -lt 5 ] || [ $# -gt 6 ]; then
    echo "Usage: capture job-id user title copies options [file]" >&2
    exit 1
fi

umask 022
folder=${DEVICE_URI#capture:}
case $folder in
    /*) ;;
    *) echo "ERROR: capture needs an absolute folder, got \"$DEVICE_URI\"" >&2; exit 1 ;;
esac

# Exit status 1 is CUPS_BACKEND_FAILED: the job is then handled by the
# queue's error policy instead of being reported as printed.
part="$folder/.job-$1.part"
if [ $# -eq 6 ]; then
    cat -- "$6" >"$part" || exit 1
else
    cat >"$part" || exit 1
fi
printf '%s\n' "$3" >"$folder/job-$1.title" || exit 1
printf 'copies=%s %s\n' "$4" "$5" >"$folder/job-$1.options" || exit 1
mv -f -- "$part" "$folder/job-$1.pdf" || exit 1
exit 0
