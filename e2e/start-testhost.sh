#!/usr/bin/env bash
# Starts the browser test host for Playwright (port: $1, default 4173) on a fresh data folder,
# e2e/.testhost-data, emptied at every start (Playwright may stop the host without notice, so
# the folder is cleared here rather than on exit). Complete backups go to a fresh folder beside
# it, e2e/.testhost-backups, which the backup destination picker answers.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
folder="$root/e2e/.testhost-data"
rm -rf "$folder"
backups="$root/e2e/.testhost-backups"
rm -rf "$backups"
mkdir -p "$backups"
export VELNO_QA_MAINTENANCE_DESTINATION="${VELNO_QA_MAINTENANCE_DESTINATION:-$backups}"
exec "$root/${BUILD:-build}/tools/testhost/velno-testhost" --data "$folder" --port "${1:-4173}"
