# Shared by scripts/run and scripts/test: package installation and the build.
# Sourced, not run.

GAMUTRY_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Debian packages the build, the program and the tests need. The ICC profile
# packages supply real third-party profiles for the tests; argyll makes printer
# profiles at test time; liblcms2-dev is the independent oracle of the tests and
# the peer of the benchmarks (never linked into the engine or the program).
GAMUTRY_PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-svg-dev libgl-dev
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

# gamutry_fuzz_prepare DIR
# Builds the libFuzzer targets with clang in DIR and makes the seed and
# regression corpora anew in DIR/corpus (seed/, regress/, and new-TARGET/
# emptied); long-run corpora (long-TARGET/, scripts/fuzz-long) are kept.
# Needs build/ (the regression corpus writer).
gamutry_fuzz_prepare() {
  local dir="$1"
  CC=clang CXX=clang++ cmake -S "$GAMUTRY_ROOT" -B "$dir" -DGAMUTRY_BUILD_FUZZ=ON \
    -DGAMUTRY_BUILD_GUI=OFF -DGAMUTRY_BUILD_BENCH=OFF >/dev/null
  cmake --build "$dir" --parallel "$(nproc)" --target fuzz_all
  local corpus="$dir/corpus"
  rm -rf "$corpus/seed" "$corpus/regress" "$corpus"/new-*
  local seeds=(/usr/share/color/icc)
  [ -d build/samples ] && seeds+=(build/samples)
  "$dir/fuzz/make_seed_corpus" "$corpus/seed" "${seeds[@]}"
  build/tests/regress/make_regress_corpus "$corpus/regress"
}

# gamutry_fuzz_kind TARGET: the corpus kind a target reads, "tags" for
# fuzz_tags (tag blocks), "profile" for the others (whole profiles).
gamutry_fuzz_kind() {
  if [ "$1" = fuzz_tags ]; then echo tags; else echo profile; fi
}

# Options of every fuzzing run. Mutated inputs are kept to 64 KiB: every
# structure the seeds hold fits in that (the synthetic seeds are under 16 KiB),
# while inputs near libFuzzer's default 1 MiB cost their copying, hashing and
# first-touch page faults on every run and halved the targets' rate. Larger
# seeds (printer profiles of 0.4 to 2 MB) are replayed whole before fuzzing
# and cut to that size as starting points.
GAMUTRY_FUZZ_OPTS=(-dict=fuzz/icc.dict -timeout=30 -rss_limit_mb=4096 -print_final_stats=1)
GAMUTRY_FUZZ_MAX_LEN=65536

# gamutry_fuzz SECONDS
# Builds the libFuzzer targets with clang in build-fuzz/, makes the seed corpus
# (packaged profiles and the generator's samples) and the regression corpus,
# replays both through every target, then fuzzes each target for its share of
# SECONDS. Needs build/ (the regression corpus writer). Fails on any finding;
# the input that caused it is left in build-fuzz/artifacts/.
gamutry_fuzz() {
  local seconds="$1"
  local dir=build-fuzz
  gamutry_fuzz_prepare "$dir"
  local corpus="$dir/corpus"
  rm -rf "$dir/artifacts"
  mkdir -p "$dir/artifacts"

  local targets=()
  mapfile -t targets < <(grep -v '^$' "$dir/fuzz_targets.txt")
  local share=$(( seconds / ${#targets[@]} ))
  local opts=("${GAMUTRY_FUZZ_OPTS[@]}" -artifact_prefix="$dir/artifacts/")
  local t kind
  for t in "${targets[@]}"; do
    kind=$(gamutry_fuzz_kind "$t")
    echo "== $t: replaying the corpora"
    # Whole files however large (libFuzzer cuts inputs above 1 MiB by default).
    "$dir/fuzz/$t" "${opts[@]}" -runs=0 -max_len=16777216 "$corpus/regress/$kind" \
      "$corpus/seed/$kind" || return 1
    echo "== $t: fuzzing for ${share}s"
    mkdir -p "$corpus/new-$t"
    "$dir/fuzz/$t" "${opts[@]}" -max_len="$GAMUTRY_FUZZ_MAX_LEN" -max_total_time="$share" \
      "$corpus/new-$t" "$corpus/regress/$kind" "$corpus/seed/$kind" || return 1
  done
}
