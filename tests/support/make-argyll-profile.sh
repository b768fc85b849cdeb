#!/bin/sh
# Makes a CMYK printer profile with ArgyllCMS: a test chart (targen), read
# through Ghostscript's default CMYK profile (fakeread), profiled (colprof).
# The result has lut16 A2B0..2 and B2A0..2 tables and a gamut tag.
# Usage: make-argyll-profile.sh OUTPUT.icc
set -eu
out="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
targen -d4 -f 300 chart >/dev/null
fakeread /usr/share/color/icc/ghostscript/default_cmyk.icc chart >/dev/null
colprof -ql -D "Argyll test printer" chart >/dev/null
cp chart.icc "$out"
