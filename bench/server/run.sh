#!/usr/bin/env bash
# The catalogue service under load, beside lighttpd serving the same files:
# 200 concurrent clients, 20,000 requests (search replies, then the MP3 files),
# each run again with 100 clients trickling a header byte every 3 s, 100 silent
# ones and 8 that never read their reply. The
# catalogue's resident memory before and after. Then whole requests timed while
# 2,000 connections a second connect and close and 64 slow ones stay, from each
# of 127.0.0.1-127.0.0.4. Then the cost of a request on a library of 20,000
# tracks in 500 folders.
#
#   bench/server/run.sh [BUILD_DIR] [CATALOGUE_BINARY]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-$root/build}")
catalogue_bin=${2:-$build/server/tunewell-catalogue}

if [[ "$(dpkg-query -W -f='${Status}' lighttpd 2>/dev/null || true)" != "install ok installed" ]]; then
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends lighttpd
fi
cmake --build "$build" --target http_load slot_flood tunewell-catalogue >/dev/null
load=$build/bench/server/http_load
flood=$build/bench/server/slot_flood

work=$(mktemp -d)
catalogue_pid=
lighttpd_pid=
cleanup() {
  [[ -n "$catalogue_pid" ]] && kill "$catalogue_pid" 2>/dev/null
  [[ -n "$lighttpd_pid" ]] && kill "$lighttpd_pid" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
ulimit -n "$(ulimit -Hn)"

# 40 one-second tracks (about 8 kB each) with lyrics.
mkdir -p "$work/music"
files=()
for i in $(seq 1 40); do
  name="Song $i - Singer.mp3"
  sox -R -n -r 22050 -c 1 -b 16 -t wav - synth 1 pluck "%$((i % 24))" 2>/dev/null |
    lame --quiet -m m -b 64 --tt "Song $i" --ta Singer - "$work/music/$name"
  printf '[00:00.50]line %d\n' "$i" >"$work/music/Song $i - Singer.lrc"
  files+=("/Song%20$i%20-%20Singer.mp3")
done

"$catalogue_bin" --music "$work/music" --listen 127.0.0.1:0 --port-file "$work/port" \
  --state "$work/state.json" --log /dev/null &
catalogue_pid=$!
for _ in $(seq 1 200); do [[ -s "$work/port" ]] && break; sleep 0.05; done
port=$(cat "$work/port")

lport=$((port + 1))
cat >"$work/lighttpd.conf" <<CONF
server.document-root = "$work/music"
server.bind = "127.0.0.1"
server.port = $lport
server.max-fds = 8192
server.max-connections = 4096
server.errorlog = "$work/lighttpd.log"
mimetype.assign = (".mp3" => "audio/mpeg")
CONF
lighttpd -D -f "$work/lighttpd.conf" &
lighttpd_pid=$!
sleep 0.5

rss() { awk '/VmRSS/ {print $2 " kB"}' "/proc/$catalogue_pid/status"; }
search=()
for i in 1 2 3 4 5; do search+=("/api/music/list?key=song%20$i&pageNo=1&pageSize=30"); done
media=()
for f in "${files[@]}"; do media+=("/music${f}"); done

echo "catalogue RSS before: $(rss)"
for slow in 0 100; do
  echo "== $slow slow clients"
  printf 'catalogue search: '
  "$load" "$port" 200 20000 "$slow" "${search[@]}" || true
  printf 'catalogue files:  '
  "$load" "$port" 200 20000 "$slow" "${media[@]}" || true
  printf 'lighttpd files:   '
  "$load" "$lport" 200 20000 "$slow" "${files[@]}" || true
done
echo "catalogue RSS after: $(rss)"

echo "== connection slots under a flood (10 s)"
"$flood" "$port" 10 500 64 '/api/music/list?key=song%201&pageNo=1&pageSize=30' || true
echo "catalogue RSS: $(rss)"

# The cost of a request on a large library: 20,000 tracks in 500 folders
# (hard links to the same 40 files), the index page, which does nothing but
# the change check.
echo "== 20,000 tracks in 500 folders"
kill "$catalogue_pid"
wait "$catalogue_pid" 2>/dev/null || true
mkdir -p "$work/large"
for d in $(seq 1 500); do
  mkdir "$work/large/$d"
  ln "$work/music/"*.mp3 "$work/large/$d/"
done
rm -f "$work/port"
"$catalogue_bin" --music "$work/large" --listen 127.0.0.1:0 --port-file "$work/port" \
  --state "$work/large-state.json" --log /dev/null &
catalogue_pid=$!
for _ in $(seq 1 1200); do [[ -s "$work/port" ]] && break; sleep 0.1; done
printf 'catalogue index: '
"$load" "$(cat "$work/port")" 20 20000 0 / || true
echo "catalogue RSS: $(rss)"
