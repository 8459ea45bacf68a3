#!/usr/bin/env bash
# Runs the whole test suite through CTest under a virtual X display (some
# tests open windows). Expects tools/setup.sh to have built build/.
set -euo pipefail
cd "$(dirname "$0")/../build"
xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --output-on-failure --timeout 600 --parallel "$(nproc)" "$@"
