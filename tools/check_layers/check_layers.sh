#!/usr/bin/env bash
# Lists the includes between the folders of a source tree and checks them against
# the tree's layers file: each line "Folder: Lower Folders" lets a folder include
# itself and whatever it reaches downwards. Prints one line per pair of folders
# ("Simulation -> Results  26"), then every include the layers do not allow, with
# its file and line. Exit status: 0 when every include is allowed, 1 when one is
# not (or a line of the layers file is not of that form, or names a folder before
# its line, or a file lies outside every folder), 2 for a usage error.
#
# The layers file is read by the rules the build reads it by (cmake/QuivexLayers.cmake):
# "#" begins a comment anywhere, blank lines are ignored, folder names are made of
# letters, digits and "_" "-" "." "/". An include counts when it names a file of the
# tree as the compiler finds it: a quoted one beside the including file first (".."
# included), then from the top of the tree, an angle-bracket one from the top.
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

# Every include as "file:line:text".
files=$(find . -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inl' \) | sed 's|^\./||' | sort)
{
  printf '%s\n' "$files"
  echo "--"
  # shellcheck disable=SC2086
  grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*("[^"]+"|<[^>]+>)' $files || true
} |
  awk -v layers="$layers" '
    # The folder of a path: the longest layer that is a prefix of it.
    function folderOf(path,    i, best) {
      best = ""
      for (i = 1; i <= count; ++i)
        if (index(path, order[i] "/") == 1 && length(order[i]) > length(best)) best = order[i]
      return best
    }
    # A path with its "." and ".." taken out; empty when it leaves the tree.
    function normal(path,    n, part, kept, k, i, result) {
      n = split(path, part, "/")
      k = 0
      for (i = 1; i <= n; ++i) {
        if (part[i] == "" || part[i] == ".") continue
        if (part[i] == "..") {
          if (k == 0) return ""
          --k
        } else kept[++k] = part[i]
      }
      result = ""
      for (i = 1; i <= k; ++i) result = result (i > 1 ? "/" : "") kept[i]
      return result
    }
    BEGIN {
      status = 0
      number = 0
      while ((getline text < layers) > 0) {
        ++number
        sub(/#.*/, "", text)
        if (text ~ /^[ \t\r]*$/) continue
        if (text !~ /^[ \t\r]*[A-Za-z0-9_.\/-]+[ \t\r]*:[ \t\rA-Za-z0-9_.\/-]*$/) {
          printf "layers file line %d is not \"Folder: Lower Folders\"\n", number
          status = 1
          continue
        }
        name = text; sub(/:.*/, "", name); gsub(/[ \t\r]/, "", name)
        rest = text; sub(/^[^:]*:/, "", rest)
        order[++count] = name
        known[name] = 1
        reach[name, name] = 1
        n = split(rest, below, /[ \t\r]+/)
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
      text = $0; sub(/^[^:]*:[^:]*:/, "", text)
      if (text ~ /include[ \t]*"/) {
        named = text; sub(/^[^"]*"/, "", named); sub(/".*/, "", named)
        dir = file; sub(/[^\/]*$/, "", dir)
        included = normal(dir named)
        if (!(included in exists)) included = normal(named)
      } else {
        named = text; sub(/^[^<]*</, "", named); sub(/>.*/, "", named)
        included = normal(named)
      }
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
