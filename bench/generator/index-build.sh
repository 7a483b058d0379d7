#!/usr/bin/env bash
# Times qrxgen building QRX.DBZ beside the sqlite3 shell doing the same work (the floor):
# importing the same rows from a tab-separated file and creating the same six indexes with
# the same text comparison (the shell loads libqrxtext), once with the shell's default
# settings and once with its sorter on 4 worker threads. Unlike bench.sh the programs may
# use every processor, as the index build's sorter does.
#
#   bench/generator/index-build.sh [BIN_DIR [ROWS [RUNS]]]
#
# ROWS 0 (the default) builds from the shipped data (qrxprep makes the data files from
# data/); any other number writes that many rows of synthetic data files: zip codes in
# order, ten states, names of a few syllables (one in a hundred with an accented letter,
# one in fifty with trailing blanks) and coordinates. RUNS (default 5) rounds run every
# program once, in alternating order; the report gives each one's median wall time, CPU
# time (user + system) and the largest peak memory, the median ratios of qrxgen to the
# shell's default settings, and for qrxgen in a terminal (tmux, 80 by 25) also the bytes
# it wrote to the terminal. Needs bash, awk, tmux, sqlite3, iconv and GNU time.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="$(cd "${1:-$root/build/bin}" && pwd)"
rows_wanted="${2:-0}"
runs="${3:-5}"
for tool in awk tmux sqlite3 iconv /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is needed" >&2; exit 2; }
done
for program in qrxprep qrxgen; do
  [ -x "$bin/$program" ] || { echo "bench: $bin/$program is needed" >&2; exit 2; }
done
extension="$bin/../lib/libqrxtext"
[ -e "$extension.so" ] || { echo "bench: $extension.so is needed" >&2; exit 2; }

# BENCH_WORK names a folder to work in and keep (its data files and databases, for a
# profiler); by default a temporary one is removed at the end.
work="${BENCH_WORK:-$(mktemp -d)}"
mkdir -p "$work"
socket="qrxindex$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; [ -n "${BENCH_WORK:-}" ] || rm -rf "$work"' EXIT
cd "$work"

# The data files' shift: every byte but CR, LF, blank and "|" is stored lowered by 5.
stored='\000-\011\013-\014\016-\037\041-\173\175-\372'
plain='\005-\016\020-\021\023-\044\046-\200\202-\377'

if [ "$rows_wanted" -eq 0 ]; then
  "$bin/qrxprep" "$root/data" "$work" >/dev/null
else
  # Plain Latin-1 lines, shifted, dealt into the nine files in order.
  LC_ALL=C awk -v rows="$rows_wanted" 'BEGIN {
    split("AB BEL CAR DON EL FAIR GLEN HAR IN LAKE MONT NOR OAK PORT RIV SAN", part, " ")
    split("AL CA FL GA IL MA NY OH TX WA", state, " ")
    per = int((rows + 8) / 9)
    for (i = 0; i < rows; i++) {
      h = (i * 2654435761) % 4294967296
      zip = sprintf("%05d", (501 + i * 2) % 100000)
      city = name(int(h / 256), 3); area = name(int(h / 16), 4); county = name(int(h / 4096), 2)
      if (i % 100 == 7) city = "\351" city               # é, an accented letter
      if (i % 50 == 3) area = area "  "                   # trailing blanks
      lat = 25 + (h % 2400) / 100; lon = -70 - (int(h / 2400) % 5000) / 100
      file = "QRX" (int(i / per) + 1) ".DAT"
      printf "%s|%s|%s|%s|%s|%d|%.4f|%.4f|4\r\n", zip, state[h % 10 + 1], area, city, county,
             201 + h % 700, lat, lon > file
    }
    for (n = int((rows - 1) / per) + 2; n <= 9; n++) printf "" > ("QRX" n ".DAT")
  }
  function name(n, syllables,   s, k) {
    s = ""
    for (k = 0; k < syllables; k++) { s = s part[n % 16 + 1]; n = int(n / 16) + 7 * k + 3 }
    return s
  }'
  # Printable characters only: "%" and 0x81 would become a blank and a "|".
  for n in 1 2 3 4 5 6 7 8 9; do
    LC_ALL=C tr '\041-\044\046-\173\175-\200\202-\377' '\034-\037\041-\166\170-\173\175-\372' \
      <"QRX$n.DAT" >shifted && mv shifted "QRX$n.DAT"
  done
fi

# The same rows as a tab-separated file: shifted back, "|" to tab, ISO-8859-1 to UTF-8, the
# first six fields (the coordinates go into qrxgen's companion table only).
cat QRX1.DAT QRX2.DAT QRX3.DAT QRX4.DAT QRX5.DAT QRX6.DAT QRX7.DAT QRX8.DAT QRX9.DAT |
  LC_ALL=C tr "$stored" "$plain" | LC_ALL=C tr -d '\r' | LC_ALL=C cut -d '|' -f 1-6 |
  LC_ALL=C tr '|' '\t' | iconv -f ISO-8859-1 -t UTF-8 >rows.tsv
rows=$(wc -l <rows.tsv)

