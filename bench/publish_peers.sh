#!/usr/bin/env bash
# Publishing against its peers on one machine, every side timed as a whole
# process from its start to its exit:
#  - FTP: a site of 2,000 files (about 26 MB, 100 folders, 4 levels deep, last
#    written an hour before) sent by bench_publish (the studio's synchronisation
#    with the progress window it shows, under an Xvfb of the script's own) and by
#    lftp "mirror -R --only-newer --parallel=10": first publish, no change, 2 files
#    changed; to pyftpdlib and, as root, to Debian's vsftpd plain and with
#    explicit FTPS (a config written here: 127.0.0.1, chroot_local_user=YES,
#    require_ssl_reuse=YES, the test login scripts/setup makes);
#  - local: a testing folder of 10,000 files, first copy and no change, against rsync -a.
# Each case runs RUNS times (default 5) per side, the sides taking turns to go
# first. Prints the minimum and the median of each side and their ratios,
# ours/peer (goal: FTP on vsftpd <= 0.8, local <= 1.0). On a shared machine the
# figures are noisy: compare medians over several runs, not single times.
set -euo pipefail
build="${1:-build}"
runs="${RUNS:-5}"
tool="$build/bench-tools/bench_publish"
server_script="$(dirname "$0")/../tests/publish/ftp_server.py"
python=/usr/bin/python3
login_file=/var/lib/quorvane-ftp-test/login
[ -x "$tool" ] || { echo "publish_peers: $tool is not built"; exit 0; }
for program in lftp rsync Xvfb openssl; do
  command -v "$program" >/dev/null || { echo "publish_peers: $program missing"; exit 0; }
done

