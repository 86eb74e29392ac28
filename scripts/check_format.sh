#!/usr/bin/env bash
# Fails, naming each file and how it would change, when clang-format (with the checkout's
# .clang-format) would change a tracked C or C++ source. With --fix, formats them in place.
# Usage: scripts/check_format.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=${CLANG_FORMAT:-clang-format}
if ! command -v "$formatter" >/dev/null; then
    echo "$formatter is missing: scripts/bootstrap.sh --test-tools installs it" >&2
    exit 1
fi
mapfile -t sources < <(git ls-files '*.c' '*.cpp' '*.h')
if [[ ${1:-} == --fix ]]; then
    "$formatter" -i "${sources[@]}"
    exit 0
fi
# Each file checked on its own, in parallel; the names of those that would change, sorted.
mapfile -t unformatted < <(printf '%s\0' "${sources[@]}" |
    xargs -0 -P "$(nproc)" -n 8 sh -c 'for f; do "$0" --dry-run -Werror "$f" >/dev/null 2>&1 ||
        echo "$f"; done' "$formatter" | sort)
for source in "${unformatted[@]}"; do
    "$formatter" "$source" | diff -u --label "$source" --label "$source (formatted)" "$source" - |
        head -n 40 || true
done
if ((${#unformatted[@]})); then
    echo "${#unformatted[@]} file(s) not as clang-format ($("$formatter" --version)) writes them:" >&2
    printf '  %s\n' "${unformatted[@]}" >&2
    echo "scripts/check_format.sh --fix formats them" >&2
    exit 1
fi
echo "formatted: ${#sources[@]} files"
