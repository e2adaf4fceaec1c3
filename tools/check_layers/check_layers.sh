#!/usr/bin/env bash
# Lists the includes between the folders of a source tree and checks them against
# the tree's layers file: each line "Folder: Lower Folders" lets a folder include
# itself and whatever it reaches downwards. Prints one line per pair of folders
# ("Simulation -> Results  26"), then every include the layers do not allow, with
# its file and line. Exit status: 0 when every include is allowed, 1 when one is
# not (or the layers file names a folder before its line, or a file lies outside
# every folder), 2 for a usage error.
#
#   tools/check_layers/check_layers.sh [SOURCE_DIR]   (default: src beside tools/)
set -euo pipefail

src=${1:-"$(cd "$(dirname "$0")/../.." && pwd)/src"}
layers="$src/layers.txt"
if [ ! -f "$layers" ]; then
  echo "check_layers: no layers file at $layers" >&2
  exit 2
fi
cd "$src"

# Every quoted include as "file:line:text". Only includes that name a file of the
# tree count; a bare name is a file of the including folder.
files=$(find . -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inl' \) | sed 's|^\./||' | sort)
{
  printf '%s\n' "$files"
  echo "--"
  # shellcheck disable=SC2086
  grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' $files || true
} |
  awk -v layers="$layers" '
    # The folder of a path: the longest layer that is a prefix of it.
    function folderOf(path,    i, best) {
      best = ""
      for (i = 1; i <= count; ++i)
        if (index(path, order[i] "/") == 1 && length(order[i]) > length(best)) best = order[i]
      return best
    }
    BEGIN {
      status = 0
      while ((getline text < layers) > 0) {
        sub(/#.*/, "", text)
        if (text !~ /:/) continue
        name = text; sub(/:.*/, "", name); gsub(/[[:space:]]/, "", name)
        rest = text; sub(/^[^:]*:/, "", rest)
        order[++count] = name
        known[name] = 1
        reach[name, name] = 1
        n = split(rest, below, /[[:space:]]+/)
        for (i = 1; i <= n; ++i) {
          if (below[i] == "") continue
          if (!(below[i] in known)) {
            printf "layers file: %s names %s, which has no earlier line\n", name, below[i]
            status = 1
            continue
          }
          for (j = 1; j <= count; ++j)
            if ((below[i], order[j]) in reach) reach[name, order[j]] = 1
        }
      }
    }
    !listed {
      if ($0 == "--") { listed = 1; next }
      exists[$0] = 1
      if (folderOf($0) == "") outside[$0] = 1
      next
    }
    {
      split($0, part, ":"); file = part[1]; line = part[2]
      included = $0; sub(/^[^"]*"/, "", included); sub(/".*/, "", included)
      if (included !~ /\//) { dir = file; sub(/[^\/]*$/, "", dir); included = dir included }
      if (!(included in exists)) next
      from = folderOf(file); to = folderOf(included)
      if (from == "") next
      if (to == "" || to == from) next
      edges[from " -> " to]++
      if (!((from, to) in reach)) bad[++bads] = sprintf("  %s:%s: %s includes %s", file, line, from, included)
    }
    END {
      for (e in edges) printf "%-34s %4d\n", e, edges[e] | "sort"
      close("sort")
      for (f in outside) { printf "in no folder of the layers file: %s\n", f; status = 1 }
      if (bads) {
        printf "%d include(s) against the layers:\n", bads
        for (i = 1; i <= bads; ++i) print bad[i]
        status = 1
      }
      exit status
    }'
