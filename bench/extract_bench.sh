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

# Appends "wall cpu" (seconds; cpu is user + system) of one run of a command to a file.
timed() {
  local into="$1" times
  shift
  times=$( { TIMEFORMAT='%R %U %S'; time "$@" >/dev/null; } 2>&1 )
  awk '{ printf "%s %.3f\n", $1, $2 + $3 }' <<<"$times" >>"$into"
}
# Min and median of column $1 of the runs in a file, in ms.
stats() { cut -d' ' -f"$1" "$2" | sort -n | awk '{ t[NR] = $1 } END { printf "%.0f %.0f\n", t[1] * 1e3, t[int((NR + 1) / 2)] * 1e3 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

for chunk in 65536 1048576; do
  package="$work/bench-$chunk.mxp"
  "$mxpack" pack --chunk "$chunk" "$package" bench.mxi "${members[@]}"
  ours="$work/ours-$chunk" theirs="$work/peer-$chunk"
  for ((run = 0; run < runs; run++)); do
    rm -rf "$work/out-ours" "$work/out-peer"
    # Alternate who goes first, so neither always finds the caches warm.
    if ((run % 2)); then
      timed "$theirs" "$peer" "$package" "$work/out-peer"
      timed "$ours" "$mxpack" extract "$package" "$work/out-ours"
    else
      timed "$ours" "$mxpack" extract "$package" "$work/out-ours"
      timed "$theirs" "$peer" "$package" "$work/out-peer"
    fi
  done
  for m in "${members[@]}"; do
    cmp -s "$m" "$work/out-ours/$m" || { echo "extract_bench: mxpack extracted $m wrongly" >&2; exit 1; }
    cmp -s "$m" "$work/out-peer/$m" || { echo "extract_bench: the peer extracted $m wrongly" >&2; exit 1; }
  done
  read -r ours_min ours_median < <(stats 1 "$ours")
  read -r peer_min peer_median < <(stats 1 "$theirs")
  read -r ours_cpu_min ours_cpu_median < <(stats 2 "$ours")
  read -r peer_cpu_min peer_cpu_median < <(stats 2 "$theirs")
  echo "Package extraction, 200 MB in $((chunk / 1024)) KB chunks ($(du -m "$package" | cut -f1) MB stored), $runs interleaved runs:"
  echo "  mxpack        wall min ${ours_min} median ${ours_median}   cpu min ${ours_cpu_min} median ${ours_cpu_median} ms"
  echo "  zlib alone    wall min ${peer_min} median ${peer_median}   cpu min ${peer_cpu_min} median ${peer_cpu_median} ms"
  echo "  speed against zlib alone (peer time / mxpack time):" \
    "wall min $(ratio "$peer_min" "$ours_min") median $(ratio "$peer_median" "$ours_median")" \
    "  cpu min $(ratio "$peer_cpu_min" "$ours_cpu_min") median $(ratio "$peer_cpu_median" "$ours_cpu_median")"
  rm -f "$package"
done
