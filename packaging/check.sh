#!/bin/sh
# Checks of what the package gives the desktop, run by CTest (packaging/CMakeLists.txt):
#   check.sh desktop-entry FILE
#   check.sh metainfo FILE VERSION       (VERSION: the project's, which the newest release names)
#   check.sh mime-type XML DATASET
#   check.sh manual-pages PAGE...
# A missing tool skips the check (status 77), except in CI, where it fails it.
set -u

need() {
    for tool; do
        command -v "$tool" >/dev/null 2>&1 && continue
        echo "$tool is not installed (scripts/setup.sh installs it)"
        [ "${CI:-}" = true ] && exit 1
        exit 77
    done
}

# Runs a command and fails on a bad status or on any message, hints and warnings included.
silent() {
    out=$("$@" 2>&1)
    status=$?
    [ -n "$out" ] && printf '%s\n' "$out"
    [ $status -eq 0 ] && [ -z "$out" ]
}

fail() {
    echo "$*"
    exit 1
}

case "${1:-}" in
desktop-entry)
    need desktop-file-validate
    silent desktop-file-validate "$2" || fail "desktop-file-validate: $2 is not clean"
    ;;
metainfo)
    need appstreamcli
    appstreamcli validate --no-net "$2" || fail "appstreamcli: $2 does not validate"
    newest=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$2" | head -n 1)
    [ "$newest" = "$3" ] || fail "the newest release in $2 is '$newest', the project's version is $3"
    ;;
mime-type)
    need update-mime-database mimetype
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    mkdir -p "$tmp/mime/packages"
    cp "$2" "$tmp/mime/packages/"
    # Our type on top of the system's, whose text/plain it extends; no user's own types.
    export XDG_DATA_HOME="$tmp" XDG_DATA_DIRS="$tmp:/usr/share"
    silent update-mime-database "$tmp/mime" || fail "update-mime-database refuses $2"
    cp "$3" "$tmp/dataset.txt"
    cp "$3" "$tmp/dataset"
    printf 'Tarnwick data was measured on 3 March.\n1520 2340\n' >"$tmp/notes.txt"
    status=0
    for expected in dataset.txt:application/x-tarnwick-data dataset:application/x-tarnwick-data \
                    notes.txt:text/plain; do
        file=${expected%%:*}
        type=$(mimetype --brief "$tmp/$file")
        echo "$file: $type"
        [ "$type" = "${expected#*:}" ] || { echo "  expected ${expected#*:}"; status=1; }
    done
    exit $status
    ;;
manual-pages)
    need man
    shift
    if [ $# -eq 0 ]; then
        echo "no manual pages were built: help2man was not found when the build was configured"
        [ "${CI:-}" = true ] && exit 1
        exit 77
    fi
    status=0
    for page; do
        echo "$page"
        # groff's every warning, at the width of a terminal.
        warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings=w -E UTF-8 -l "$page" 2>&1 >/dev/null)
        [ -z "$warnings" ] || { printf '%s\n' "$warnings"; status=1; }
        MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q '^SYNOPSIS' || { echo "  no synopsis"; status=1; }
    done
    exit $status
    ;;
*)
    fail "usage: check.sh desktop-entry|metainfo|mime-type|manual-pages ..."
    ;;
esac
