#!/usr/bin/env bash
# Lists the includes between the folders of a source tree and checks them against
# the tree's layers file: each line "Folder: Lower Folders" lets a folder include
# itself and whatever it reaches downwards. Prints one line per pair of folders
# ("Simulation -> Results  26"), then every include the layers do not allow, with
# its file and line. Exit status: 0 when every include is allowed, 1 when one is
# not (or the layers file or the tree is at fault, see below), 2 for a usage error.
#
# This is the one reader of the layers file: the build takes the layers from it
# (--cmake) and runs the check before it compiles a folder (--quiet). The rules:
#   - "#" begins a comment, wherever it stands, up to the end of the line;
#   - a line left blank is ignored;
#   - every other line is "Folder: Lower Folders": a folder of the tree, a colon, then
#     the folders its code includes directly, separated by blanks, each named on an
#     earlier line; a folder has one line. Folder names are made of letters, digits
#     and "_" "-" "." "/".
# A file belongs to the longest folder of the list that holds it; every header and
# source of the tree must belong to one. Each fault is told once, in one line; when a
# line is not of the form above, only such lines are told.
#
# An include counts when it names a file of the tree as the compiler finds it: a
# quoted one beside the including file first, then from the top of the tree, an
# angle-bracket one from the top. One written with ".." or from "/" is refused
# whatever it names: the compiler takes ".." after following the links of a folder's
# include view, so such a path can reach any folder. So is one the check cannot read
# (a macro).
#
#   tools/check_layers/check_layers.sh [--quiet] [SOURCE_DIR]
#       --quiet: only the refusals, for the build (default SOURCE_DIR: src beside tools/)
#   tools/check_layers/check_layers.sh --cmake SOURCE_DIR
#       reads only the layers file and sorts the tree's files; prints them as CMake code
#       (QUIVEX_LAYERS lowest first, and per folder QUIVEX_LAYER_BELOW_<folder>,
#       QUIVEX_LAYER_REACH_<folder>, QUIVEX_LAYER_SOURCES_<folder> (.cpp) and
#       QUIVEX_LAYER_HEADERS_<folder> (.h), paths relative to SOURCE_DIR), or the faults
set -euo pipefail

mode=list
case ${1:-} in
  --quiet) mode=quiet; shift ;;
  --cmake) mode=cmake; shift ;;
  -*) echo "usage: check_layers.sh [--quiet|--cmake] [SOURCE_DIR]" >&2; exit 2 ;;
esac
src=${1:-"$(cd "$(dirname "$0")/../.." && pwd)/src"}
layers="$src/layers.txt"
if [ ! -f "$layers" ]; then
  echo "check_layers: no layers file at $layers" >&2
  exit 2
fi
cd "$src"
layers="$PWD/layers.txt"
export LC_ALL=C

