#!/usr/bin/env bash
# Makes ee.dat for this example from a raw binary export of lumaq, or from a picture that lumaqc
# converts (PNG, BMP, GIF, JPEG, ... of 240x160 or 160x128 pixels):
#   bash make-ee-dat.sh MODE FILE.bin     (MODE is 3, 4 or 5)
#   bash make-ee-dat.sh MODE PICTURE [LUMAQC OPTION]...
# lumaqc is taken from $LUMAQC if set, else from PATH. ee.dat is the mode as 4 little-endian bytes
# followed by the export, byte for byte.
#
# SPDX-License-Identifier: MIT
set -euo pipefail
if [[ $# -lt 2 || ! "$1" =~ ^[345]$ || ! -f "$2" || ( "$2" == *.bin && $# -ne 2 ) ]]; then
  echo "usage: bash make-ee-dat.sh MODE FILE.bin | MODE PICTURE [LUMAQC OPTION]...   (MODE: 3, 4 or 5)" >&2
  exit 1
fi
mode=$1
data=$2
shift 2
if [[ "$data" != *.bin ]]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  "${LUMAQC:-lumaqc}" --mode "$mode" --format bin --output "$work/picture.bin" "$@" -- "$data"
  data="$work/picture.bin"
fi
expected=([3]=76800 [4]=38912 [5]=40960)
size=$(stat -c %s "$data")
if [[ "$size" -ne "${expected[$mode]}" ]]; then
  echo "$data holds $size bytes; a Mode $mode export of lumaq holds ${expected[$mode]}" >&2
  exit 1
fi
{ printf "\\$(printf '%03o' "$mode")\\000\\000\\000"; cat "$data"; } > ee.dat
