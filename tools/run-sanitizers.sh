#!/usr/bin/env bash
# Builds the whole project twice more, under ThreadSanitizer and under
# AddressSanitizer with UndefinedBehaviorSanitizer (CMake's KESTRA_SANITIZE),
# each in a folder of its own, and runs the whole test suite in each under a
# virtual X display. A sanitizer's report fails the test that made it.
#
#   tools/run-sanitizers.sh            both, thread first
#   tools/run-sanitizers.sh address    one of them (thread | address)
#
# JOBS (default 3) sets the build's parallelism; extra arguments after the
# sanitizer name go to ctest (for example -R HostState).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${JOBS:-3}"

sanitizers=(thread address)
if [ $# -gt 0 ] && { [ "$1" = thread ] || [ "$1" = address ]; }; then
    sanitizers=("$1")
    shift
fi

status=0
for sanitizer in "${sanitizers[@]}"; do
    case "$sanitizer" in
        thread) build="$root/build-tsan" ;;
        address) build="$root/build-asan" ;;
    esac
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRA_SANITIZE="$sanitizer" -DKESTRA_BUILD_BENCH=OFF
    cmake --build "$build" --parallel "$jobs"

    # Races inside JUCE that are not ours are suppressed, each with its
    # reason (tools/sanitizers/tsan.supp).
    export TSAN_OPTIONS="suppressions=$root/tools/sanitizers/tsan.supp second_deadlock_stack=1 history_size=4"
    export ASAN_OPTIONS="strict_string_checks=1 detect_stack_use_after_return=1"
    export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1"

    echo "== tests under the $sanitizer sanitizer"
    # -noreset, as in tools/run-tests.sh: no test connects while the X
    # server resets.
    if ! (cd "$build" && xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
        ctest --output-on-failure --timeout 1800 --parallel "$jobs" "$@"); then
        status=1
    fi
done
exit $status
