#!/usr/bin/env bash
# Every source file opens with a comment on what it holds, so that a reader knows a
# file before reading its code. Lists the .cpp and .h files under DIR whose first
# line is not a // comment and fails when there is one.
#   opening_comments.sh DIR
set -euo pipefail
bare=()
while IFS= read -r -d '' f; do
    IFS= read -r first < "$f" || first=
    [[ $first == //* ]] || bare+=("${f#"$1"/}")
done < <(find "$1" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
if [ ${#bare[@]} -gt 0 ]; then
    echo "files that do not open with a comment on what they hold:"
    printf '  %s\n' "${bare[@]}"
    exit 1
fi
echo "every source file under $1 opens with a comment"
