#!/usr/bin/env bash
# Builds (if needed) and runs the upload benchmark against a simulated unit on
# loopback, with a TFTP put of the same bytes for scale. The TFTP server is
# started by hand on a loopback address and port for this run only and never
# as a system service.
#   bench/upload_bench.sh [--runs N]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
# The everyday build folder; its benchmark target is built with the tests.
BUILD=${BUILD:-build}
TFTP_ADDR=127.0.40.250
TFTP_PORT=6969

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)

# tftp-hpa (client) and tftpd-hpa (server) from Debian. The server package
# would start its service on installation; a temporary policy forbids that
# where the system has none of its own.
missing=()
for p in tftp-hpa tftpd-hpa; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "upload_bench: installing ${missing[*]}" >&2
  policy_added=
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' | "${sudo[@]}" tee /usr/sbin/policy-rc.d >/dev/null
    "${sudo[@]}" chmod +x /usr/sbin/policy-rc.d
    policy_added=1
  fi
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
  [ -n "$policy_added" ] && "${sudo[@]}" rm -f /usr/sbin/policy-rc.d
fi

if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
fi
cmake --build "$BUILD" --target upload_bench

# The server, by hand, on its own loopback address, writing into a scratch folder.
served=$(mktemp -d)
chmod 0777 "$served"
tftpd_args=(-L -a "$TFTP_ADDR:$TFTP_PORT" -c)
if [ "$(id -u)" -eq 0 ]; then
  tftpd_args+=(-s -u "$(id -un)")
else
  tftpd_args+=(-u "$(id -un)")
fi
/usr/sbin/in.tftpd "${tftpd_args[@]}" "$served" &
tftpd_pid=$!
trap 'kill "$tftpd_pid" 2>/dev/null || true; wait "$tftpd_pid" 2>/dev/null || true; rm -rf "$served"' EXIT
sleep 0.3

export QT_QPA_PLATFORM=offscreen
"$BUILD/bench/upload_bench" --tftp "$TFTP_ADDR:$TFTP_PORT" "$@" 2> >(grep -v XDG_RUNTIME_DIR >&2)
