# Sourced by the quick-start scripts: installs the Debian packages the build
# needs when some are missing (as root, or through sudo), else says which.
ZEM_PACKAGES="cmake ninja-build g++ pkg-config libpugixml-dev libzip-dev zlib1g-dev \
libgtest-dev googletest libbenchmark-dev libcli11-dev nlohmann-json3-dev"

zem_ensure_packages() {
  local missing=() pkg
  for pkg in $ZEM_PACKAGES; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
      sudo="sudo"
    else
      echo "Missing Debian packages. Install them with:" >&2
      echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
      return 1
    fi
  fi
  echo "Installing: ${missing[*]}" >&2
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
