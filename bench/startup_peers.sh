#!/usr/bin/env bash
# The studio beside two native editors (JuffEd and Bluefish), each opening the
# same page in a fresh home under one Xvfb server, run by run in turn:
#   window   start until the first window of the program is mapped and stays
#            mapped (a window destroyed and mapped again counts from the last
#            mapping; "maps" counts every top-level window mapped);
#   painted  start until the design engine read the image in the page, which
#            it does to lay the page out for painting (the studio only);
#   memory   RSS and PSS of the whole process tree 3 s after the window mapped;
#   idle     CPU time of the tree over the 3 s after that.
# Then the studio restoring a session of ten pages (memory and idle CPU from
# 12 s after its window mapped, once the caret has stopped blinking), and a 50 MB page
# in the studio and in JuffEd (timed until loaded: the window mapped and then
# a second under 5 % CPU; memory from then). Min and median of RUNS runs (at least 7).
# STARTUP_ONLY=1 leaves out the session and 50 MB runs.
# The peers are installed by scripts/setup-bench, never by the test set-up.
set -euo pipefail
build="${1:-build}"
root="$(cd "$(dirname "$0")/.." && pwd)"
exe="$root/$build/bin/quorvane"
watch="$root/$build/bench-tools/window_watch"
runs="${RUNS:-7}"
[ "$runs" -ge 7 ] || runs=7

"$root/scripts/setup-bench"
[ -x "$watch" ] || { echo "startup_peers: build $watch first" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
export QT_LOGGING_RULES="qt.webenginecontext=false"

work="$(mktemp -d)"
xvfb=""
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY="$display"
for _ in $(seq 1 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done

# A small page with an image whose reading marks the design view's painting.
site="$work/site"
mkdir -p "$site"
python3 - "$site" <<'PY'
import struct, sys, zlib
def png(width, height):
    raw = b"".join(b"\x00" + b"\xc0\x30\x30" * width for _ in range(height))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
open(sys.argv[1] + "/probe.png", "wb").write(png(32, 32))
PY
page="$site/page.html"
{
  echo '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Bench page</title></head><body>'
  echo '<p><img src="probe.png" width="32" height="32" alt="probe"></p>'
  for i in $(seq 1 400); do echo "<p>Paragraph $i with <a href=\"p$i.html\">a link</a>.</p>"; done
  echo '</body></html>'
} > "$page"
for i in $(seq 1 10); do cp "$page" "$site/session$i.html"; done
# The 50 MB page: the same paragraphs over and over.
python3 - "$site/huge.html" <<'PY'
import sys
para = "".join(f'<p>Paragraph {i} with <a href="p{i}.html">a link</a>.</p>\n' for i in range(400))
with open(sys.argv[1], "w") as f:
    f.write("<!DOCTYPE html><html><head><title>Huge</title></head><body>\n")
    while f.tell() < 50 * 1024 * 1024:
        f.write(para)
    f.write("</body></html>\n")
PY

# The studio without its engine: the same executable alone in another folder.
mkdir -p "$work/noengine"
cp "$exe" "$work/noengine/quorvane"

# Each program has run once in a home of its own before it is timed, so no run
# pays for a first start (the studio installs its shipped packages then).
with_home() {
  local home="$1"; shift
  (cd "$home" && HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_RUNTIME_DIR="$home" "$@" 2>/dev/null)
}
warm() {
  local home="$work/warm-$1"; shift
  mkdir -p "$home/.config/Zondrivet" "$home/.local/share"
  chmod 700 "$home"
  with_home "$home" "$watch" --memory-after 500 --idle 0 --timeout 180000 -- "$@" >/dev/null || true
}
warm quorvane "$exe"
warm juffed juffed
warm bluefish bluefish

# A copy of the program's warm home per run; the session homes list the ten
# pages as the last run's.
new_home() {
  local home="$work/home-$1"
  rm -rf "$home"
  cp -a "$work/warm-$3" "$home"
  if [ "${2:-}" = session ]; then
    # The ten pages as the last run's, added to the warm settings.
    python3 - "$home/.config/Zondrivet/registry.reg" "$site" <<'PY'
import sys
path, site = sys.argv[1], sys.argv[2]
text = open(path, encoding="utf-8").read().rstrip("\r\n")
lines = ["", "", "[HKEY_CURRENT_USER\\Software\\Zondrivet\\Zondrivet Quorvane\\Open Files]",
         '"Number Open Files"=dword:0000000a']
lines += [f'"Open File {i}"="{site}/session{i}.html"' for i in range(1, 11)]
open(path, "w", encoding="utf-8").write(text + "\r\n".join(lines) + "\r\n")
PY
  fi
  echo "$home"
}

# run LABEL [session] -- PROGRAM ARGS: one timed run, its figures appended to LABEL's file.
run() {
  local label="$1"; shift
  local kind=""
  [ "$1" = session ] && { kind=session; shift; }
  shift  # --
  local home; home="$(new_home "$label" "$kind" "$(basename "$1")")"
  local probe=() idle=()
  case "$label" in quorvane-engine*) probe=(--probe "$site/probe.png");; esac
  # The caret blinks for ten seconds after the last input; idle is measured after it.
  [ "$kind" = session ] && idle=(--memory-after 12000)
  # A 50 MB page: timed until loaded, whether a program loads before or after
  # showing its window; memory from then.
  case "$label" in *-huge) idle=(--ready);; esac
  local line
  line=$(with_home "$home" "$watch" "${probe[@]}" "${idle[@]}" --timeout 180000 -- "$@") || true
  echo "${line:-mapped_ms=-1 maps=0 probe_ms=-1 ready_ms=-1 rss_kb=-1 pss_kb=-1 cpu_ms=-1}" >> "$work/$label.runs"
}

