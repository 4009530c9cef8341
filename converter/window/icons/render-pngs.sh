#!/usr/bin/env bash
# Renders the PNG sizes of the lumaq icon from lumaq.svg (needs rsvg-convert, librsvg2-bin).
# The PNGs are kept in the repository, so building the kit does not need this.
set -euo pipefail
cd "$(dirname "$0")"
for n in 16 32 48 64 128 256; do
  mkdir -p "hicolor/${n}x${n}/apps"
  rsvg-convert -w "$n" -h "$n" lumaq.svg -o "hicolor/${n}x${n}/apps/lumaq.png"
done
