#!/usr/bin/env bash
# Times qrxprep on the shipped sources, and qrxgen on the data files it makes, side by side
# with the sqlite3 shell importing the same rows from a tab-separated file and creating the
# same six indexes with the same text comparison (the shell loads libqrxtext).
#
# qrxgen writing to a pipe and the shell run in pairs, one right after the other (in
# alternating order), so that both see the same load on the machine; each pair gives the
# ratio of their CPU times (user + system). The report gives, over all pairs, the median
# CPU time of each, the median ratio and the lowest and highest ratio. qrxgen in a terminal
# (tmux, 80 by 25) is timed too, for its wall and CPU time. Everything runs on one
# processor (BENCH_CPU, by default the last one), which keeps the pairs' ratios close
# together on a busy machine.
#
#   bench/generator/bench.sh [BIN_DIR [DATA_DIR [PAIRS]]]
#
# BIN_DIR defaults to build/bin (libqrxtext is looked for in BIN_DIR/../lib), DATA_DIR to
# data/, PAIRS to 21. Needs bash, tmux, sqlite3, iconv, taskset and GNU time
# (/usr/bin/time, for the peak memory).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="$(cd "${1:-$root/build/bin}" && pwd)"
data="$(cd "${2:-$root/data}" && pwd)"
pairs="${3:-21}"
for tool in tmux sqlite3 iconv taskset /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is needed" >&2; exit 2; }
done
for program in qrxprep qrxgen; do
  [ -x "$bin/$program" ] || { echo "bench: $bin/$program is needed" >&2; exit 2; }
done
extension="$bin/../lib/libqrxtext"
[ -e "$extension.so" ] || { echo "bench: $extension.so is needed" >&2; exit 2; }

taskset -pc "${BENCH_CPU:-$(($(nproc) - 1))}" $$ >/dev/null

work="$(mktemp -d)"
socket="qrxbench$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"

# The CPU time (user + system, in seconds to the millisecond) of one run of a command, with
# standard input from $1 and standard output to a pipe; the time is the command's alone.
TIMEFORMAT='%3U %3S'
cpu() {
  local input=$1
  shift
  { time "$@" <"$input" 2>/dev/null; } 2>cpu.one | cat >/dev/null
  awk '{ printf "%.3f\n", $1 + $2 }' cpu.one
}
# The median of the numbers on standard input.
median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.3f", v[int((NR + 1) / 2)] }'; }
# The largest peak memory (RSS) in MiB of a few runs under GNU time.
peak() {
  local input=$1
  shift
  for _ in 1 2 3; do
    rm -f QRX.DBZ shell.db
    /usr/bin/time -f '%M' -o rss.one "$@" <"$input" >/dev/null 2>&1
    cat rss.one
  done | awk '$1 > m { m = $1 } END { printf "%.1f", m / 1024 }'
}

# qrxprep on the shipped sources.
: >prep.runs
for ((i = 0; i < 7; i++)); do cpu /dev/null "$bin/qrxprep" "$data" "$work" >>prep.runs; done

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
printf 'YES\n' >yes.txt

# The pairs.
: >pairs.runs
for ((i = 0; i < pairs; i++)); do
  rm -f QRX.DBZ shell.db
  if ((i % 2 == 0)); then
    g=$(cpu yes.txt "$bin/qrxgen")
    s=$(cpu import.sql sqlite3 shell.db)
  else
    s=$(cpu import.sql sqlite3 shell.db)
    g=$(cpu yes.txt "$bin/qrxgen")
  fi
  echo "$g $s" >>pairs.runs
done
count=$(sqlite3 -cmd ".load $extension" shell.db 'SELECT count(*) FROM QRXInfo')
[ "$count" -eq "$rows" ] || { echo "bench: sqlite3 imported $count of $rows rows" >&2; exit 1; }
generated=$(sqlite3 -cmd ".load $extension" QRX.DBZ 'SELECT count(*) FROM QRXInfo')
[ "$generated" -eq "$rows" ] || { echo "bench: qrxgen stored $generated of $rows rows" >&2; exit 1; }

# qrxgen in a terminal: YES is typed while the shell waits, so it is in the terminal's
# input when qrxgen starts; bash records the run's wall and CPU time.
: >tmux.runs
for ((i = 0; i < 7; i++)); do
  rm -f QRX.DBZ times
  tmux -L "$socket" new-session -d -x 80 -y 25 -c "$work" \
    "bash -c 'sleep 0.3; TIMEFORMAT=\"%3R %3U %3S\"; { time \"$bin/qrxgen\"; } 2>times.part; mv times.part times; sleep 5'"
  tmux -L "$socket" send-keys -t 0 'YES' Enter
  w=0
  while [ ! -s times ] && [ $w -lt 200 ]; do sleep 0.05; w=$((w + 1)); done
  tmux -L "$socket" capture-pane -p -t 0 | grep -q -- '-- End --' || { echo "bench: qrxgen did not end in tmux" >&2; exit 1; }
  tmux -L "$socket" kill-server
  cat times >>tmux.runs
done

printf 'rows: %s; %s pairs of qrxgen (output to a pipe) and the sqlite3 shell\n' "$rows" "$pairs"
printf '%-44s %8s %8s %8s\n' "" "wall s" "CPU s" "RSS MiB"
printf '%-44s %8s %8s %8s\n' "qrxprep (9 data files from data/)" "" \
  "$(median <prep.runs)" "$(peak /dev/null "$bin/qrxprep" "$data" "$work")"
printf '%-44s %8s %8s %8s\n' "qrxgen, output to a pipe" "" \
  "$(awk '{ print $1 }' pairs.runs | median)" "$(peak yes.txt "$bin/qrxgen")"
printf '%-44s %8s %8s\n' "qrxgen, in a terminal (tmux 80x25)" \
  "$(awk '{ print $1 }' tmux.runs | median)" "$(awk '{ print $2 + $3 }' tmux.runs | median)"
printf '%-44s %8s %8s %8s\n' "sqlite3 shell: .import TSV + 6 indexes" "" \
  "$(awk '{ print $2 }' pairs.runs | median)" "$(peak import.sql sqlite3 shell.db)"
printf 'qrxgen CPU / shell CPU, pair by pair: median %s (lowest %s, highest %s)\n' \
  "$(awk '{ print $1 / $2 }' pairs.runs | median)" \
  "$(awk '{ printf "%.3f\n", $1 / $2 }' pairs.runs | sort -n | head -1)" \
  "$(awk '{ printf "%.3f\n", $1 / $2 }' pairs.runs | sort -n | tail -1)"
