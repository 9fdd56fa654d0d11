#!/usr/bin/env bash
# Publishing against its peers on one machine, paired and interleaved:
#  - FTP: a site of 2,000 files (about 26 MB, 100 folders, 4 levels deep) sent to
#    the same pyftpdlib server by bench_publish and by
#    lftp "mirror -R --only-newer --parallel=10": first publish, no change, 2 files changed;
#  - local: a testing folder of 10,000 files with no change, against rsync -a.
# Each case runs RUNS times (default 5) per side, the two sides taking turns to
# go first. Prints the minimum and the median of each side and their ratios,
# ours/peer (goal: FTP <= 0.8, local <= 1.0). On a shared machine the figures
# are noisy: compare medians over several runs, not single times.
set -euo pipefail
build="${1:-build}"
runs="${RUNS:-5}"
tool="$build/bench-tools/bench_publish"
server_script="$(dirname "$0")/../tests/publish/ftp_server.py"
python=/usr/bin/python3
[ -x "$tool" ] || { echo "publish_peers: $tool is not built"; exit 0; }
command -v lftp >/dev/null && command -v rsync >/dev/null || { echo "publish_peers: lftp or rsync missing"; exit 0; }

work=$(mktemp -d)
server_pid=
cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

ms() { date +%s%3N; }

# make_site DIR FILES FOLDERS: FILES files spread over FOLDERS folders four levels deep.
make_site() {
  "$python" - "$@" <<'PY'
import os, sys
root, files, folders = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
dirs = []
for i in range(folders):
    parts = [f"l1-{i % 5}", f"l2-{i % 10}", f"l3-{i % 20}", f"d{i}"]
    dirs.append(os.path.join(root, *parts))
for d in dirs:
    os.makedirs(d, exist_ok=True)
size = 13 * 1024  # 2,000 files of 13 KiB: about 26 MB
for n in range(files):
    with open(os.path.join(dirs[n % len(dirs)], f"page{n}.html"), "wb") as f:
        f.write(os.urandom(size // 2).hex().encode()[:size])
PY
}

# Starts the server on a free port; sets server_pid and port.
start_server() {
  local root="$1"
  mkdir -p "$root"
  "$python" "$server_script" "$root" bench bench-pass >"$work/port" 2>/dev/null &
  server_pid=$!
  for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
  port=$(head -1 "$work/port")
}

# stats FILE: "min median" of the numbers in FILE, one a line.
stats() { sort -n "$1" | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print v[1], m }'; }
ratio() { "$python" -c "print(f'{$1/$2:.2f}' if $2 else 'n/a')"; }

# report LABEL PEER: the figures of one case from $work/LABEL.ours and $work/LABEL.peer.
report() {
  local label="$1" peer="$2" a b
  read -r amin amed < <(stats "$work/$label.ours")
  read -r bmin bmed < <(stats "$work/$label.peer")
  printf '  %-16s ours min %6d median %6d ms   %-5s min %6d median %6d ms   ratio min %s median %s\n' \
    "$label" "$amin" "$amed" "$peer" "$bmin" "$bmed" "$(ratio "$amin" "$bmin")" "$(ratio "$amed" "$bmed")"
}

ours_ftp() { "$tool" ftp "$work/site" 127.0.0.1 "$port" bench bench-pass "/ours$1"; }
lftp_ftp() {
  local t0; t0=$(ms)
  lftp -u bench,bench-pass -p "$port" -e "set ftp:passive-mode on; set net:max-retries 1; mirror -R --only-newer --parallel=10 $work/site /lftp$1; quit" 127.0.0.1 >/dev/null
  echo $(( $(ms) - t0 ))
}

# pair LABEL RUN: one run of each side, the side that goes first alternating.
pair() {
  local label="$1" run="$2"
  if (( run % 2 )); then
    ours_ftp "$run" >>"$work/$label.ours"; lftp_ftp "$run" >>"$work/$label.peer"
  else
    lftp_ftp "$run" >>"$work/$label.peer"; ours_ftp "$run" >>"$work/$label.ours"
  fi
}

make_site "$work/site" 2000 100
start_server "$work/server"
for run in $(seq "$runs"); do
  # Each run publishes into folders of its own on the server.
  pair first "$run"
  pair unchanged "$run"
  sleep 1.1  # a later time than the copies on the server, by more than the 1 s tolerance
  touch "$work/site/l1-0/l2-0/l3-0/d0/page0.html" "$work/site/l1-1/l2-1/l3-1/d1/page1.html"
  pair changed "$run"
done
echo "FTP, 2,000 files (26 MB, 100 folders), $runs runs each:"
report first lftp
report unchanged lftp
report changed lftp
kill "$server_pid"; server_pid=

make_site "$work/local" 10000 100
rsync -a "$work/local/" "$work/rsync-copy/"
"$tool" local "$work/local" "$work/our-copy" >/dev/null
rsync_local() { local t0; t0=$(ms); rsync -a "$work/local/" "$work/rsync-copy/"; echo $(( $(ms) - t0 )); }
for run in $(seq "$runs"); do
  if (( run % 2 )); then
    "$tool" local "$work/local" "$work/our-copy" >>"$work/local.ours"; rsync_local >>"$work/local.peer"
  else
    rsync_local >>"$work/local.peer"; "$tool" local "$work/local" "$work/our-copy" >>"$work/local.ours"
  fi
done
echo "Local testing folder, 10,000 files, no change, $runs runs each:"
report local rsync
