#!/usr/bin/env bash
# Start-up time (until the main window is mapped) and resident memory of the
# whole process tree three seconds later, for the studio with and without its
# design engine and for two peer editors, each opening the same page in a
# fresh home, under one Xvfb server.
set -euo pipefail
build="${1:-build}"
root="$(cd "$(dirname "$0")/.." && pwd)"
exe="$root/$build/bin/quorvane"
runs="${RUNS:-3}"

need=()
for p in juffed geany xdotool; do command -v "$p" >/dev/null || need+=("$p"); done
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then echo "startup_peers: install ${need[*]} first" >&2; exit 1; fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1

work="$(mktemp -d)"
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY="$display"
for _ in $(seq 1 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done

page="$work/page.html"
{
  echo '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Bench page</title></head><body>'
  for i in $(seq 1 400); do echo "<p>Paragraph $i with <a href=\"p$i.html\">a link</a>.</p>"; done
  echo '</body></html>'
} > "$page"

# The studio without its engine: the same executable alone in another folder.
mkdir -p "$work/noengine"
cp "$exe" "$work/noengine/quorvane"

tree_rss_kb() {
  local pids=("$1") all=() i=0
  while [ $i -lt ${#pids[@]} ]; do
    all+=("${pids[$i]}")
    for c in $(pgrep -P "${pids[$i]}" || true); do pids+=("$c"); done
    i=$((i + 1))
  done
  local sum=0
  for p in "${all[@]}"; do
    r=$(awk '/^VmRSS/ {print $2}' "/proc/$p/status" 2>/dev/null || echo 0)
    sum=$((sum + ${r:-0}))
  done
  echo "$sum"
}

measure() {
  local label="$1" title="$2"; shift 2
  local total_ms=0 total_kb=0
  for run in $(seq 1 "$runs"); do
    local home="$work/home-$label-$run"
    mkdir -p "$home"
    local start end pid
    start=$(date +%s%N)
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
      setsid "$@" >/dev/null 2>&1 &
    pid=$!
    if ! timeout 60 xdotool search --sync --onlyvisible --name "$title" >/dev/null; then
      echo "$label: no window within 60 s" >&2
    fi
    end=$(date +%s%N)
    sleep 3
    local kb; kb=$(tree_rss_kb "$pid")
    kill -- -"$pid" 2>/dev/null || kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    total_ms=$((total_ms + (end - start) / 1000000))
    total_kb=$((total_kb + kb))
  done
  printf '%-24s start %6d ms   memory %7d KiB\n' "$label" $((total_ms / runs)) $((total_kb / runs))
}

echo "Start-up to a mapped window and resident memory 3 s later (mean of $runs runs):"
measure "quorvane (engine)" "Zondrivet Quorvane" "$exe" "$page"
measure "quorvane (no engine)" "Zondrivet Quorvane" "$work/noengine/quorvane" "$page"
measure "juffed" "JuffEd|page.html" juffed "$page"
measure "geany" "Geany|page.html" geany "$page"
