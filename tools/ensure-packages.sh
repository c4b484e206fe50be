# Sourced by the quick-start scripts: installs the Debian packages the build
# needs when some are missing (as root, or through sudo), else says which.
# The packages are listed one a line in tools/packages/*.list; a script
# passes the names of the lists it needs (all of them when it names none).
zem_package_list() {
  local dir lists=("$@") list
  dir="$(dirname "${BASH_SOURCE[0]}")/packages"
  [ ${#lists[@]} -eq 0 ] && lists=($(cd "$dir" && ls *.list | sed 's/\.list$//'))
  for list in "${lists[@]}"; do
    grep -v -E '^\s*(#|$)' "$dir/$list.list"
  done
}

# Whether a package is installed, or provided by one that is (a nodejs of
# another repository that brings its own npm).
zem_package_installed() {
  local provided
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed" && return 0
  # Read whole before searching: under pipefail an early grep -q would fail the pipe.
  provided=$(dpkg-query -W -f='${Status}:${Provides}\n' 2>/dev/null | sed -n 's/^install ok installed://p')
  grep -qE "(^|[ ,])$1([ ,(]|\$)" <<<"$provided"
}

zem_ensure_packages() {
  local missing=() pkg
  for pkg in $(zem_package_list "$@"); do
    zem_package_installed "$pkg" || missing+=("$pkg")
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