indexes='CREATE INDEX "ZIP" ON QRXInfo (ZipCode COLLATE QRXTEXT);
CREATE INDEX "STATE" ON QRXInfo (State COLLATE QRXTEXT, City COLLATE QRXTEXT);
CREATE INDEX "Place" ON QRXInfo (Area COLLATE QRXTEXT, State COLLATE QRXTEXT);
CREATE INDEX "City" ON QRXInfo (City COLLATE QRXTEXT, ZipCode COLLATE QRXTEXT);
CREATE INDEX "County" ON QRXInfo (County COLLATE QRXTEXT, State COLLATE QRXTEXT, ZipCode COLLATE QRXTEXT);
CREATE INDEX "AreaCode" ON QRXInfo (AreaCode COLLATE QRXTEXT, State COLLATE QRXTEXT, City COLLATE QRXTEXT, ZipCode COLLATE QRXTEXT);'
for variant in default threads; do
  {
    echo ".load $extension"
    echo 'CREATE TABLE QRXInfo (ZipCode TEXT, State TEXT, Area TEXT, City TEXT, County TEXT, AreaCode TEXT);'
    echo '.mode tabs'
    echo '.import rows.tsv QRXInfo'
    [ "$variant" = threads ] && echo 'PRAGMA threads=4;'
    echo "$indexes"
  } >"$variant.sql"
done
printf 'YES\n' >yes.txt

# One run under GNU time: "wall cpu rss_kib" appended to $1.runs.
timed() {
  local name=$1 input=$2
  shift 2
  if [ "$name" = qrxgen ]; then rm -f QRX.DBZ; else rm -f shell.db; fi
  /usr/bin/time -f '%e %U %S %M' -o one.time "$@" <"$input" 2>/dev/null | cat >/dev/null
  awk '{ printf "%.3f %.3f %d\n", $1, $2 + $3, $4 }' one.time >>"$name.runs"
}
# qrxgen in a terminal: YES is typed while the shell waits, so it is in the terminal's input
# when qrxgen starts; tmux copies everything qrxgen writes to the terminal into a file.
terminal() {
  rm -f QRX.DBZ one.time screen.bytes
  tmux -L "$socket" new-session -d -x 80 -y 25 -c "$work" \
    "bash -c 'sleep 0.3; /usr/bin/time -f \"%e %U %S %M\" -o one.part \"$bin/qrxgen\"; mv one.part one.time; sleep 30'"
  tmux -L "$socket" pipe-pane -o -t 0 "cat >$work/screen.bytes"
  tmux -L "$socket" send-keys -t 0 'YES' Enter
  while [ ! -s one.time ]; do sleep 0.05; done
  tmux -L "$socket" capture-pane -p -t 0 | grep -q -- '-- End --' ||
    { echo "bench: qrxgen did not end in tmux" >&2; exit 1; }
  tmux -L "$socket" kill-server
  local bytes
  bytes=$(wc -c <screen.bytes)
  awk -v bytes="$bytes" '{ printf "%.3f %.3f %d %d\n", $1, $2 + $3, $4, bytes }' one.time >>terminal.runs
}

: >qrxgen.runs
: >terminal.runs
: >default.runs
: >threads.runs
for ((i = 0; i < runs; i++)); do
  if ((i % 2 == 0)); then
    timed qrxgen yes.txt "$bin/qrxgen"
    timed default default.sql sqlite3 shell.db
    timed threads threads.sql sqlite3 shell.db
    terminal
  else
    terminal
    timed threads threads.sql sqlite3 shell.db
    timed default default.sql sqlite3 shell.db
    timed qrxgen yes.txt "$bin/qrxgen"
  fi
done
count=$(sqlite3 -cmd ".load $extension" shell.db 'SELECT count(*) FROM QRXInfo')
[ "$count" -eq "$rows" ] || { echo "bench: sqlite3 imported $count of $rows rows" >&2; exit 1; }
generated=$(sqlite3 -cmd ".load $extension" QRX.DBZ 'SELECT count(*) FROM QRXInfo')
[ "$generated" -eq "$rows" ] || { echo "bench: qrxgen stored $generated of $rows rows" >&2; exit 1; }

median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.3f", v[int((NR + 1) / 2)] }'; }
column() { awk -v c="$2" '{ print $c }' "$1.runs" | median; }
rss() { awk '$3 > m { m = $3 } END { printf "%.1f", m / 1024 }' "$1.runs"; }
ratio() { paste -d ' ' "$1.runs" default.runs | awk -v c="$2" -v n="$(awk 'NR == 1 { print NF }' "$1.runs")" \
  '{ print $c / $(n + c) }' | median; }

printf 'rows: %s; %s runs each; %s processors\n' "$rows" "$runs" "$(nproc)"
printf '%-40s %8s %8s %8s %12s\n' "" "wall s" "CPU s" "RSS MiB" "bytes out"
printf '%-40s %8s %8s %8s\n' "qrxgen, output to a pipe" \
  "$(column qrxgen 1)" "$(column qrxgen 2)" "$(rss qrxgen)"
printf '%-40s %8s %8s %8s %12s\n' "qrxgen, in a terminal (tmux 80x25)" \
  "$(column terminal 1)" "$(column terminal 2)" "$(rss terminal)" "$(column terminal 4 | cut -d. -f1)"
printf '%-40s %8s %8s %8s\n' "sqlite3 shell, default settings" \
  "$(column default 1)" "$(column default 2)" "$(rss default)"
printf '%-40s %8s %8s %8s\n' "sqlite3 shell, PRAGMA threads=4" \
  "$(column threads 1)" "$(column threads 2)" "$(rss threads)"
printf 'qrxgen (pipe) / shell default, run by run: wall %s, CPU %s\n' \
  "$(ratio qrxgen 1)" "$(ratio qrxgen 2)"
printf 'qrxgen in a terminal / qrxgen to a pipe: CPU %s\n' \
  "$(paste -d ' ' terminal.runs qrxgen.runs | awk '{ print $2 / $6 }' | median)"
