#!/usr/bin/env bash
# Installs every Debian package Tavrel needs to build, run and test. Run as root.
set -euo pipefail

packages=(
    # toolchain
    build-essential cmake pkg-config ccache
    # JUCE 7.0.5 and the libraries its modules use
    juce-modules-source
    libflac-dev libvorbis-dev libogg-dev
    libpng-dev libjpeg-dev zlib1g-dev libcurl4-openssl-dev
    libasound2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxrender-dev libxcomposite-dev
    fonts-dejavu-core
    # running without a display
    xvfb xauth
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev
    # independent references, used by tests only
    libebur128-dev sox ffmpeg
    # a real sound server for the end-to-end device test, reached through ALSA's plugin
    pulseaudio pulseaudio-utils libasound2-plugins
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
