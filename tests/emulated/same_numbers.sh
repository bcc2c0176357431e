#!/bin/sh
# Compares the conversions' results of two builds line by line: the x86-64 build's hardware
# unit ($1 hardware) against the aarch64 build's software unit under qemu-user ($2).
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$1" hardware > "$work/x86-64"
qemu-aarch64 "$2" > "$work/aarch64"
if cmp -s "$work/x86-64" "$work/aarch64"; then
  echo "$(wc -l < "$work/x86-64") results, the same on both"
  exit 0
fi
echo "the aarch64 build differs from x86-64's hardware unit (< x86-64, > aarch64):"
diff "$work/x86-64" "$work/aarch64" | head -20
exit 1
