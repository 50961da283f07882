# The Debian packages the build needs; apt-get runs only when one of them is missing.
MOXEL_PACKAGES=(
  cmake ninja-build g++ pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev libdeflate-dev libtiff-dev libjpeg-dev libcairo2-dev libpango1.0-dev nlohmann-json3-dev
  libicu-dev clang-14 libclang-rt-14-dev clang-format clang-tidy
  fonts-dejavu-core
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libx264-dev ffmpeg
)

install_missing_packages() {
  local missing=()
  for package in "${MOXEL_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}
