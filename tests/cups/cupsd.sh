#!/usr/bin/env bash
# A private print server for the tests: its own configuration in a temporary directory, a Unix
# socket, and the kinds of queue that users have, each delivering to a file in DIR/out:
#
#   capture      a raw queue; its device appends every job's bytes to out/capture.bin
#   pdf          the generic PDF driver of the filters; the device receives a PDF (in a PJL
#                wrapper) in out/pdf.bin
#   broken       a device that fails every job with the reason "The printer caught fire."
#   everywhere   (after `driverless`) a driverless queue on an emulated IPP Everywhere printer,
#                which keeps each document it receives in out/ipp/
#
#   cupsd.sh start DIR [PID]   start a server in DIR (created); prints the lines to eval:
#                              CUPS_SERVER=DIR/cups.sock  CAPTURE=DIR/out/capture.bin
#                              With PID, the server (and the driverless printer) also stop once
#                              that process is gone, so that a test that dies leaves nothing behind.
#   cupsd.sh driverless DIR    start the emulated printer with a private message bus and service
#                              discovery daemon (no network interface, the system's /run untouched)
#                              and add the queue "everywhere"; exit 77 when its packages are missing
#   cupsd.sh stop DIR          stop all of it (DIR stays for the caller to remove)
#
# While DIR/out/media-empty exists, a job that reaches the capture device waits there and the
# queue reports media-empty-error, as a printer out of paper does; while DIR/out/hold exists it
# just waits there, as a slow printer does. The server keeps every
# submitted document as DIR/spool/dJOBID-001 (PreserveJobFiles) and logs every request in
# DIR/log/access_log.
# The filters and the ipp backend run as user lp: DIR's parent must let others pass (0711).
# Nothing of the system's print configuration is read or touched.
set -euo pipefail

cmd=${1:-}
dir=${2:-}
owner=${3:-}
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 start|driverless|stop DIR [PID]" >&2; exit 2; }

# Stops the process whose id is in DIR/NAME.pid, if it is still there.
stop_pid() {
  local f="$dir/$1.pid" pid
  [ -f "$f" ] || return 0
  pid=$(cat "$f")
  if kill -0 "$pid" 2>/dev/null; then
    kill -CONT "$pid" 2>/dev/null || true  # a test may have frozen it
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -f "$f"
}

stop() {
  stop_pid cupsd
  stop_pid ippeveprinter
  stop_pid avahi
  stop_pid dbus
}

# Waits up to 10 s for a condition; false when it never held.
await() {
  for _ in $(seq 200); do
    if eval "$1"; then return 0; fi
    sleep 0.05
  done
  return 1
}

# Ends the named processes of DIR once the owner is gone.
watch_owner() {
  [ -n "$owner" ] || return 0
  local pids="$*"
  ( while kill -0 "$owner" 2>/dev/null; do sleep 1; done
    for p in $pids; do kill -CONT "$p" 2>/dev/null; kill "$p" 2>/dev/null; done ) </dev/null >/dev/null 2>&1 &
}

