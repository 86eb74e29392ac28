#!/usr/bin/env bash
# Builds the Debian packages (debian/) from the tree as a source tarball holds it, without the
# test suite (DEB_BUILD_OPTIONS=nocheck), checks them with lintian (an error fails), and checks
# what a package must hold: no packaged program or library carries a runpath, each host
# library's file is named after its SONAME, and the packaged host program loads the packaged
# module and draws a title with it.
# Usage: scripts/debian_package.sh [OUT_DIR]   (default: build/debian-package; the .deb files
# are left there)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mkdir -p "${1:-build/debian-package}" && cd "${1:-build/debian-package}" && pwd)
rm -rf "${out:?}"/*
mkdir -p "$out/src"

# The tree as `git archive` exports it, or as it stands outside a git checkout.
if command -v git >/dev/null && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git archive HEAD | tar -x -C "$out/src"
else
    tar -c --exclude=./build --exclude=./out . | tar -x -C "$out/src"
fi

(cd "$out/src" && DEB_BUILD_OPTIONS="nocheck parallel=8" DEB_BUILD_PROFILES=nocheck \
    dpkg-buildpackage -us -uc -b)
echo "== lintian"
lintian --fail-on error --tag-display-limit 0 "$out"/*.changes

echo "== contents"
root=$out/root
for deb in "$out"/*.deb; do
    if [[ $deb != *-dbgsym_* ]]; then
        dpkg-deb -x "$deb" "$root"
    fi
done
status=0
while IFS= read -r -d '' file; do
    if ! head -c 4 "$file" | grep -q $'\x7fELF'; then
        continue
    fi
    if readelf -d "$file" | grep -E -q '\((RPATH|RUNPATH)\)'; then
        echo "${file#"$root"} carries a runpath: $(readelf -d "$file" | grep -E '\((RPATH|RUNPATH)\)')"
        status=1
    fi
    soname=$(readelf -d "$file" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
    if [[ -n $soname && $(basename "$file") != "$soname".* && $(basename "$file") != "$soname" ]]; then
        echo "${file#"$root"}: the file's name does not follow its SONAME $soname"
        status=1
    fi
done < <(find "$root" -type f -print0)
libdir=$(find "$root/usr/lib" -name 'libzglobal.so.*' -type f -printf '%h\n' | head -1)
LD_LIBRARY_PATH=$libdir "$root/usr/bin/marquill-host" info >/dev/null || status=1
LD_LIBRARY_PATH=$libdir "$root/usr/bin/marquill-host" render -o "$out/title.png" \
    '<font face="DejaVu Sans" size="32">Marquill</font>' || status=1
if ((status == 0)); then
    echo "packages: $(cd "$out" && echo *.deb)"
fi
exit "$status"
