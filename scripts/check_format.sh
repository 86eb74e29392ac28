#!/usr/bin/env bash
# Fails, naming each file and how it would change, when clang-format (with the checkout's
# .clang-format) would change a tracked C or C++ source. With --fix, formats them in place.
# In a git checkout the sources are the tracked files; elsewhere (a source tarball, a machine
# without git) they are the C and C++ files of the tree outside build/, out/ and hidden folders.
# Usage: scripts/check_format.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=${CLANG_FORMAT:-clang-format}
if ! command -v "$formatter" >/dev/null; then
    echo "$formatter is missing: scripts/bootstrap.sh --test-tools installs it" >&2
    exit 1
fi
if command -v git >/dev/null && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t sources < <(git ls-files '*.c' '*.cpp' '*.h')
else
    mapfile -t sources < <(find . \( -path ./build -o -path ./out -o -path './.*' \) -prune -o \
        -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | sort)
fi
if ((${#sources[@]} == 0)); then
    echo "no C or C++ sources found under $PWD" >&2
    exit 1
fi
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
