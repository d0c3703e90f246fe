#!/usr/bin/env bash
# check-pe32.sh <dll> <export>...
# Confirms that a file of the 32-bit build is a 32-bit Windows DLL (PE32 for
# i386) that exports every named function. These machines cannot run 32-bit
# code, so the file format and the export table are what can be checked.
# OBJDUMP overrides the objdump used (any mingw-w64 objdump reads both formats).
set -uo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 <dll> <export>..." >&2
  exit 2
fi
dll=$1
shift
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}

if [ ! -f "$dll" ]; then
  echo "FAIL: $dll does not exist (build the 32-bit tree first)" >&2
  exit 1
fi
if ! headers=$("$objdump" -p "$dll" 2>&1); then
  echo "FAIL: $objdump cannot read $dll: $headers" >&2
  exit 1
fi

status=0
fail() {
  echo "FAIL: $dll: $*" >&2
  status=1
}

grep -q 'file format pei-i386$' <<<"$headers" || fail "not an i386 PE file ($(grep -m1 'file format' <<<"$headers"))"
grep -Eq '^Magic[[:space:]]+010b' <<<"$headers" || fail "optional header is not PE32"
# The DLL flag is one of the lines listed under Characteristics.
awk '/^Characteristics/ {in_block = 1; next} in_block && /^[[:space:]]/ {print; next} {in_block = 0}' <<<"$headers" |
  grep -Eq '^[[:space:]]+DLL$' || fail "Characteristics do not mark a DLL"

# Export names: the last field of each entry of the name pointer table.
exports=$(awk '/^\[Ordinal\/Name Pointer\] Table/ {in_table = 1; next}
               in_table && NF == 0 {in_table = 0}
               in_table {print $NF}' <<<"$headers")
for name in "$@"; do
  grep -Fxq -- "$name" <<<"$exports" || fail "does not export $name"
done

if [ $status -eq 0 ]; then
  echo "OK: $dll is a 32-bit DLL exporting: $*"
fi
exit $status
