# Shared by scripts/run and scripts/test: package installation and the build.
# Sourced, not run.

GAMUTRY_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Debian packages the build, the program and the tests need. The ICC profile
# packages supply real third-party profiles for the tests; argyll makes printer
# profiles at test time; liblcms2-dev is the independent oracle of the tests and
# the peer of the benchmarks (never linked into the engine or the program).
GAMUTRY_PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libmd-dev liblcms2-dev
  libgs-common icc-profiles-free colord-data argyll
  clang libclang-rt-14-dev llvm
)

gamutry_install_packages() {
  local missing=()
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# gamutry_build DIR [extra cmake args...]
gamutry_build() {
  local dir="$1"; shift
  cmake -S "$GAMUTRY_ROOT" -B "$dir" "$@" >/dev/null
  cmake --build "$dir" --parallel "$(nproc)"
}