start() {
  local cupsd=/usr/sbin/cupsd
  [ -x "$cupsd" ] || cupsd=$(command -v cupsd || true)
  [ -n "$cupsd" ] || { echo "cupsd is not installed" >&2; exit 77; }
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  mkdir -p "$dir"/{conf,cache,state,spool,tmp,log,out,bin/backend}
  # The filters run as lp: they pass through DIR, read the spooled document and write temp files.
  chmod 0711 "$dir"
  chgrp lp "$dir/spool" 2>/dev/null || true
  chmod 0710 "$dir/spool"
  chmod 1777 "$dir/tmp"
  chmod 0777 "$dir/out"
  # The server's programs are the system's, beside our own devices.
  for d in /usr/lib/cups/*; do
    [ "$(basename "$d")" = backend ] && continue
    ln -sfn "$d" "$dir/bin/$(basename "$d")"
  done
  ln -sfn /usr/lib/cups/backend/ipp "$dir/bin/backend/ipp"
  cat >"$dir/bin/backend/capture" <<'SH'
#!/bin/sh
# Device "capture:PATH": appends the job's bytes to PATH.
if [ $# -eq 0 ]; then echo 'direct capture "Unknown" "Capture to a file"'; exit 0; fi
out=${DEVICE_URI#capture:}
while [ -e "$(dirname "$out")/hold" ]; do sleep 0.1; done
flag=$(dirname "$out")/media-empty
while [ -e "$flag" ]; do
  echo "STATE: +media-empty-error" >&2
  sleep 0.1
done
echo "STATE: -media-empty-error" >&2
if [ $# -ge 6 ]; then cat "$6" >>"$out"; else cat >>"$out"; fi
SH
  cat >"$dir/bin/backend/fail" <<'SH'
#!/bin/sh
# Device "fail:": takes the job and fails it with a reason, as a broken printer does.
if [ $# -eq 0 ]; then echo 'direct fail "Unknown" "A printer that fails"'; exit 0; fi
if [ $# -ge 6 ]; then cat "$6" >/dev/null; else cat >/dev/null; fi
echo "ERROR: The printer caught fire." >&2
exit 1
SH
  # As root the server runs a backend as root only when nobody else may read or run it.
  chmod 0700 "$dir/bin/backend/capture" "$dir/bin/backend/fail"

  cat >"$dir/conf/cupsd.conf" <<CONF
Listen $dir/cups.sock
Browsing Off
BrowseLocalProtocols none
WebInterface No
DefaultAuthType None
LogLevel warn
AccessLogLevel all
MultipleOperationTimeout 10
JobRetryInterval 1
PreserveJobFiles Yes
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
  for f in capture pdf; do
    : >"$dir/out/$f.bin"
    chmod 0666 "$dir/out/$f.bin"
  done

  "$cupsd" -f -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" \
    >"$dir/log/stdout" 2>&1 &
  local pid=$!
  echo $pid >"$dir/cupsd.pid"
  watch_owner "$pid"
  export CUPS_SERVER="$dir/cups.sock"
  if ! await '[ -S "$dir/cups.sock" ] && lpstat -r >/dev/null 2>&1'; then
    cat "$dir/log/stdout" "$dir/log/error_log" >&2 2>/dev/null || true
    echo "the print server did not answer" >&2
    stop
    exit 1
  fi
  lpadmin -p capture -v "capture:$dir/out/capture.bin" -E
  lpadmin -d capture
  local ppd=/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd
  if [ -r "$ppd" ]; then
    # (lpadmin warns that drivers are deprecated: that is all it says here)
    lpadmin -p pdf -v "capture:$dir/out/pdf.bin" -P "$ppd" -E 2>/dev/null
  fi
  lpadmin -p broken -v "fail:" -o printer-error-policy=abort-job -E
  echo "CUPS_SERVER=$dir/cups.sock"
  echo "CAPTURE=$dir/out/capture.bin"
}

# A free TCP port on the loopback interface.
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

driverless() {
  dir=$(cd "$dir" && pwd)
  local need
  for need in ippeveprinter avahi-daemon dbus-daemon unshare; do
    command -v "$need" >/dev/null || [ -x "/usr/sbin/$need" ] || {
      echo "$need is not installed" >&2; exit 77; }
  done
  [ -S "$dir/cups.sock" ] || { echo "no server in $dir" >&2; exit 1; }
  export CUPS_SERVER="$dir/cups.sock"
  mkdir -p "$dir/bus" "$dir/out/ipp"

  # 1. A message bus of our own: the discovery daemon registers there, not on the system's.
  cat >"$dir/bus/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$dir/bus/bus.sock</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
    <allow user="*"/>
  </policy>
</busconfig>
CONF
  dbus-daemon --nofork --config-file="$dir/bus/bus.conf" >"$dir/log/dbus" 2>&1 &
  echo $! >"$dir/dbus.pid"
  watch_owner "$(cat "$dir/dbus.pid")"
  await '[ -S "$dir/bus/bus.sock" ]' || { cat "$dir/log/dbus" >&2; stop; exit 1; }
  export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/bus/bus.sock"

  # 2. The discovery daemon, on an interface that does not exist: it sends no packet at all. Its
  #    own mount namespace gives it a /run of its own for its pid file and socket.
  cat >"$dir/bus/avahi.conf" <<CONF
[server]
allow-interfaces=noif0
use-ipv4=yes
use-ipv6=no
enable-dbus=yes
[wide-area]
enable-wide-area=no
[publish]
disable-publishing=yes
publish-addresses=no
publish-hinfo=no
publish-workstation=no
publish-domain=no
[reflector]
enable-reflector=no
[rlimits]
CONF
  local avahi=/usr/sbin/avahi-daemon
  [ -x "$avahi" ] || avahi=$(command -v avahi-daemon)
  unshare -m sh -c 'mount -t tmpfs none /run && exec "$0" -f "$1" --no-drop-root --no-chroot --no-rlimits' \
    "$avahi" "$dir/bus/avahi.conf" >"$dir/log/avahi" 2>&1 &
  echo $! >"$dir/avahi.pid"
  watch_owner "$(cat "$dir/avahi.pid")"
  await 'grep -q "Server startup complete" "$dir/log/avahi"' || { cat "$dir/log/avahi" >&2; stop; exit 1; }

  # 3. The printer itself, on the loopback interface only; -k keeps what it receives.
  local port
  port=$(free_port)
  ippeveprinter -n localhost -p "$port" -k -f application/pdf,image/pwg-raster -d "$dir/out/ipp" \
    "Bytaram Test Printer" >"$dir/log/ippeveprinter" 2>&1 &
  echo $! >"$dir/ippeveprinter.pid"
  watch_owner "$(cat "$dir/ippeveprinter.pid")"
  if ! await 'ipptool -q "ipp://localhost:$port/ipp/print" get-printer-attributes.test 2>/dev/null'; then
    cat "$dir/log/ippeveprinter" >&2
    stop
    exit 1
  fi
  lpadmin -p everywhere -v "ipp://localhost:$port/ipp/print" -m everywhere -E
  echo "IPP_SPOOL=$dir/out/ipp"
}

case "$cmd" in
  start) start ;;
  driverless) driverless ;;
  stop) stop ;;
  *) echo "usage: $0 start|driverless|stop DIR [PID]" >&2; exit 2 ;;
esac
