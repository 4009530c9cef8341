#!/usr/bin/env bash
# Makes ee.dat for this example from a raw binary export of lumaq:
#   bash make-ee-dat.sh MODE FILE.bin     (MODE is 3, 4 or 5)
# ee.dat is the mode as 4 little-endian bytes followed by the export, byte for byte.
set -euo pipefail
if [[ $# -ne 2 || ! "$1" =~ ^[345]$ || ! -f "$2" ]]; then
  echo "usage: bash make-ee-dat.sh MODE FILE.bin   (MODE: 3, 4 or 5)" >&2
  exit 1
fi
expected=([3]=76800 [4]=38912 [5]=40960)
size=$(stat -c %s "$2")
if [[ "$size" -ne "${expected[$1]}" ]]; then
  echo "$2 holds $size bytes; a Mode $1 export of lumaq holds ${expected[$1]}" >&2
  exit 1
fi
{ printf "\\$(printf '%03o' "$1")\\000\\000\\000"; cat "$2"; } > ee.dat
