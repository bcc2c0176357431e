# Sourced by the CI steps: need_packages installs the Debian packages given that are missing.
need_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  local sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq -o DPkg::Lock::Timeout=600 "${missing[@]}"
}

# The native packages that the host side of the emulated tests builds with.
host_packages=(build-essential cmake pkg-config libgtest-dev libgmock-dev libvterm-dev
               libmpfr-dev libgmp-dev)
