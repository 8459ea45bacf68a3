#!/usr/bin/env bash
# Installs every Debian package the project needs and builds everything
# (plug-in, tests, tools, benchmarks) in build/. Run as root on Debian 12.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    # toolchain
    g++ make cmake pkg-config git ccache patch
    # JUCE 7.0.5 and what it builds against
    juce-modules-source
    libasound2-dev libfreetype-dev libx11-dev libxext-dev libxrandr-dev
    libxinerama-dev libxcursor-dev libxcomposite-dev
    libflac-dev libvorbis-dev libogg-dev
    # our own dependencies
    libfftw3-dev libboost-dev
    # the stand-in typefaces embedded in the editor (the condensed face of the
    # value fields is in the extra package)
    fonts-dejavu-core fonts-dejavu-extra
    # tests and benchmarks
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    xvfb xauth
    # the editor tests move the X server's mouse, wheel and keys through XTest
    # (loaded at run time)
    libxtst6
    # the GUI tests and kestra-xrequests count X requests through RECORD
    libxtst-dev
)

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${packages[@]}"

build_type="${KESTRA_BUILD_TYPE:-Release}"
cmake -S . -B build -DCMAKE_BUILD_TYPE="$build_type"
cmake --build build --parallel "$(nproc)"
