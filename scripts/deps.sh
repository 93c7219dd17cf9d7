# Installs the Debian packages KELP needs when they are missing.
# Sourced by run.sh and test.sh: kelp_need PACKAGE...
kelp_need() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "KELP: installing Debian packages: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then sudo="sudo"; else
      echo "KELP: please install as root: apt-get install ${missing[*]}" >&2
      return 1
    fi
  fi
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

KELP_BUILD_PACKAGES=(build-essential cmake pkg-config libsdl2-dev libgtest-dev console-setup-linux gzip
  libavcodec-dev libavformat-dev libswscale-dev libavutil-dev libfftw3-dev libtomlplusplus-dev libpng-dev)
KELP_TEST_PACKAGES=(xvfb xauth xdotool x11-apps imagemagick python3-pil python3-numpy ffmpeg parallel
  desktop-file-utils appstream dpkg-dev)
