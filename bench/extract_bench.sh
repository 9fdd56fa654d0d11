#!/usr/bin/env bash
# Extraction of a 200 MB package (two text and two random members) by mxpack,
# which uses the studio's package reader, against extract_peer, a C program
# using zlib alone on the same chunks. Once with 64 KB chunks and once with
# 1 MB chunks; runs interleaved, minimum and median of each, and the speed
# ratio (peer time / mxpack time: above 1 means mxpack is faster). The
# extracted members are compared with the originals.
set -euo pipefail
build="$(cd "$1" && pwd)"
mxpack="$build/bin/mxpack"
peer="$build/bench-tools/extract_peer"
runs=7
work="$build/bench-data/extract"
rm -rf "$work" && mkdir -p "$work/src"
trap 'rm -rf "$work"' EXIT
cd "$work/src"
/usr/bin/python3 - <<'PY'
import random
random.seed(200)
words = [''.join(random.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(random.randint(2, 9)))
         for _ in range(5000)]
for name in ('text1.htm', 'text2.htm'):
    lines, size = [], 0
    while size < 50_000_000:
        line = ' '.join(random.choices(words, k=12)) + '\n'
        lines.append(line)
        size += len(line)
    with open(name, 'w') as out:
        out.write(''.join(lines)[:50_000_000])
PY
head -c 50000000 /dev/urandom > random1.bin
head -c 50000000 /dev/urandom > random2.bin
printf '<e kestrova="true" name="Bench" version="1"><p /><description>d</description><files/></e>' > bench.mxi
members=(text1.htm random1.bin text2.htm random2.bin)

now() { date +%s%N; }
stats() { sort -n | awk '{ t[NR] = $1 } END { printf "%.1f %.1f", t[1] / 1e6, t[int((NR + 1) / 2)] / 1e6 }'; }

for chunk in 65536 1048576; do
  package="$work/bench-$chunk.mxp"
  "$mxpack" pack --chunk "$chunk" "$package" bench.mxi "${members[@]}"
  ours=() theirs=()
  for ((run = 0; run < runs; run++)); do
    rm -rf "$work/out-ours" "$work/out-peer"
    if ((run % 2)); then
      t0=$(now); "$peer" "$package" "$work/out-peer"; t1=$(now); theirs+=($((t1 - t0)))
      t0=$(now); "$mxpack" extract "$package" "$work/out-ours"; t1=$(now); ours+=($((t1 - t0)))
    else
      t0=$(now); "$mxpack" extract "$package" "$work/out-ours"; t1=$(now); ours+=($((t1 - t0)))
      t0=$(now); "$peer" "$package" "$work/out-peer"; t1=$(now); theirs+=($((t1 - t0)))
    fi
  done
  for m in "${members[@]}"; do
    cmp -s "$m" "$work/out-ours/$m" || { echo "extract_bench: mxpack extracted $m wrongly" >&2; exit 1; }
    cmp -s "$m" "$work/out-peer/$m" || { echo "extract_bench: the peer extracted $m wrongly" >&2; exit 1; }
  done
  read -r ours_min ours_median < <(printf '%s\n' "${ours[@]}" | stats)
  read -r peer_min peer_median < <(printf '%s\n' "${theirs[@]}" | stats)
  echo "Package extraction, 200 MB in $((chunk / 1024)) KB chunks ($(du -m "$package" | cut -f1) MB stored), $runs interleaved runs:"
  echo "  mxpack        min ${ours_min} ms   median ${ours_median} ms"
  echo "  zlib alone    min ${peer_min} ms   median ${peer_median} ms"
  awk -v a="$peer_min" -v b="$ours_min" -v c="$peer_median" -v d="$ours_median" \
    'BEGIN { printf "  speed against zlib alone: min %.2f   median %.2f\n", a / b, c / d }'
  rm -f "$package"
done
