#!/bin/sh
# The browser build against its budgets: builds the Release game into
# build-bench (as run.sh does; its title screen is the reference) and runs
# both browser tests with TUMBRIK_WEB_BUDGETS=1: web/tests/browser_test.sh, where
# a first frame later than 1.5 s after navigation or fewer than 55 passes a
# second on the title screen fail it, and web/tests/screens_test.sh, where the
# same two with the CPU slowed 4 times fail it, and so do Lighthouse's
# scores (the median of 3 runs with each of its settings) below 90 for
# mobile performance and 95 for everything else. Run it on a quiet
# machine. Needs what the CTests web_browser and web_screens need
# (./deps.sh test installs it). Exit status 1 when a budget is missed or a
# test fails. The sites, screenshots, figures and Lighthouse's reports go
# to build-bench/perf/web and build-bench/perf/web-screens. See
# docs/performance.md.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"

echo "Building the Release configuration into build-bench ..."
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-g \
    -DTUMBRIK_SANITIZE=OFF >/dev/null ||
    { echo "web.sh: couldn't configure build-bench" >&2; exit 2; }
cmake --build "$build" -j2 --target tumbrik >/dev/null ||
    { echo "web.sh: couldn't build the game in build-bench" >&2; exit 2; }

status=0
echo "Running the browser test with its timing budgets enforced ..."
TUMBRIK_WEB_BUDGETS=1 bash "$root/web/tests/browser_test.sh" "$build/tumbrik" "$root" "$build/perf/web" ||
    status=1
echo "Running the test on every screen and Lighthouse, 3 runs each, with the budgets enforced ..."
TUMBRIK_WEB_BUDGETS=1 TUMBRIK_LIGHTHOUSE_RUNS=3 bash "$root/web/tests/screens_test.sh" "$root" \
    "$build/perf/web-screens" || status=1
exit $status
