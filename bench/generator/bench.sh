#!/usr/bin/env bash
# Times qrxprep on the shipped sources, and qrxgen on the data files it makes, writing to a
# pipe and to a terminal (tmux), side by side with the sqlite3 shell importing the same
# rows from a tab-separated file and creating the same six indexes with the same text
# comparison (the shell loads libqrxtext). Prints, for RUNS runs of each, the median wall
# time and CPU time (user + system) in seconds and the largest peak memory (RSS) in MiB.
#
#   bench/generator/bench.sh [BIN_DIR [DATA_DIR [RUNS]]]
#
# BIN_DIR defaults to build/bin (libqrxtext is looked for in BIN_DIR/../lib), DATA_DIR to
# data/, RUNS to 7. Needs tmux, sqlite3, iconv and GNU time (/usr/bin/time).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="$(cd "${1:-$root/build/bin}" && pwd)"
data="$(cd "${2:-$root/data}" && pwd)"
runs="${3:-7}"
for tool in tmux sqlite3 iconv /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is needed" >&2; exit 2; }
done
extension="$bin/../lib/libqrxtext"
[ -e "$extension.so" ] || { echo "bench: $extension.so is needed" >&2; exit 2; }

work="$(mktemp -d)"
socket="qrxbench$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"

# Runs a command under GNU time, adding "wall user system maxrss-KiB" to NAME.runs.
timed() {
  local name=$1
  shift
  /usr/bin/time -f '%e %U %S %M' -o "$name.one" "$@"
  cat "$name.one" >>"$name.runs"
}
# The median wall and CPU time and the largest peak memory of NAME.runs.
report() {
  local label=$1 name=$2
  local wall cpu rss
  wall=$(awk '{ print $1 }' "$name.runs" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  cpu=$(awk '{ print $2 + $3 }' "$name.runs" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  rss=$(awk '$4 > m { m = $4 } END { printf "%.1f", m / 1024 }' "$name.runs")
  printf '%-44s %8s %8s %8s\n' "$label" "$wall" "$cpu" "$rss"
}

# qrxprep on the shipped sources.
for ((i = 0; i < runs; i++)); do timed prep "$bin/qrxprep" "$data" "$work" >/dev/null; done

# The same rows as a tab-separated file: every stored byte but CR, LF, blank and "|"
# raised by 5 (the data files' shift), "|" to tab, ISO-8859-1 to UTF-8.
cat QRX1.DAT QRX2.DAT QRX3.DAT QRX4.DAT QRX5.DAT QRX6.DAT QRX7.DAT QRX8.DAT QRX9.DAT |
  LC_ALL=C tr '\000-\011\013-\014\016-\037\041-\173\175-\372' \
               '\005-\016\020-\021\023-\044\046-\200\202-\377' |
  LC_ALL=C tr -d '\r' | LC_ALL=C tr '|' '\t' | iconv -f ISO-8859-1 -t UTF-8 >rows.tsv
rows=$(wc -l <rows.tsv)

cat >import.sql <<SQL
.load $extension
CREATE TABLE QRXInfo (ZipCode TEXT, State TEXT, Area TEXT, City TEXT, County TEXT, AreaCode TEXT);
.mode tabs
.import rows.tsv QRXInfo
CREATE INDEX "ZIP" ON QRXInfo (ZipCode COLLATE QRXTEXT);
CREATE INDEX "STATE" ON QRXInfo (State COLLATE QRXTEXT, City COLLATE QRXTEXT);
CREATE INDEX "Place" ON QRXInfo (Area COLLATE QRXTEXT, State COLLATE QRXTEXT);
CREATE INDEX "City" ON QRXInfo (City COLLATE QRXTEXT, ZipCode COLLATE QRXTEXT);
CREATE INDEX "County" ON QRXInfo (County COLLATE QRXTEXT, State COLLATE QRXTEXT, ZipCode COLLATE QRXTEXT);
CREATE INDEX "AreaCode" ON QRXInfo (AreaCode COLLATE QRXTEXT, State COLLATE QRXTEXT, City COLLATE QRXTEXT, ZipCode COLLATE QRXTEXT);
SQL

: >gen_tmux.ns
for ((i = 0; i < runs; i++)); do
  # qrxgen writing to a pipe.
  rm -f QRX.DBZ
  printf 'YES\n' | timed gen "$bin/qrxgen" | cat >/dev/null

  # qrxgen in a terminal: YES is typed while the shell waits, so it is in the terminal's
  # input when qrxgen starts; the shell records the run from start to its end.
  rm -f QRX.DBZ times
  tmux -L "$socket" new-session -d -x 80 -y 25 -c "$work" \
    "sleep 0.3; s=\$(date +%s%N); '$bin/qrxgen'; e=\$(date +%s%N); echo \$((e - s)) >times; sleep 5"
  tmux -L "$socket" send-keys -t 0 'YES' Enter
  w=0
  while [ ! -s times ] && [ $w -lt 200 ]; do sleep 0.05; w=$((w + 1)); done
  tmux -L "$socket" capture-pane -p -t 0 | grep -q -- '-- End --' || { echo "bench: qrxgen did not end in tmux" >&2; exit 1; }
  tmux -L "$socket" kill-server
  cat times >>gen_tmux.ns

  # The sqlite3 shell on the same rows.
  rm -f shell.db
  timed shell sqlite3 shell.db <import.sql
done

count=$(sqlite3 -cmd ".load $extension" shell.db 'SELECT count(*) FROM QRXInfo')
[ "$count" -eq "$rows" ] || { echo "bench: sqlite3 imported $count of $rows rows" >&2; exit 1; }
generated=$(sqlite3 -cmd ".load $extension" QRX.DBZ 'SELECT count(*) FROM QRXInfo')
[ "$generated" -eq "$rows" ] || { echo "bench: qrxgen stored $generated of $rows rows" >&2; exit 1; }
printf 'rows: %s; %s runs each (median wall and CPU seconds, largest peak memory)\n' "$rows" "$runs"
printf '%-44s %8s %8s %8s\n' "" "wall s" "CPU s" "RSS MiB"
report "qrxprep (9 data files from data/)" prep
report "qrxgen, output to a pipe" gen
printf '%-44s %8s\n' "qrxgen, in a terminal (tmux 80x25)" \
  "$(sort -n gen_tmux.ns | awk '{ v[NR] = $1 } END { printf "%.3f", v[int((NR + 1) / 2)] / 1e9 }')"
report "sqlite3 shell: .import TSV + 6 indexes" shell
