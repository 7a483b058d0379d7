#!/usr/bin/env bash
# The kill tables of the engine at every step of each change, not only at the points
# spread over it that ctest takes. Usage: tests/zipdb/kill_tables_full.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
QRX_KILL_TABLE=full "$build/bin/zipdb_tests" --gtest_filter='KillTest.*'
