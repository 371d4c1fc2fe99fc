# Shared by scripts/run and scripts/test: installs what is missing, then configures and builds.
# Usage: source scripts/setup.sh; tarnwick_setup BUILD_DIR [extra cmake arguments...]

TARNWICK_PACKAGES=(build-essential cmake qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins
                   qt6-svg-dev libgl-dev libbenchmark-dev fonts-dejavu-core fonts-dejavu-extra clang
                   # the grain detector: OpenCV's core and imgproc modules, and ml for the
                   # random forest of the detector taught by strokes
                   libopencv-imgproc-dev libopencv-ml-dev
                   # the Delaunay triangulation of the strain methods (CGAL, header-only)
                   libcgal-dev
                   # manual pages, the desktop files' validators, and the Debian package and its checks
                   help2man man-db desktop-file-utils appstream shared-mime-info libfile-mimeinfo-perl
                   xdg-utils dpkg-dev file lintian)

tarnwick_install_missing() {
    local missing=()
    for pkg in "${TARNWICK_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null; then sudo="sudo"; else
            echo "Missing packages (${missing[*]}) and no root rights to install them." >&2
            return 1
        fi
    fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

tarnwick_build() {
    local dir="$1"; shift
    local root
    root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
    cmake -S "$root" -B "$root/$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$root/$dir" -j"$(nproc)"
}

tarnwick_setup() {
    tarnwick_install_missing && tarnwick_build "$@"
}
