#!/usr/bin/env bash
# A throw-away PostgreSQL for the tests: `start DIR` makes a new cluster in
# DIR listening only on a Unix socket there, `stop DIR` stops it and removes
# DIR. The server never runs as root: as root it runs as the postgres account
# of Debian's package. The tests connect as "kelv" to the database "kelv" in
# DIR (KELV_TEST_SERVER="host=DIR dbname=kelv user=kelv").
set -euo pipefail
action=$1
dir=$2

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 || true)
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
  echo "PostgreSQL server not installed (bash scripts/setup.sh installs it)" >&2
  exit 1
fi

as_server() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

stop() {
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_server "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
}

# As root: the server's account must reach DIR; folders on the way that keep
# it out get the search bit for others (not the read bit).
reachable() {
  [ "$(id -u)" -ne 0 ] && return 0
  local d
  d=$(dirname "$dir")
  while [ "$d" != "/" ]; do
    if ! runuser -u postgres -- test -x "$d"; then
      echo "letting the test server through $d (o+x)" >&2
      chmod o+x "$d"
    fi
    d=$(dirname "$d")
  done
}

case "$action" in
start)
  stop
  mkdir -p "$dir"
  reachable
  if [ "$(id -u)" -eq 0 ]; then chown postgres: "$dir"; fi
  as_server "$bin/initdb" -D "$dir/data" -U kelv --auth=trust -E UTF8 --locale=C --no-sync >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log" >&2; exit 1; }
  as_server "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200 -c wal_level=minimal -c max_wal_senders=0 -c max_wal_size=64MB" \
    start >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
  "$bin/createdb" -h "$dir" -U kelv kelv
  echo "test server at $dir"
  ;;
stop)
  stop
  ;;
*)
  echo "usage: $0 start|stop DIR" >&2
  exit 2
  ;;
esac
