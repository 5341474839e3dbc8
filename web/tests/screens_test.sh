#!/bin/bash
# The web build on every screen: builds the site and plays it in headless
# Chromium emulating phones, a tablet and desktop windows
# (screens_test.mjs), then records Lighthouse's scores of it
# (lighthouse.mjs). Nothing but npm packages of package-lock.json is
# fetched; Chromium is Debian's.
#
#   screens_test.sh <repository root> <work folder>
#
# The site, the screenshots of every device and step (artefacts/screens),
# the figures (artefacts/screens/metrics.json) and Lighthouse's reports
# and scores (artefacts/lighthouse) stay in the work folder, and so do
# npm's cache and Chromium's profiles and caches: nothing is written to
# the user's home.
#
# The layout budgets fail the test on every run; the timing figures with
# the CPU slowed 4 times and Lighthouse's scores are recorded with their
# verdicts and fail it only with TUMBRIK_WEB_BUDGETS=1 in the environment
# (benchmarks/web.sh). TUMBRIK_LIGHTHOUSE_RUNS (default 1) sets how many
# times Lighthouse measures the site with each of its settings.
set -u
[ $# -eq 2 ] || { echo "usage: $0 <repository root> <work folder>" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$1" && pwd)
mkdir -p "$2" && work=$(cd "$2" && pwd)
art=$work/artefacts
# shellcheck source=../../tests/procs.sh
. "$root/tests/procs.sh"

step_name="start-up"
step() {
    step_name=$1
    echo "web_screens: $1"
}
die() {
    echo "web_screens: FAILED in step '$step_name': $*" >&2
    echo "web_screens: screenshots and logs are in $art" >&2
    exit 1
}
# The tests run in the background so that a signal reaches the clean-up at
# once; each ends its web server and Chromium when stopped.
node_pid=""
trap '[ -n "$node_pid" ] && stop_process "$node_pid" 5' EXIT

for t in emcc node npm python3 sha256sum; do
    command -v "$t" >/dev/null 2>&1 || die "$t is missing (./deps.sh test installs it)"
done
[ -x /usr/bin/chromium ] || die "/usr/bin/chromium is missing (./deps.sh test installs it)"
rm -rf "$art"
mkdir -p "$art/screens" "$art/lighthouse"

step "build the site"
"$root/web/build.sh" "$work/site" >"$art/build.log" 2>&1 ||
    die "web/build.sh failed: $(tail -n 20 "$art/build.log")"

step "puppeteer-core and lighthouse from the lock file"
mkdir -p "$work/runner"
cp "$here/package.json" "$here/package-lock.json" "$here/harness.mjs" "$here/screens_test.mjs" \
    "$here/lighthouse.mjs" "$work/runner/"
(cd "$work/runner" &&
    PUPPETEER_SKIP_DOWNLOAD=1 npm ci --cache "$work/npm-cache" --ignore-scripts --no-audit --no-fund) \
    >"$art/npm.log" 2>&1 || die "npm ci failed: $(tail -n 20 "$art/npm.log")"

# A fresh home for the browser on each run: its profiles, and whatever it,
# its fonts, its sound or its graphics libraries keep under $HOME or the
# XDG folders.
home=$work/browser-home
rm -rf "$home"
mkdir -p "$home/cache" "$home/config" "$home/data" "$home/runtime" || die "couldn't make $home"
chmod 700 "$home/runtime" || die "couldn't make $home/runtime private"
browse() {
    HOME=$home XDG_CACHE_HOME=$home/cache XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data \
        XDG_RUNTIME_DIR=$home/runtime node "$@" &
    node_pid=$!
    wait "$node_pid"
    status=$?
    node_pid=""
    return $status
}

# Lighthouse runs whatever the screens test says, so that every figure is
# recorded; either failing fails the test.
failed=""
step "the site on every screen"
browse "$work/runner/screens_test.mjs" "$work/site" "$art/screens" "$home/profile" "$root" ||
    failed="the screens test"
step "Lighthouse's scores"
browse "$work/runner/lighthouse.mjs" "$work/site" "$art/lighthouse" "$home/lighthouse" ||
    failed="${failed:+$failed and }the Lighthouse run"
[ -z "$failed" ] || die "$failed failed (see above)"
echo "web_screens: passed; screenshots, figures and scores are in $art"
