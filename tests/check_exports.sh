#!/bin/sh
# Fails unless the module's dynamic symbol table defines CreateImporter and nothing else.
set -eu
module=$1
defined=$(nm -D --defined-only "$module" | awk '{ print $NF }' | sort)
if [ "$defined" != "CreateImporter" ]; then
    echo "expected CreateImporter alone, found:" >&2
    echo "$defined" >&2
    exit 1
fi
echo "exports: $defined"
