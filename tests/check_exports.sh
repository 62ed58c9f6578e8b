#!/bin/sh
# Fails when libpxkt.so exports anything but the PXKT_ entry points.
set -eu
lib="$1"
symbols=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort)
unexpected=$(printf '%s\n' "$symbols" | grep -v -E '^(PXKT_[A-Za-z0-9_]+|_Z[0-9]+PXKT_[A-Za-z0-9_]+)$' || true)
if [ -n "$unexpected" ]; then
  echo "unexpected exported symbols:"; printf '%s\n' "$unexpected"; exit 1
fi
count=$(printf '%s\n' "$symbols" | grep -c PXKT_)
# 21 entry points and our three additions.
if [ "$count" -ne 24 ]; then
  echo "expected 24 entry points, found $count:"; printf '%s\n' "$symbols"; exit 1
fi
echo "exports ok: $count entry points"
