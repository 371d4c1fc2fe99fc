#!/usr/bin/env bash
# Packs an already built tree into a Debian package with CPack, checks the package, and prints
# its path. Used by scripts/package and scripts/test.
#   packaging/package.sh BUILD_DIR
# The checks: the control fields (version, run-time dependencies without build tools, the
# maintainer script), the exact file list, and the programs run from the unpacked package:
# tarnwick-fit fits a sample, tarnwick finds its help in share/tarnwick/.
set -euo pipefail
source="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$1" && pwd)"

fail() {
    echo "packaging/package.sh: $*" >&2
    exit 1
}

# cpack installs the build tree as it is (its preinstall step only checks that it is built).
log="$build/package/cpack.log"
mkdir -p "$build/package"
rm -f "$build"/package/tarnwick_*.deb
if ! (cd "$build" && cpack -G DEB -B "$build/package") >"$log" 2>&1; then
    cat "$log" >&2
    fail "cpack failed"
fi
debs=("$build"/package/tarnwick_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one tarnwick_*.deb in $build/package"
deb="${debs[0]}"

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] ||
    fail "package version $(dpkg-deb -f "$deb" Version), project version $version"

depends="$(dpkg-deb -f "$deb" Depends)"
for needed in libc6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-image-formats-plugins fonts-dejavu-extra; do
    [[ ", $depends," == *", $needed "* || ", $depends," == *", $needed,"* ]] ||
        fail "Depends lacks $needed: $depends"
done
if grep -Eq -- '-dev\b|\b(cmake|gcc|g\+\+|clang|build-essential|help2man|dpkg-dev)\b' <<<"$depends"; then
    fail "Depends names a build tool: $depends"
fi

# Debian's own checks of a package, offline: no error may remain. Missing, it is skipped, and
# fails the check in CI.
if command -v lintian >/dev/null; then
    if ! report="$(lintian --fail-on error --allow-root "$deb" 2>&1)"; then
        echo "$report" >&2
        fail "lintian finds errors in the package"
    fi
elif [ "${CI:-}" = true ]; then
    fail "lintian is not installed"
else
    echo "packaging/package.sh: lintian not installed: its check is skipped" >&2
fi

control="$(dpkg-deb --ctrl-tarfile "$deb" | tar -t)"
grep -qx "./postinst" <<<"$control" || fail "no postinst in the package"
# A postrm would leave the package listed after apt remove.
! grep -Eqx "./(postrm|conffiles)" <<<"$control" || fail "a postrm or conffiles in the package"

root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

# A new program adds its usr/bin/ file and its manual page here.
expected="$(
    printf '%s\n' \
        usr/bin/tarnwick usr/bin/tarnwick-fit usr/bin/tarnwick-synth usr/bin/tarnwick-detect \
        usr/bin/tarnwick-ellipsoid usr/share/man/man1/tarnwick-ellipsoid.1.gz \
        usr/share/applications/org.tarnwick.Tarnwick.desktop \
        usr/share/icons/hicolor/scalable/apps/org.tarnwick.Tarnwick.svg \
        usr/share/metainfo/org.tarnwick.Tarnwick.metainfo.xml \
        usr/share/mime/packages/tarnwick.xml \
        usr/share/man/man1/tarnwick.1.gz usr/share/man/man1/tarnwick-fit.1.gz \
        usr/share/man/man1/tarnwick-synth.1.gz usr/share/man/man1/tarnwick-detect.1.gz \
        usr/share/tarnwick/Tarnwick.hlp \
        usr/share/tarnwick/help/help-data-window.png usr/share/tarnwick/help/help-fry-window.png \
        usr/share/tarnwick/help/help-detect-review.png usr/share/tarnwick/help/help-detect-dialog.png \
        usr/share/tarnwick/help/help-methods.png \
        usr/share/tarnwick/help/help-methods-picture.png usr/share/tarnwick/help/help-rfphi.png \
        usr/share/tarnwick/help/help-preferences.png \
        usr/share/doc/tarnwick/copyright usr/share/doc/tarnwick/changelog.gz
    for sample in "$source"/samples/*.txt "$source"/samples/*.png; do echo "usr/share/tarnwick/samples/${sample##*/}"; done
)"
actual="$(cd "$root" && find . ! -type d | sed 's|^\./||')"
if ! diff <(sort <<<"$expected") <(sort <<<"$actual") >&2; then
    fail "the package's files differ from the expected ones (< expected, > in the package)"
fi

# What the desktop entry starts and shows is in the package.
entry="$root/usr/share/applications/org.tarnwick.Tarnwick.desktop"
exec_program="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")"
icon="$(sed -n 's/^Icon=//p' "$entry")"
[ -x "$root/usr/bin/$exec_program" ] || fail "the desktop entry starts '$exec_program', not in usr/bin"
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no icon '$icon' in the package"
for page in "$root"/usr/share/man/man1/*.gz; do
    gzip -t "$page" || fail "$page is not a whole gzip file"
done

sample="$root/usr/share/tarnwick/samples/pure-shear-R2-30deg.txt"
fit="$("$root/usr/bin/tarnwick-fit" --resamples 50 "$sample")" || fail "tarnwick-fit from the package failed: $fit"
# The row's name field is quoted and holds commas; with it emptied, R is the fourth field.
ratio="$(sed -n '2s/"[^"]*"//p' <<<"$fit" | cut -d, -f4)"
awk -v r="$ratio" 'BEGIN { exit !(r > 1.9 && r < 2.1) }' ||
    fail "tarnwick-fit from the package gave R = '$ratio' for a sample of R 2: $fit"

# Three typed sections of one known ellipsoid (X/Y 2, Y/Z 2 along x, y, z) give it back.
sections="$root/sections.csv"
printf '%s\n' name,dip_direction_deg,dip_deg,R,R_low,R_high,rake_deg,rake_low_deg,rake_high_deg \
    xy,0,0,2,1.9,2.1,0,178,2 xz,0,90,4,3.8,4.2,0,178,2 yz,90,90,2,1.9,2.1,0,178,2 >"$sections"
ellipsoid="$("$root/usr/bin/tarnwick-ellipsoid" --resamples 50 --sections "$sections")" ||
    fail "tarnwick-ellipsoid from the package failed: $ellipsoid"
rxy="$(sed -n '2p' <<<"$ellipsoid" | cut -d, -f6)"
awk -v r="$rxy" 'BEGIN { exit !(r > 1.99 && r < 2.01) }' ||
    fail "tarnwick-ellipsoid from the package gave X/Y = '$rxy' for sections of X/Y 2: $ellipsoid"
rm -f "$sections"

help="$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/tarnwick" --locate-help 2>/dev/null)" ||
    fail "tarnwick from the package finds no help"
[ "$help" = "$root/usr/share/tarnwick/Tarnwick.hlp" ] || fail "tarnwick from the package opens $help"

echo "$deb"
