# The Debian packages the build needs; apt-get runs only when one of them is missing.
MOXEL_PACKAGES=(
  cmake ninja-build g++ pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev libdeflate-dev libtiff-dev libjpeg-dev libcairo2-dev libpango1.0-dev nlohmann-json3-dev
  libicu-dev clang-14 libclang-rt-14-dev lld clang-format clang-tidy
  fonts-dejavu-core
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libx264-dev ffmpeg
)

# One line is printed per step; apt's own output goes to a log file whose path is printed, and
# whose end is shown when a step fails.
install_missing_packages() {
  local missing=()
  for package in "${MOXEL_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  if ((${#missing[@]} == 0)); then
    echo "packages: all ${#MOXEL_PACKAGES[@]} installed"
    return
  fi
  local log
  log=$(mktemp "${TMPDIR:-/tmp}/moxel-packages.XXXXXX.log")
  echo "packages: apt's log is $log"
  echo "packages: updating lists"
  if ! apt-get update >>"$log" 2>&1; then
    echo "packages: updating the lists failed; the end of $log:" >&2
    tail -n 20 "$log" >&2
    return 1
  fi
  echo "packages: installing ${#missing[@]}: ${missing[*]}"
  if ! DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" \
      >>"$log" 2>&1; then
    echo "packages: installing failed; the end of $log:" >&2
    tail -n 20 "$log" >&2
    return 1
  fi
  echo "packages: installed ${#missing[@]}"
}
