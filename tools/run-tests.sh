#!/usr/bin/env bash
# Runs the whole test suite through CTest under a virtual X display (some
# tests open windows). Expects tools/setup.sh to have built build/.
# -noreset: an X server resets when its last client goes, and a test that
# connects at that moment (the one before it has just ended) loses its
# connection.
set -euo pipefail
cd "$(dirname "$0")/../build"
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
    ctest --output-on-failure --timeout 600 --parallel "$(nproc)" "$@"