# stat LABEL FIELD: "min median" of a field over the runs that produced it.
stat() {
  [ -f "$work/$1.runs" ] || { echo "- -"; return; }
  sed -n "s/.*$2=\(-\?[0-9]*\).*/\1/p" "$work/$1.runs" | awk '$1 >= 0' | sort -n |
    awk '{ v[NR] = $1 } END { if (NR == 0) { print "- -"; exit }
          m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print v[1], m }'
}
median() { stat "$1" "$2" | awk '{ print $2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b == 0) print "-"; else printf "%.2fx", a / b }'; }

echo "Start-up with one page, $runs runs interleaved (min / median):"
for r in $(seq 1 "$runs"); do
  run quorvane-engine -- "$exe" "$page"
  run quorvane-noengine -- "$work/noengine/quorvane" "$page"
  run juffed -- juffed "$page"
  run bluefish -- bluefish "$page"
done
printf '%-20s %17s %17s %5s %21s %21s %9s\n' program "window ms" "painted ms" maps "RSS KiB" "PSS KiB" "idle ms"
for p in quorvane-engine quorvane-noengine juffed bluefish; do
  printf '%-20s %17s %17s %5s %21s %21s %9s\n' "$p" "$(stat $p mapped_ms)" "$(stat $p probe_ms)" \
    "$(median $p maps)" "$(stat $p rss_kb)" "$(stat $p pss_kb)" "$(median $p cpu_ms)"
done

if [ "${STARTUP_ONLY:-0}" != 1 ]; then
  echo
  echo "Ten restored pages with the engine, then 50 MB pages ($runs runs interleaved):"
  for r in $(seq 1 "$runs"); do
    run quorvane-session session -- "$exe"
    run quorvane-huge -- "$exe" "$site/huge.html"
    run juffed-huge -- juffed "$site/huge.html"
  done
  printf '%-20s %17s %17s %5s %21s %21s %9s\n' program "window ms" "loaded ms" maps "RSS KiB" "PSS KiB" "idle ms"
  for p in quorvane-session quorvane-huge juffed-huge; do
    printf '%-20s %17s %17s %5s %21s %21s %9s\n' "$p" "$(stat $p mapped_ms)" "$(stat $p ready_ms)" \
      "$(median $p maps)" "$(stat $p rss_kb)" "$(stat $p pss_kb)" "$(median $p cpu_ms)"
  done
fi

# QtWebEngine's options for the design view's memory, with ENGINE_OPTIONS=1.
if [ "${ENGINE_OPTIONS:-0}" = 1 ]; then
  # The first runs as shipped; a set variable replaces the engine's own choice
  # (" ": no options at all).
  options=("as shipped" " " "--renderer-process-limit=1" "--disable-gpu" "--js-flags=--lite-mode" "--no-zygote"
           "--single-process" "--no-zygote --in-process-gpu" "--no-zygote --disable-gpu-compositing"
           "--no-zygote --disable-features=SpareRendererForSitePerProcess,BackForwardCache")
  echo
  echo "Design view memory by QtWebEngine option ($runs runs interleaved; RSS and PSS min / median):"
  for r in $(seq 1 "$runs"); do
    for i in "${!options[@]}"; do
      if [ "$i" -eq 0 ]; then
        (unset QTWEBENGINE_CHROMIUM_FLAGS; run "quorvane-engine-option$i" -- "$exe" "$page")
      else
        QTWEBENGINE_CHROMIUM_FLAGS="${options[$i]}" run "quorvane-engine-option$i" -- "$exe" "$page"
      fi
    done
  done
  for i in "${!options[@]}"; do
    printf '  %-28s %21s %21s\n' "${options[$i]}" "$(stat quorvane-engine-option$i rss_kb)" \
      "$(stat quorvane-engine-option$i pss_kb)"
  done
fi

echo
echo "Ratios of medians:"
echo "  window, with engine / JuffEd:            $(ratio "$(median quorvane-engine mapped_ms)" "$(median juffed mapped_ms)")"
echo "  design view painted / JuffEd's window:   $(ratio "$(median quorvane-engine probe_ms)" "$(median juffed mapped_ms)")"
echo "  RSS, no engine / JuffEd:                 $(ratio "$(median quorvane-noengine rss_kb)" "$(median juffed rss_kb)")"
echo "  RSS, with design view / Bluefish:        $(ratio "$(median quorvane-engine rss_kb)" "$(median bluefish rss_kb)")"
echo "  PSS, with design view / Bluefish:        $(ratio "$(median quorvane-engine pss_kb)" "$(median bluefish pss_kb)")"
echo "  50 MB page loaded / JuffEd:              $(ratio "$(median quorvane-huge ready_ms)" "$(median juffed-huge ready_ms)")"
echo "  50 MB page RSS / JuffEd:                 $(ratio "$(median quorvane-huge rss_kb)" "$(median juffed-huge rss_kb)")"
echo "  idle CPU, ten restored pages:            $(median quorvane-session cpu_ms) ms in 3 s"
