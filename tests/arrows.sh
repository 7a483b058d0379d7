#!/usr/bin/env bash
# The arrows of the house point down only: a folder includes only from itself and from the
# folders of the libraries it links, as the build's link graph has them; the printed reports
# take only the layouts, records and text comparison of the zip database (no engine); only
# the terminal view includes ncurses, and only the zip database includes sqlite3.h. Every
# source file of the product's folders is built into one of its targets.
# Usage: arrows.sh SOURCE_ROOT LINK_GRAPH
#   LINK_GRAPH: written by tests/CMakeLists.txt, lines "FOLDER: LINKED FOLDERS" for each target
#   and "source PATH" for each of its source files
set -u
cd "$1" || exit 2
graph=$2
[ -r "$graph" ] || { echo "no link graph: $graph"; exit 2; }
folders=$(sed -n 's/^\([^ ]*\): .*/\1/p; s/^\([^ ]*\):$/\1/p' "$graph" | sort -u)

# One pass over every include line and every source file of the product's folders.
# shellcheck disable=SC2086
{
    grep -rn -H --include='*.h' --include='*.cpp' -E '^#include ' $folders
    find $folders -name '*.cpp' -printf 'file %p\n'
} | awk -v graph="$graph" '
    # The deepest folder of the graph that holds a path ("" when none does).
    function owner(path,    f, best) {
        best = ""
        for (f in linked)
            if (index(path, f "/") == 1 && length(f) > length(best)) best = f
        return best
    }
    function reaches(from, to,    f, n, i, parts, seen, queue, head) {
        if (from == to) return 1
        head = 0; n = 0; queue[n++] = from; seen[from] = 1
        while (head < n) {
            f = queue[head++]
            split(linked[f], parts, " ")
            for (i in parts) {
                if (parts[i] == to) return 1
                if (!(parts[i] in seen)) { seen[parts[i]] = 1; queue[n++] = parts[i] }
            }
        }
        return 0
    }
    BEGIN {
        while ((getline line < graph) > 0) {
            if (line ~ /^source /) { built[substr(line, 8)] = 1; continue }
            f = line; sub(/:.*/, "", f)
            rest = line; sub(/^[^:]*: ?/, "", rest)
            linked[f] = linked[f] " " rest
        }
        status = 0
    }
    seen[$0]++ { next }  # a folder inside another is searched twice
    /^file / {
        path = substr($0, 6)
        if (!(path in built)) {
            print path ": built into no target (a source list of its folder misses it)"
            status = 1
        }
        next
    }
    {
        file = $0; sub(/:.*/, "", file)
        inc = $0; sub(/^[^:]*:[0-9]+:/, "", inc)
        if (inc ~ /^#include <(n?curses|ncursesw\/)/ && file != "lookup/screen/TerminalView.cpp") {
            print file ": includes ncurses outside the terminal view"; status = 1
        }
        if (inc ~ /^#include <sqlite3/ && owner(file) != "zipdb") {
            print file ": includes sqlite3.h outside the zip database"; status = 1
        }
        if (inc !~ /^#include "/) next
        sub(/^#include "/, "", inc); sub(/".*/, "", inc)
        own = owner(file); to = owner(inc)
        if (own == "lookup/print" && to == "zipdb" && inc !~ /^zipdb\/(Layout|Record|TextCompare)\.h$/) {
            print file ": includes " inc ": the printed reports take only the layouts, records and text comparison of zipdb"
            status = 1
        } else if (to == "" || !reaches(own, to)) {
            print file ": includes " inc ", which " own " does not link (" own " links:" linked[own] ")"
            status = 1
        }
    }
    END { exit status }'
