#!/usr/bin/env bash
# A private print server for the tests: its own configuration in a temporary directory, a Unix
# socket, and a queue "capture" whose device appends every job's bytes to a file.
#
#   cupsd.sh start DIR [PID]   start a server in DIR (created); prints the lines to eval:
#                              CUPS_SERVER=DIR/cups.sock  CAPTURE=DIR/out/capture.bin
#                              With PID, the server also stops once that process is gone, so
#                              that a test that dies leaves no server behind.
#   cupsd.sh stop DIR    stop it (DIR stays for the caller to remove)
#
# While DIR/out/media-empty exists, a job that reaches the device waits there and the queue
# reports media-empty-error, as a printer out of paper does.
# Nothing of the system's print configuration is read or touched.
set -euo pipefail

cmd=${1:-}
dir=${2:-}
owner=${3:-}
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }

stop() {
  local pid
  [ -f "$dir/cupsd.pid" ] || return 0
  pid=$(cat "$dir/cupsd.pid")
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -f "$dir/cupsd.pid"
}

start() {
  command -v cupsd >/dev/null || command -v /usr/sbin/cupsd >/dev/null || {
    echo "cupsd is not installed" >&2; exit 77; }
  local cupsd=/usr/sbin/cupsd
  [ -x "$cupsd" ] || cupsd=$(command -v cupsd)
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  mkdir -p "$dir"/{conf,cache,state,spool,tmp,log,out,bin/backend}
  chmod 0700 "$dir" "$dir/spool" "$dir/tmp"
  chmod 0777 "$dir/out"
  # The server's programs are the system's, beside our capturing device.
  for d in /usr/lib/cups/*; do
    [ "$(basename "$d")" = backend ] && continue
    ln -sfn "$d" "$dir/bin/$(basename "$d")"
  done
  cat >"$dir/bin/backend/capture" <<'SH'
#!/bin/sh
# Device "capture:PATH": appends the job's bytes to PATH.
if [ $# -eq 0 ]; then echo 'direct capture "Unknown" "Capture to a file"'; exit 0; fi
out=${DEVICE_URI#capture:}
flag=$(dirname "$out")/media-empty
while [ -e "$flag" ]; do
  echo "STATE: +media-empty-error" >&2
  sleep 0.1
done
echo "STATE: -media-empty-error" >&2
if [ $# -ge 6 ]; then cat "$6" >>"$out"; else cat >>"$out"; fi
SH
  # As root the server runs a backend as root only when nobody else may read or run it.
  chmod 0700 "$dir/bin/backend/capture"

  cat >"$dir/conf/cupsd.conf" <<CONF
Listen $dir/cups.sock
Browsing Off
BrowseLocalProtocols none
WebInterface No
DefaultAuthType None
LogLevel warn
MultipleOperationTimeout 10
JobRetryInterval 1
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
CONF
  cat >"$dir/conf/cups-files.conf" <<CONF
FileDevice Yes
ServerRoot $dir/conf
ServerBin $dir/bin
CacheDir $dir/cache
StateDir $dir/state
RequestRoot $dir/spool
TempDir $dir/tmp
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
Printcap $dir/printcap
CONF
  : >"$dir/out/capture.bin"
  chmod 0666 "$dir/out/capture.bin"

  "$cupsd" -f -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" \
    >"$dir/log/stdout" 2>&1 &
  local pid=$!
  echo $pid >"$dir/cupsd.pid"
  if [ -n "$owner" ]; then
    ( while kill -0 "$owner" 2>/dev/null && kill -0 "$pid" 2>/dev/null; do sleep 1; done
      kill "$pid" 2>/dev/null ) </dev/null >/dev/null 2>&1 &
  fi
  export CUPS_SERVER="$dir/cups.sock"
  for _ in $(seq 200); do
    [ -S "$dir/cups.sock" ] && lpstat -r >/dev/null 2>&1 && break
    kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null || { cat "$dir/log/stdout" "$dir/log/error_log" >&2 2>/dev/null; exit 1; }
    sleep 0.05
  done
  lpstat -r >/dev/null 2>&1 || { echo "the print server did not answer" >&2; stop; exit 1; }
  lpadmin -p capture -v "capture:$dir/out/capture.bin" -E
  lpadmin -d capture
  echo "CUPS_SERVER=$dir/cups.sock"
  echo "CAPTURE=$dir/out/capture.bin"
}

case "$cmd" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
