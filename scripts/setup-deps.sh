#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build
  libboost1.74-dev libboost-math1.74-dev
  googletest libgtest-dev libgmock-dev
  libbenchmark-dev
  python3-numpy python3-matplotlib
  # The GUI: wxWidgets (GTK 3) with its OpenGL canvas, GL/GLU, outline fonts, off-screen
  # Mesa for display tests, Xvfb for the program's own tests, Xlib for the GUI tests' look
  # at a display the toolkit could not open, libtiff for images.
  libwxgtk3.2-dev libgl-dev libglu1-mesa-dev libosmesa6-dev libftgl-dev fonts-dejavu-core
  libtiff-dev libx11-dev xvfb xauth
  # A window manager, for the GUI tests of where windows go when one places them.
  openbox
  # setfacl, for the tests of folders shared through an access list.
  acl
  # A FUSE file system (no nameless temporaries, attributes that may be read-only), for
  # the tests of saves there.
  bindfs
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
