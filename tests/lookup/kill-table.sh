#!/usr/bin/env bash
# The long kill tables of qrx: Add, Update, Delete, memo Return and Reindex killed after
# every one of their steps, not only a few.
# Usage: tests/lookup/kill-table.sh [BUILD_FOLDER]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/../.."
QRX_KILL_POINTS=100000 "${1:-build}/bin/qrx_kill_test"