work=$(mktemp -d)
chmod 755 "$work"
server_pid=
xvfb_pid=
stop_server() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null || true; server_pid=; }
cleanup() { stop_server; [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

# The progress window needs a display: an Xvfb of our own on a free number.
for display in $(seq 120 160); do
  [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ] && continue
  Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
  kill -0 "$xvfb_pid" 2>/dev/null && break
done
export DISPLAY=":$display"

ms() { date +%s%3N; }
# timed COMMAND...: prints the milliseconds COMMAND took from start to exit; fails with it.
timed() {
  local t0; t0=$(ms)
  "$@" >/dev/null 2>"$work/last-error" || { echo "publish_peers: $1 failed:" >&2; cat "$work/last-error" >&2; return 1; }
  echo $(( $(ms) - t0 ))
}

# make_site DIR FILES FOLDERS: FILES files spread over FOLDERS folders four
# levels deep, last written an hour ago (a site edited before it is published).
make_site() {
  "$python" - "$@" <<'PY'
import os, sys, time
root, files, folders = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
dirs = []
for i in range(folders):
    parts = [f"l1-{i % 5}", f"l2-{i % 10}", f"l3-{i % 20}", f"d{i}"]
    dirs.append(os.path.join(root, *parts))
for d in dirs:
    os.makedirs(d, exist_ok=True)
size = 13 * 1024  # 2,000 files of 13 KiB: about 26 MB
written = time.time() - 3600
for n in range(files):
    path = os.path.join(dirs[n % len(dirs)], f"page{n}.html")
    with open(path, "wb") as f:
        f.write(os.urandom(size // 2).hex().encode()[:size])
    os.utime(path, (written, written))
PY
}

# Servers: each sets server_pid, port, user, password, and for FTPS trusted
# (what the studio keeps for a trusted certificate) and lftp_tls.
start_pyftpdlib() {
  mkdir -p "$work/pyftpdlib"
  rm -f "$work/port"
  "$python" "$server_script" "$work/pyftpdlib" bench bench-pass >"$work/port" 2>/dev/null &
  server_pid=$!
  for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
  port=$(head -1 "$work/port")
  user=bench password=bench-pass trusted= lftp_tls=
}

free_port() { "$python" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# start_vsftpd NAME yes|no: vsftpd as hosts run it, serving $work/NAME.
start_vsftpd() {
  local name="$1" tls="$2" root="$work/$1" conf="$work/$1.conf"
  user=$(sed -n 1p "$login_file") password=$(sed -n 2p "$login_file")
  mkdir -p "$root" "$work/empty"
  chown "$user:" "$root"
  if [ ! -f "$work/key.pem" ]; then
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
      -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
  fi
  port=$(free_port)
  cat >"$conf" <<EOF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$port
background=NO
anonymous_enable=NO
local_enable=YES
write_enable=YES
local_umask=022
chroot_local_user=YES
allow_writeable_chroot=YES
local_root=$root
pam_service_name=quorvane-ftp-test
userlist_enable=NO
secure_chroot_dir=$work/empty
pasv_enable=YES
pasv_address=127.0.0.1
seccomp_sandbox=NO
isolate=NO
isolate_network=NO
xferlog_enable=NO
max_clients=0
max_per_ip=0
ssl_enable=$tls
allow_anon_ssl=NO
require_ssl_reuse=YES
force_local_logins_ssl=$tls
force_local_data_ssl=$tls
rsa_cert_file=$work/cert.pem
rsa_private_key_file=$work/key.pem
EOF
  /usr/sbin/vsftpd "$conf" &
  server_pid=$!
  for _ in $(seq 100); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done
  trusted= lftp_tls=
  if [ "$tls" = YES ]; then
    trusted="127.0.0.1 $(openssl x509 -noout -fingerprint -sha256 -in "$work/cert.pem" | cut -d= -f2)"
    lftp_tls="set ftp:ssl-force true; set ftp:ssl-protect-data true; set ssl:verify-certificate no;"
  fi
}

# stats FILE: "min median" of the numbers in FILE, one a line.
stats() { sort -n "$1" | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print v[1], m }'; }
ratio() { "$python" -c "print(f'{$1/$2:.2f}' if $2 else 'n/a')"; }

# report LABEL PEER: the figures of one case from $work/LABEL.ours and $work/LABEL.peer.
report() {
  local label="$1" peer="$2"
  read -r amin amed < <(stats "$work/$label.ours")
  read -r bmin bmed < <(stats "$work/$label.peer")
  printf '  %-26s ours min %6d median %6d ms   %-5s min %6d median %6d ms   ratio min %s median %s\n' \
    "$label" "$amin" "$amed" "$peer" "$bmin" "$bmed" "$(ratio "$amin" "$bmin")" "$(ratio "$amed" "$bmed")"
}

ours_ftp() { timed "$tool" ftp "$work/site" 127.0.0.1 "$port" "$user" "$password" "/ours$1" ${trusted:+"$trusted"}; }
lftp_ftp() {
  timed lftp -u "$user,$password" -p "$port" \
    -e "set ftp:passive-mode on; set net:max-retries 1; $lftp_tls mirror -R --only-newer --parallel=10 $work/site /lftp$1; quit" \
    127.0.0.1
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

# SERVERS="vsftpd vsftpd-ftps" picks servers; LOCAL=0 leaves the local copy out.
read -r -a servers <<<"${SERVERS:-pyftpdlib vsftpd vsftpd-ftps}"
if [ "$(id -u)" -ne 0 ] || [ ! -r "$login_file" ] || [ ! -x /usr/sbin/vsftpd ]; then
  echo "publish_peers: vsftpd needs root and the test login of scripts/setup; pyftpdlib only"
  servers=(pyftpdlib)
fi

make_site "$work/site" 2000 100
for run in $(seq "$runs"); do
  for server in "${servers[@]}"; do
    case "$server" in
      pyftpdlib) start_pyftpdlib ;;
      vsftpd) start_vsftpd vsftpd NO ;;
      vsftpd-ftps) start_vsftpd vsftpd-ftps YES ;;
    esac
    # Each run publishes into folders of its own on the server.
    pair "$server-first" "$run"
    pair "$server-unchanged" "$run"
    sleep 1.1  # a later time than the copies on the server, by more than the 1 s tolerance
    touch "$work/site/l1-0/l2-0/l3-0/d0/page0.html" "$work/site/l1-1/l2-1/l3-1/d1/page1.html"
    pair "$server-changed" "$run"
    stop_server
  done
done
echo "FTP, 2,000 files (26 MB, 100 folders), $runs runs each, whole processes:"
for server in "${servers[@]}"; do
  for case in first unchanged changed; do report "$server-$case" lftp; done
done

[ "${LOCAL:-1}" = 0 ] && exit 0
make_site "$work/local" 10000 100
ours_local() { timed "$tool" local "$work/local" "$work/our-copy"; }
rsync_local() { timed rsync -a "$work/local/" "$work/rsync-copy/"; }
# local_pair RUN: each side's first copy into an empty folder, then its copy with no change.
local_pair() {
  rm -rf "$work/our-copy" "$work/rsync-copy"
  sync
  if (( $1 % 2 )); then
    ours_local >>"$work/local-first.ours"; rsync_local >>"$work/local-first.peer"
    ours_local >>"$work/local-unchanged.ours"; rsync_local >>"$work/local-unchanged.peer"
  else
    rsync_local >>"$work/local-first.peer"; ours_local >>"$work/local-first.ours"
    rsync_local >>"$work/local-unchanged.peer"; ours_local >>"$work/local-unchanged.ours"
  fi
}
for run in $(seq "$runs"); do local_pair "$run"; done
echo "Local testing folder, 10,000 files, $runs runs each, whole processes:"
report local-first rsync
report local-unchanged rsync
