#!/usr/bin/env bash
# Times isamrepr and isampack as whole processes on the real database (qrxprep and qrxgen
# on the shipped data): the check of the sound QRX.DBZ, the repair of a copy with 20 pages
# overwritten, and the compaction of the sound file. Prints the median of RUNS runs of each,
# in seconds, and the rows the repair saved and lost, checked against the sound file with
# the sqlite3 shell.
#
#   bench/isam/bench.sh [BIN_DIR [DATA_DIR [RUNS]]]
#
# BIN_DIR defaults to build/bin (its ../lib holds libqrxtext), DATA_DIR to data/, RUNS to 7.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="$(cd "${1:-$root/build/bin}" && pwd)"
data="$(cd "${2:-$root/data}" && pwd)"
runs="${3:-7}"
command -v sqlite3 >/dev/null || { echo "bench: sqlite3 is needed" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
"$bin/qrxprep" "$data" . >/dev/null
printf 'YES\n' | "$bin/qrxgen" >/dev/null
mv QRX.DBZ sound.dbz

now() { date +%s%N; }
# The median of the numbers (nanoseconds) on standard input, in seconds.
median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.3f", v[int((NR + 1) / 2)] / 1e9 }'; }
rows() { sqlite3 -cmd ".load $bin/../lib/libqrxtext" "$1" 'SELECT count(*) FROM QRXInfo NOT INDEXED'; }

# The damaged copy: 20 pages after the first, the same ones and the same garbage each run.
page=$(od -An -tu2 -j16 -N2 --endian=big sound.dbz | tr -d ' ')
pages=$(($(stat -c %s sound.dbz) / page))
head -c $((20 * page)) /dev/urandom >garbage
cp sound.dbz damaged.dbz
awk -v n="$pages" 'BEGIN { srand(20); while (k < 20) { p = 2 + int(rand() * (n - 1)); if (!(p in s)) { s[p]; k++; print p } } }' |
  { i=0; while read -r p; do
      dd if=garbage of=damaged.dbz bs="$page" skip=$i seek=$((p - 1)) count=1 conv=notrunc status=none
      i=$((i + 1))
    done; }

: >check.ns; : >repair.ns; : >pack.ns
for ((i = 0; i < runs; i++)); do
  cp sound.dbz QRX.DBZ
  s=$(now); "$bin/isamrepr" QRX.DBZ >/dev/null; e=$(now); echo $((e - s)) >>check.ns

  cp damaged.dbz QRX.DBZ; rm -f stt.bak
  s=$(now); "$bin/isamrepr" QRX.DBZ stt.bak >repair.out; e=$(now); echo $((e - s)) >>repair.ns

  cp sound.dbz QRX.DBZ; rm -f stt.bak
  s=$(now); "$bin/isampack" QRX.DBZ stt.bak >/dev/null; e=$(now); echo $((e - s)) >>pack.ns
done

cp damaged.dbz QRX.DBZ; rm -f stt.bak
"$bin/isamrepr" QRX.DBZ stt.bak >repair.out
total=$(rows sound.dbz)
saved=$(rows QRX.DBZ)
strangers=$(sqlite3 -cmd ".load $bin/../lib/libqrxtext" QRX.DBZ "ATTACH 'sound.dbz' AS s;
  SELECT count(*) FROM (SELECT ZipCode, State, Area, City, County, AreaCode FROM main.QRXInfo
  EXCEPT SELECT ZipCode, State, Area, City, County, AreaCode FROM s.QRXInfo)")

printf 'QRX.DBZ: %s rows, %s pages of %s bytes (median of %s runs, seconds)\n' \
  "$total" "$pages" "$page" "$runs"
printf '%-48s %s\n' "isamrepr, check of the sound file" "$(median <check.ns)"
printf '%-48s %s\n' "isamrepr, repair of 20 overwritten pages" "$(median <repair.ns)"
printf '%-48s %s\n' "isampack, compaction of the sound file" "$(median <pack.ns)"
printf 'repair: %s\n' "$(grep -h '^Repaired' repair.out)"
printf 'repair, against the sound file: %s of %s rows saved, %s lost, %s not of the sound file\n' \
  "$saved" "$total" "$((total - saved))" "$strangers"
