#!/bin/sh
# Converts SAMPLE with CONVERTER and validates the document against SCHEMA.
# Usage: validate-schema.sh CONVERTER SAMPLE SCHEMA
set -eu
document=$(mktemp)
trap 'rm -f "$document"' EXIT
"$1" "$2" > "$document"
xmllint --noout --schema "$3" "$document"
