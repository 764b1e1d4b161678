#!/usr/bin/env bash
# A layer's include path shows it only the layers below it, but an include written
# relative to the file ("../alignment/adjust.h") is found without any include path.
# Lists every such include under DIR and fails when there is one.
#   relative_includes.sh DIR
set -euo pipefail
found=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*\.\./' "$1" || true)
if [ -n "$found" ]; then
    echo "includes that climb out of their folder:"
    echo "$found"
    exit 1
fi
echo "no relative includes in $1"
