#!/bin/sh
# Runs a command where no pseudo-terminal can be opened, as in a container or a build chroot
# without them: in a mount namespace of its own, with the null device over /dev/ptmx. Exits
# with 77 (the test is skipped) where such a namespace cannot be made or /dev/ptmx not covered
# (no unshare, or no permission).
# Usage: without_terminals.sh COMMAND [ARGUMENT...]
set -eu
if ! command -v unshare >/dev/null || ! unshare --mount true 2>/dev/null; then
    echo "skipped: no mount namespace can be made here (unshare --mount)" >&2
    exit 77
fi
exec unshare --mount sh -c '
    if ! mount --bind /dev/null /dev/ptmx 2>/dev/null; then
        echo "skipped: /dev/ptmx cannot be covered here (mount --bind)" >&2
        exit 77
    fi
    exec "$@"' sh "$@"
