#!/usr/bin/env bash
# Extraction of a 200 MB package (text and random members) by mxpack, which
# uses the studio's package reader, against Python's zlib inflating the same
# chunks into the same files. Prints both times and their ratio.
set -euo pipefail
build="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
mxpack="$build/bin/mxpack"
work="$build/bench-data/extract"
rm -rf "$work" && mkdir -p "$work/src"
cd "$work/src"
/usr/bin/python3 - <<'PY'
import random
random.seed(200)
words = [''.join(random.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(random.randint(2, 9)))
         for _ in range(5000)]
with open('text.htm', 'w') as out:
    size = 0
    while size < 100 * 1024 * 1024:
        line = ' '.join(random.choices(words, k=12)) + '\n'
        out.write(line)
        size += len(line)
PY
head -c $((100 * 1024 * 1024)) /dev/urandom > random.bin
printf '<e kestrova="true" name="Bench" version="1"><p /><description>d</description><files/></e>' > bench.mxi
"$mxpack" pack "$work/bench.mxp" bench.mxi text.htm random.bin

/usr/bin/python3 "$here/extract_peer.py" --compare "$mxpack" "$work/bench.mxp" "$work/out"
rm -rf "$work"
