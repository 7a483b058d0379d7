#!/usr/bin/env bash
# Times qrxprep on the shipped sources, and qrxgen on the data files it makes, writing to a
# pipe and to a terminal (tmux), side by side with the sqlite3 shell importing the same
# rows from a tab-separated file and creating the same six indexes. Prints the median of
# RUNS runs of each, in seconds.
#
#   bench/generator/bench.sh [BIN_DIR [DATA_DIR [RUNS]]]
#
# BIN_DIR defaults to build/bin, DATA_DIR to data/, RUNS to 7. Needs tmux and sqlite3.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="$(cd "${1:-$root/build/bin}" && pwd)"
data="$(cd "${2:-$root/data}" && pwd)"
runs="${3:-7}"
for tool in tmux sqlite3 iconv; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is needed" >&2; exit 2; }
done

work="$(mktemp -d)"
socket="qrxbench$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"

now() { date +%s%N; }
# The median of the numbers (nanoseconds) on standard input, in seconds.
median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.3f", v[int((NR + 1) / 2)] / 1e9 }'; }

# qrxprep on the shipped sources.
for ((i = 0; i < runs; i++)); do
  s=$(now); "$bin/qrxprep" "$data" "$work" >/dev/null; e=$(now); echo $((e - s))
done | median >prep.time

# The same rows as a tab-separated file: every stored byte but CR, LF, blank and "|"
# raised by 5 (the data files' shift), "|" to tab, ISO-8859-1 to UTF-8.
cat QRX1.DAT QRX2.DAT QRX3.DAT QRX4.DAT QRX5.DAT QRX6.DAT QRX7.DAT QRX8.DAT QRX9.DAT |
  LC_ALL=C tr '\000-\011\013-\014\016-\037\041-\173\175-\372' \
               '\005-\016\020-\021\023-\044\046-\200\202-\377' |
  LC_ALL=C tr -d '\r' | LC_ALL=C tr '|' '\t' | iconv -f ISO-8859-1 -t UTF-8 >rows.tsv
rows=$(wc -l <rows.tsv)

cat >import.sql <<'SQL'
CREATE TABLE QRXInfo (ZipCode TEXT, State TEXT, Area TEXT, City TEXT, County TEXT, AreaCode TEXT);
.mode tabs
.import rows.tsv QRXInfo
CREATE INDEX "ZIP" ON QRXInfo (ZipCode COLLATE NOCASE);
CREATE INDEX "STATE" ON QRXInfo (State COLLATE NOCASE, City COLLATE NOCASE);
CREATE INDEX "Place" ON QRXInfo (Area COLLATE NOCASE, State COLLATE NOCASE);
CREATE INDEX "City" ON QRXInfo (City COLLATE NOCASE, ZipCode COLLATE NOCASE);
CREATE INDEX "County" ON QRXInfo (County COLLATE NOCASE, State COLLATE NOCASE, ZipCode COLLATE NOCASE);
CREATE INDEX "AreaCode" ON QRXInfo (AreaCode COLLATE NOCASE, State COLLATE NOCASE, City COLLATE NOCASE, ZipCode COLLATE NOCASE);
SQL

: >gen_pipe.ns; : >gen_tmux.ns; : >sqlite.ns
for ((i = 0; i < runs; i++)); do
  # qrxgen writing to a pipe.
  rm -f QRX.DBZ
  s=$(now); printf 'YES\n' | "$bin/qrxgen" | cat >/dev/null; e=$(now)
  echo $((e - s)) >>gen_pipe.ns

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
  s=$(now); sqlite3 shell.db <import.sql; e=$(now)
  echo $((e - s)) >>sqlite.ns
done

count=$(sqlite3 shell.db 'SELECT count(*) FROM QRXInfo')
[ "$count" -eq "$rows" ] || { echo "bench: sqlite3 imported $count of $rows rows" >&2; exit 1; }
printf 'rows: %s (median of %s runs, seconds)\n' "$rows" "$runs"
printf '%-44s %s\n' "qrxprep (9 data files from data/)" "$(cat prep.time)"
printf '%-44s %s\n' "qrxgen, output to a pipe" "$(median <gen_pipe.ns)"
printf '%-44s %s\n' "qrxgen, in a terminal (tmux 80x25)" "$(median <gen_tmux.ns)"
printf '%-44s %s\n' "sqlite3 shell: .import TSV + 6 indexes" "$(median <sqlite.ns)"
