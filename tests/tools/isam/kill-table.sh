#!/usr/bin/env bash
# The long kill table: isamrepr killed before every one of its writes, not only a few.
# Usage: tests/tools/isam/kill-table.sh [BUILD_FOLDER]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/../../.."
QRX_KILL_POINTS=100000 "${1:-build}/bin/isam_program_tests" \
  --gtest_filter='KilledRepairTest.*'
