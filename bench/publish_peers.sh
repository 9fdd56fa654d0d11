#!/usr/bin/env bash
# Publishing against its peers on one machine, side by side:
#  - FTP: a site of 2,000 files (about 26 MB, 100 folders, 4 levels deep) sent to
#    the same pyftpdlib server by bench_publish and by
#    lftp "mirror -R --only-newer --parallel=10": first publish, no change, 2 files changed;
#  - local: a testing folder of 10,000 files with no change, against rsync -a.
# Prints each time and the ratio ours/peer (goal: FTP <= 0.8, local <= 1.0).
set -euo pipefail
build="${1:-build}"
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

ratio() { "$python" -c "print(f'{$1/$2:.2f}' if $2 else 'n/a')"; }

make_site "$work/site" 2000 100
start_server "$work/server"

ours() { "$tool" ftp "$work/site" 127.0.0.1 "$port" bench bench-pass "/ours"; }
peer() {
  local t0; t0=$(ms)
  lftp -u bench,bench-pass -p "$port" -e "set ftp:passive-mode on; set net:max-retries 1; mirror -R --only-newer --parallel=10 $work/site /lftp; quit" 127.0.0.1 >/dev/null
  echo $(( $(ms) - t0 ))
}

echo "FTP, 2,000 files (26 MB, 100 folders):"
for case in "first publish" "no change" "2 files changed"; do
  if [ "$case" = "2 files changed" ]; then
    sleep 1.1  # a later time than the copies on the server, by more than the 1 s tolerance
    touch "$work/site/l1-0/l2-0/l3-0/d0/page0.html" "$work/site/l1-1/l2-1/l3-1/d1/page1.html"
  fi
  a=$(ours); b=$(peer)
  printf '  %-16s ours %6d ms   lftp %6d ms   ratio %s\n' "$case" "$a" "$b" "$(ratio "$a" "$b")"
done
kill "$server_pid"; server_pid=

make_site "$work/local" 10000 100
rsync -a "$work/local/" "$work/rsync-copy/"
"$tool" local "$work/local" "$work/our-copy" >/dev/null
a=$("$tool" local "$work/local" "$work/our-copy")
t0=$(ms); rsync -a "$work/local/" "$work/rsync-copy/"; b=$(( $(ms) - t0 ))
echo "Local testing folder, 10,000 files, no change:"
printf '  %-16s ours %6d ms   rsync %5d ms   ratio %s\n' "no change" "$a" "$b" "$(ratio "$a" "$b")"
