#!/usr/bin/env bash
# Measures the shipped data as it ends up in QRX.DBZ: how many zip codes and rows, where
# each field comes from and how often the sources agree. Prepares the data files and the
# database from DATA_DIR in a temporary folder with qrxprep and qrxgen from BIN_DIR. The
# figures are those of data/README.md.
#
#   bench/generator/data-quality.sh [BIN_DIR [DATA_DIR]]
#
# BIN_DIR defaults to build/bin, DATA_DIR to data/. Needs sqlite3.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="$(cd "${1:-$root/build/bin}" && pwd)"
data="$(cd "${2:-$root/data}" && pwd)"
command -v sqlite3 >/dev/null || { echo "data-quality: sqlite3 is needed" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
"$bin/qrxprep" "$data" . >/dev/null
printf 'YES\n' | "$bin/qrxgen" >/dev/null
# The rows as users get them, in the order they were loaded (no text comparison needed).
sqlite3 -separator $'\t' QRX.DBZ \
  'SELECT ZipCode, State, Area, City, County, AreaCode FROM QRXInfo ORDER BY qrx_row' >rows.tsv

LC_ALL=C.UTF-8 awk -F'\t' -v postal="$data/geonames-us-postal.txt" \
    -v territories="$data/geonames-territories-postal.txt" \
    -v zcta="$data/zcta-localities.tsv" -v exchange="$data/zip-area-codes.tsv" '
function pct(n, d) { return d ? sprintf("%.1f%%", 100 * n / d) : "-" }
# A county name without the conventions in which the sources differ ("Caddo Parish" and
# "Caddo", "Norfolk (city)" and "Norfolk", "Saint Johns" and "St. Johns").
function norm(s) {
  s = tolower(s); gsub(/\(city\)|\(ca\)|^city and county of |^city of /, "", s); sub(/^saint /, "st ", s)
  gsub(/ (county|parish|borough|census area|municipality|region|regional)$/, "", s)
  gsub(/[^a-z0-9]/, "", s); return s
}
# The County column holds the first 25 characters of a longer name.
function sameName(a, b) { a = norm(a); b = norm(b); return a == b || (length(a) >= 18 && index(b, a) == 1) }
BEGIN {
  while ((getline line < postal) > 0) {
    split(line, f, "\t"); if (!(f[2] in gState)) { gState[f[2]] = f[5]; gCounty[f[2]] = f[6]; gPlace[f[2]] = f[3] }
  }
  while ((getline line < territories) > 0) { split(line, f, "\t"); territory[f[2]] = f[5] }
  while ((getline line < zcta) > 0) {
    split(line, f, "\t"); if (f[1] == "zip") continue
    zState[f[1]] = f[3]; zCounty[f[1]] = f[4]; zCounties[f[1]] = "|" f[5] "|"
    if (length(f[2]) > 28) longLocality++
  }
  while ((getline line < exchange) > 0) {
    split(line, f, "\t"); if (f[1] == "zip") continue
    n = split(f[2], codes, "|"); exCodes[f[1]] = "|" f[2] "|"; exCount[n]++
  }
}
{
  rows++
  if ($1 in seen) { second++; next }
  seen[$1] = 1; zips++
  st = $2
  if ($1 in territory) { terr++; terrBy[st]++ }
  military = (st == "AA" || st == "AE" || st == "AP")
  if (military) { mil++; if (gPlace[$1] ~ / (AA|AE|AP)$/ && gPlace[$1] !~ (" " st "$")) milFixed++ }
  # Area code: where it came from.
  if ($6 == "") { noCode++; noCodeBy[st]++ }
  else if ($1 in exCodes) { fromList++; if (index(exCodes[$1], "|" $6 "|") != 1) notPrimary++ }
  else { centroid++; centroidBy[st]++ }
  # County and state against the census, where the census knows the zip code.
  if (($1 in zState) && !military) {
    both++
    if (zState[$1] == st) sameState++
    if (zCounty[$1] == $5) sameCounty++
    else if (sameName(zCounty[$1], $5)) sameNamed++
    else if (index(tolower(zCounties[$1]), "|" tolower($5) "|") || index(tolower(zCounties[$1]), "|" tolower($5) " county|")) amongCounties++
  }
  if (length($3) > 0 && $3 != $4) differs++
  lenArea = length(gPlace[$1]); if (lenArea > 25) longCity++
  if (length(gCounty[$1]) > 25) longCounty++
}
END {
  printf "rows in QRX.DBZ: %d for %d zip codes (%d zip codes with a second place name)\n", rows, zips, second
  printf "territories: %d zip codes:", terr; for (s in terrBy) printf " %s %d", s, terrBy[s]; print ""
  printf "military zip codes: %d; the zip code range corrected the state at the end of the name for %d\n", mil, milFixed
  printf "area code from the exchange list: %d (%s of zip codes)\n", fromList, pct(fromList, zips)
  printf "area code by the nearest centroid: %d:", centroid; for (s in centroidBy) printf " %s %d", s, centroidBy[s]; print ""
  printf "no area code: %d:", noCode; for (s in noCodeBy) printf " %s %d", s, noCodeBy[s]; print ""
  printf "zip codes with several codes in the exchange list: %d of %d\n", exCount[2] + exCount[3] + exCount[4] + exCount[5], exCount[1] + exCount[2] + exCount[3] + exCount[4] + exCount[5]
  printf "zip codes the census also knows (not military): %d\n", both
  printf "  state the same as the census: %s\n", pct(sameState, both)
  printf "  county the same as the census main county: %s, spelt the same %s; another of the counties it touches: %s\n", pct(sameCounty + sameNamed, both), pct(sameCounty, both), pct(amongCounties, both)
  printf "names cut to their column: postal city (City, 25) %d, census locality (Area, 28) %d, county (County, 25) %d\n", longCity, longLocality, longCounty
  if (notPrimary) printf "WARNING: %d area codes are not the exchange list primary\n", notPrimary
}' rows.tsv
