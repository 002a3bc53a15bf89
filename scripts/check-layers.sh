#!/usr/bin/env bash
# Fails when a file under src/ includes a header of a layer it may not use. The layers and their
# ranks are the table between the "layer-table" marks in docs/ARCHITECTURE.md: a folder may
# include its own headers and those of folders of a lower rank, never those of its own rank or
# above. Exits 0 when every include keeps the order, 1 otherwise (each break listed).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
doc="$root/docs/ARCHITECTURE.md"

# Includes the order does not allow, each with the reason and what will end it: "file include".
# None is needed now; the script fails when one listed is no longer used.
exceptions=()

awk -v root="$root" -v exceptions="$(printf '%s\n' "${exceptions[@]}")" '
    # The table: | rank | `folder`, `folder` | ... |
    FILENAME ~ /ARCHITECTURE.md$/ {
        if ($0 ~ /<!-- layer-table -->/) { inTable = 1; next }
        if ($0 ~ /<!-- \/layer-table -->/) { inTable = 0; next }
        if (!inTable || $0 !~ /^\| *[0-9]+ *\|/) next
        split($0, cell, "|")
        rank = cell[2] + 0
        n = split(cell[3], folders, ",")
        for (i = 1; i <= n; ++i) {
            folder = folders[i]
            gsub(/[` ]/, "", folder)
            if (folder != "") ranks[folder] = rank
        }
        next
    }
    FNR == 1 {
        if (length(ranks) == 0) { print "check-layers: no layer table in docs/ARCHITECTURE.md"; failed = 1; exit }
        if (!listed) {
            m = split(exceptions, lines, "\n")
            for (i = 1; i <= m; ++i) if (lines[i] != "") allowed[lines[i]] = 1
            listed = 1
        }
        file = FILENAME
        sub("^" root "/", "", file)
        split(file, parts, "/")
        from = parts[2]
        if (!(from in ranks)) {
            printf "%s: the folder \"%s\" has no rank in the layer table\n", file, from
            failed = 1
        }
    }
    /^[ \t]*#[ \t]*include[ \t]*"/ {
        header = $0
        sub(/^[^"]*"/, "", header)
        sub(/".*$/, "", header)
        if (header !~ /\//) next
        split(header, hparts, "/")
        to = hparts[1]
        if (to == from || !(from in ranks)) next
        if (!(to in ranks)) {
            printf "%s:%d: includes %s, of a folder that has no rank in the layer table\n", file, FNR, header
            failed = 1
            next
        }
        if (ranks[to] < ranks[from]) next
        if ((file " " header) in allowed) { used[file " " header] = 1; next }
        printf "%s:%d: %s (rank %d) includes %s (%s, rank %d)\n", file, FNR, from, ranks[from], header, to, ranks[to]
        failed = 1
    }
    END {
        for (e in allowed) if (!(e in used)) { printf "check-layers: exception no longer needed: %s\n", e; failed = 1 }
        exit failed
    }
' "$doc" $(find "$root/src" -mindepth 2 \( -name '*.h' -o -name '*.cpp' \) | sort) && status=0 || status=$?

if [ "$status" -ne 0 ]; then
    echo "check-layers: includes break the layer order of docs/ARCHITECTURE.md" >&2
    exit 1
fi
echo "check-layers: every include keeps the layer order"
