#!/usr/bin/env bash
# The web page's tests: the same show from both builds, then the page in headless chromium.
#   run_tests.sh SITE_DIR NATIVE_BIN_DIR
set -euo pipefail
site=$(cd "$1" && pwd)
native=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)

bash "$here/same_show.sh" "$site" "$native"
# A window run's recording replays in Node as it does natively (skipped without Xvfb).
status=0
bash "$here/../../window/replay_window_test.sh" "$native/vecballs" "$site/../web-test/replay" \
  "$native/vecballs-headless" "$site" || status=$?
[ "$status" -eq 0 ] || [ "$status" -eq 77 ] || exit "$status"

# puppeteer-core only, from the lock file; it drives the system's chromium and downloads none.
(cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
mkdir -p "$site/../web-test"
node "$here/browser_test.mjs" "$site" "$site/../web-test/page.png"
node "$here/xray_test.mjs" "$site" "$site/../web-test/xray.png"
node "$here/seek_test.mjs" "$site" "$native"
"$native/vecballs-headless" --seed 6 --answers n,y,7 --key 9.5:space --key 12.25:esc \
  --record "$site/../web-test/live.vbr" >/dev/null
node "$here/recording_test.mjs" "$site" "$site/../web-test/live.vbr"
status=0
bash "$here/same_text_screen.sh" "$site" "$native" "$site/../web-test/text-screen" || status=$?
[ "$status" -eq 0 ] || [ "$status" -eq 77 ] || exit "$status"
node "$here/worklet_test.mjs" "$here/../page"
node "$here/pacing_test.mjs" "$here/../page"
node "$here/sound_test.mjs" "$site"
node "$here/lock_test.mjs" "$site" "$native"