files=$(find . -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inl' \) | sed 's|^\./||' | sort)
{
  find . -mindepth 1 -type d | sed 's|^\./|d |'
  [ -z "$files" ] || printf '%s\n' "$files" | sed 's/^/f /'
  echo "--"
  # Every include directive as "file:line:text".
  if [ "$mode" != cmake ] && [ -n "$files" ]; then
    printf '%s\n' "$files" | tr '\n' '\0' |
      xargs -0 grep -HnE '^[[:space:]]*#[[:space:]]*(include|include_next|import)([^[:alnum:]_]|$)' || true
  fi
} |
  awk -v layers="$layers" -v mode="$mode" '
    # The folder of a path: the longest layer that is a prefix of it.
    function folderOf(path,    i, best) {
      best = ""
      for (i = 1; i <= count; ++i)
        if (index(path, order[i] "/") == 1 && length(order[i]) > length(best)) best = order[i]
      return best
    }
    # A path with its "." taken out.
    function normal(path,    n, part, i, result) {
      n = split(path, part, "/")
      result = ""
      for (i = 1; i <= n; ++i)
        if (part[i] != "" && part[i] != ".") result = result (result == "" ? "" : "/") part[i]
      return result
    }
    function fault(text) {
      faults[++faultCount] = text
      status = 1
    }
    # The layers file, in two passes: its form first, then what the lines say.
    function readLayers(    number, text, lines, malformed, name, rest, n, below, i, j, k) {
      number = 0
      malformed = 0
      while ((getline text < layers) > 0) {
        ++number
        sub(/#.*/, "", text)
        if (text ~ /^[ \t\r]*$/) continue
        if (text !~ /^[ \t\r]*[A-Za-z0-9_.\/-]+[ \t\r]*:[ \t\rA-Za-z0-9_.\/-]*$/) {
          fault(sprintf("layers file line %d is not \"Folder: Lower Folders\"", number))
          ++malformed
          continue
        }
        line[++lines] = text
        lineNumber[lines] = number
      }
      close(layers)
      # What the other lines would say about the folders of an unreadable one is no
      # further fault of its own.
      if (malformed) return 0
      for (j = 1; j <= lines; ++j) {
        name = line[j]; sub(/:.*/, "", name); gsub(/[ \t\r]/, "", name)
        rest = line[j]; sub(/^[^:]*:/, "", rest)
        if (name in firstLine) {
          fault(sprintf("layers file line %d: a second line for %s (its line is line %d)", lineNumber[j], name,
                        firstLine[name]))
          continue
        }
        firstLine[name] = lineNumber[j]
        if (!(name in isDir)) fault(sprintf("layers file line %d: %s is no folder of the tree", lineNumber[j], name))
        order[++count] = name
        reach[name, name] = 1
        n = split(rest, below, /[ \t\r]+/)
        for (i = 1; i <= n; ++i) {
          if (below[i] == "") continue
          if (!(below[i] in firstLine)) {
            fault(sprintf("layers file line %d: %s names %s, which has no earlier line", lineNumber[j], name, below[i]))
            continue
          }
          lower[name] = lower[name] " " below[i]
          for (k = 1; k <= count; ++k)
            if ((below[i], order[k]) in reach) reach[name, order[k]] = 1
        }
      }
      return 1
    }
    # The folders of the list, as CMake code.
    function printCMake(    i, j, f, folder, text) {
      text = "set(QUIVEX_LAYERS"
      for (i = 1; i <= count; ++i) text = text " " order[i]
      print text ")"
      for (i = 1; i <= count; ++i) {
        folder = order[i]
        print "set(QUIVEX_LAYER_BELOW_" folder lower[folder] ")"
        text = "set(QUIVEX_LAYER_REACH_" folder
        for (j = 1; j <= count; ++j)
          if ((folder, order[j]) in reach) text = text " " order[j]
        print text ")"
        print "set(QUIVEX_LAYER_SOURCES_" folder ")"
        print "set(QUIVEX_LAYER_HEADERS_" folder ")"
      }
      for (f = 1; f <= fileCount; ++f) {
        folder = folderOf(file[f])
        if (file[f] ~ /\.cpp$/) print "list(APPEND QUIVEX_LAYER_SOURCES_" folder " [==[" file[f] "]==])"
        else if (file[f] ~ /\.h$/) print "list(APPEND QUIVEX_LAYER_HEADERS_" folder " [==[" file[f] "]==])"
      }
    }
    BEGIN { status = 0 }
    !listed && /^d / { isDir[substr($0, 3)] = 1; next }
    !listed && /^f / { file[++fileCount] = substr($0, 3); exists[file[fileCount]] = 1; next }
    !listed {
      listed = 1
      # The files of the tree outside every folder, told once for each directory.
      if (readLayers())
        for (f = 1; f <= fileCount; ++f) {
          if (folderOf(file[f]) != "") continue
          where = file[f]; sub(/\/?[^\/]*$/, "", where)
          if (!(where in outsideFirst)) { outsideFirst[where] = file[f]; outsideWhere[++outsides] = where }
          else ++outsideMore[where]
        }
      for (i = 1; i <= outsides; ++i) {
        where = outsideWhere[i]
        fault("in no folder of the layers file: " outsideFirst[where] \
              (outsideMore[where] ? sprintf(" and %d more file(s) of %s", outsideMore[where], where == "" ? "the top" : where) : ""))
      }
      if (mode == "cmake") exit status
      next
    }
    {
      split($0, part, ":"); path = part[1]; number = part[2]
      text = $0; sub(/^[^:]*:[^:]*:/, "", text)
      if (text ~ /^[ \t]*#[ \t]*[a-z_]+[ \t]*"/) {
        named = text; sub(/^[^"]*"/, "", named); sub(/".*/, "", named)
      } else if (text ~ /^[ \t]*#[ \t]*[a-z_]+[ \t]*</) {
        named = text; sub(/^[^<]*</, "", named); sub(/>.*/, "", named)
      } else {
        unread[++unreads] = sprintf("  %s:%s: %s", path, number, text)
        next
      }
      if (named ~ /^\// || ("/" named "/") ~ /\/\.\.\//) {
        outward[++outwards] = sprintf("  %s:%s: \"%s\"", path, number, named)
        next
      }
      included = ""
      if (text ~ /^[ \t]*#[ \t]*[a-z_]+[ \t]*"/) {
        beside = path; sub(/[^\/]*$/, "", beside)
        included = normal(beside named)
      }
      if (!(included in exists)) included = normal(named)
      if (!(included in exists)) next
      from = folderOf(path); to = folderOf(included)
      if (from == "") next
      if (to == "" || to == from) next
      edges[from " -> " to]++
      if (!((from, to) in reach)) bad[++bads] = sprintf("  %s:%s: %s includes %s", path, number, from, included)
    }
    END {
      if (mode == "cmake") {
        if (status == 0) printCMake()
        else for (i = 1; i <= faultCount; ++i) print faults[i]
        exit status
      }
      if (mode == "list") {
        for (e in edges) printf "%-34s %4d\n", e, edges[e] | "sort"
        close("sort")
      }
      for (i = 1; i <= faultCount; ++i) print faults[i]
      if (bads) {
        printf "%d include(s) against the layers:\n", bads
        for (i = 1; i <= bads; ++i) print bad[i]
        status = 1
      }
      if (outwards) {
        printf "%d include(s) written with \"..\" or from \"/\", which reach past a folder'"'"'s view (write them from the top of the tree):\n", outwards
        for (i = 1; i <= outwards; ++i) print outward[i]
        status = 1
      }
      if (unreads) {
        printf "%d include(s) the check cannot read (write the file'"'"'s name, quoted or between angle brackets):\n", unreads
        for (i = 1; i <= unreads; ++i) print unread[i]
        status = 1
      }
      exit status
    }'
