#!/bin/sh
# Checks every #include of src/ and tools/chat-server/ against the layers:
#
#   platform <- net <- protocol <- bot <- client <- ui, headless <- app
#
# A folder of src/ includes its own headers and those of the folders it
# builds on (to its left above); ui and app alone include Qt headers.
# tools/chat-server includes its own files and src/platform only.
# Every include against these rules is printed as FILE:LINE: reason, and the
# check then fails. Usage: check-layering.sh [ROOT] (default: this checkout).
set -eu
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

files=$(find src tools/chat-server -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.h.in' \) 2>/dev/null | sort)
if [ -z "$files" ]; then
  echo "layering: no sources under $root/src" >&2
  exit 1
fi

# shellcheck disable=SC2086 # one argument per file; the names hold no blanks
awk '
BEGIN {
  sees["platform"] = "platform"
  sees["net"] = "platform net"
  sees["protocol"] = "platform net protocol"
  sees["bot"] = "platform net protocol bot"
  sees["client"] = "platform net protocol bot client"
  sees["ui"] = "platform net protocol bot client ui"
  sees["headless"] = "platform net protocol bot client headless"
  sees["app"] = "platform net protocol bot client ui headless app"
  sees["tools/chat-server"] = "platform"
  qt["ui"] = 1
  qt["app"] = 1
  bad = 0
}
function report(why) {
  printf "%s:%d: %s\n", FILENAME, FNR, why
  bad = 1
}
function sees_layer(layer, target,    n, list, i) {
  n = split(sees[layer], list, " ")
  for (i = 1; i <= n; i++)
    if (list[i] == target)
      return 1
  return 0
}
function exists(path,    line, r) {
  r = (getline line < path)
  close(path)
  return r >= 0
}
FNR == 1 {
  n = split(FILENAME, part, "/")
  layer = part[1] == "src" ? part[2] : part[1] "/" part[2]
  dir = FILENAME
  sub(/\/[^\/]*$/, "", dir)
  if (!(layer in sees))
    report("the folder " layer " is no known layer; add it to the check")
}
/^[ \t]*#[ \t]*include[ \t]*[<"]/ {
  if (match($0, /"[^"]*"/)) {
    target = substr($0, RSTART + 1, RLENGTH - 2)
    slash = index(target, "/")
    if (slash == 0) {
      if (!exists(dir "/" target))
        report("\"" target "\" is no file of " dir " (name another layer by its folder: \"platform/...\")")
      next
    }
    to = substr(target, 1, slash - 1)
    if (!(to in sees))
      report("\"" target "\" is in no layer")
    else if (!sees_layer(layer, to))
      report(layer " may not include \"" target "\" (" layer " builds on: " sees[layer] ")")
  } else if (match($0, /<[^>]*>/)) {
    target = substr($0, RSTART + 1, RLENGTH - 2)
    if (target ~ /^Q/ && !(layer in qt))
      report(layer " may not include the Qt header <" target "> (only src/ui and src/app use Qt)")
  }
}
END { exit bad }
' $files && echo "layering: every include follows platform <- net <- protocol <- bot <- client <- ui/headless <- app"
