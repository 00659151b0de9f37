#!/usr/bin/env bash
# Starts the browser test host on a fresh data folder for Playwright (port: $1, default 4173)
# and removes the folder when the host is stopped.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
host="$root/${BUILD:-build}/tools/testhost/velno-testhost"
folder="$(mktemp -d "${TMPDIR:-/tmp}/velno-e2e-XXXXXX")"
"$host" --data "$folder/data" --port "${1:-4173}" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$folder"' EXIT INT TERM
wait "$pid"
