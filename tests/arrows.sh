#!/usr/bin/env bash
# The arrows of the house point down only: every folder includes only the folders below it,
# only the terminal view includes ncurses, and only the zip database includes sqlite3.h.
# Usage: arrows.sh SOURCE_ROOT
set -u
cd "$1" || exit 2

# folder: the folders its sources may include from (besides itself)
allowed() {
    case "$1" in
        base) echo "" ;;
        zipdb) echo "base" ;;
        console) echo "base" ;;
        lookup/screen) echo "base" ;;
        lookup/forms) echo "base lookup/screen" ;;
        lookup) echo "base zipdb" ;;
        # the printed reports: records in, lines out; no screen, no engine
        lookup/print) echo "base zipdb/Layout.h zipdb/Record.h zipdb/TextCompare.h" ;;
        generator) echo "base console zipdb" ;;
        maintenance) echo "base console" ;;
        tools/isam) echo "base zipdb" ;;
        tools/qrxprep) echo "base" ;;
        find) echo "base zipdb/Lookups.h zipdb/NearestNames.h zipdb/Engine.h" ;;
    esac
}

status=0
for folder in base zipdb console lookup/screen lookup/forms lookup/print lookup generator maintenance tools/isam tools/qrxprep find; do
    [ -d "$folder" ] || continue
    own=$folder
    # lookup's rooms belong to lookup; screen/, forms/ and print/ are checked on their own.
    while IFS= read -r line; do
        file=${line%%:*}
        inc=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"${line#*:}")
        [ "$folder" = lookup ] && [[ $file == lookup/screen/* || $file == lookup/forms/* || $file == lookup/print/* ]] && continue
        ok=0
        [[ $inc == "$own"/* ]] && ok=1
        for dep in $(allowed "$folder"); do [[ $inc == "$dep"/* || $inc == "$dep" ]] && ok=1; done
        if [ "$folder" = lookup ] && [[ $inc == lookup/* ]]; then ok=1; fi
        if [ $ok = 0 ]; then
            echo "$file includes $inc: $folder may include only from: $own $(allowed "$folder")"
            status=1
        fi
    done < <(grep -rn -H --include='*.h' --include='*.cpp' -E '^#include "' "$folder" |
             sed -E 's/^([^:]+):[0-9]+:/\1:/')
done

curses=$(grep -rl --include='*.h' --include='*.cpp' -E '#include <(n?curses|ncursesw/)' \
             base zipdb console lookup generator maintenance tools find 2>/dev/null |
         grep -v '^lookup/screen/TerminalView.cpp$')
[ -n "$curses" ] && { echo "ncurses included outside the terminal view: $curses"; status=1; }
sqlite=$(grep -rl --include='*.h' --include='*.cpp' '#include <sqlite3' \
             base console lookup generator maintenance tools find 2>/dev/null)
[ -n "$sqlite" ] && { echo "sqlite3.h included outside the zip database: $sqlite"; status=1; }
exit $status
