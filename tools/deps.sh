#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need.
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends \
    cmake ninja-build g++ make pkg-config \
    libgtest-dev libgmock-dev libbenchmark-dev \
    libx11-dev libxt-dev libxpm-dev libfreetype-dev \
    xvfb xauth \
    netpbm
