#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need.
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
# On a freshly booted machine another package run (unattended upgrades) may
# hold the lock for a while: wait for it rather than fail.
LOCK_WAIT=(-o DPkg::Lock::Timeout=600)
$SUDO apt-get "${LOCK_WAIT[@]}" update -q
$SUDO apt-get "${LOCK_WAIT[@]}" install -y -q --no-install-recommends \
    cmake ninja-build g++ make pkg-config \
    libgtest-dev libgmock-dev libbenchmark-dev \
    libx11-dev libxt-dev libxpm-dev libxtst-dev libfreetype-dev libstb-dev \
    xvfb xauth \
    netpbm imagemagick python3 python3-pil python3-numpy ffmpeg libopencv-dev \
    fonts-dejavu-core fonts-urw-base35 python3-fonttools
