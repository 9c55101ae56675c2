#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests.
#
#   pg-cluster.sh start DIR   makes a cluster in DIR (which must not exist or
#                             be empty), starts it listening only on a Unix
#                             socket in DIR, makes the database quorvo_test
#                             and prints its connection URL
#   pg-cluster.sh stop DIR    stops the cluster and removes DIR
#
# The server refuses to run as root, so as root it runs as the unprivileged
# user "postgres" (made by the postgresql package) or "nobody".
set -euo pipefail

pgbin="${QUORVO_PG_BIN:-/usr/lib/postgresql/15/bin}"
cmd="${1:-}"
dir="${2:-}"
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi

as_owner=()
owner="$(id -un)"
if [ "$(id -u)" -eq 0 ]; then
  if id postgres >/dev/null 2>&1; then owner=postgres; else owner=nobody; fi
  as_owner=(runuser -u "$owner" --)
fi

case "$cmd" in
start)
  mkdir -p "$dir"
  dir="$(cd "$dir" && pwd)"
  chmod 700 "$dir"
  [ "$owner" = "$(id -un)" ] || chown "$owner" "$dir"
  "${as_owner[@]}" "$pgbin/initdb" -D "$dir/data" -U quorvo --auth=trust \
    --encoding=UTF8 --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1 || {
    cat "$dir/initdb.log" >&2
    exit 1
  }
  # No TCP at all: the socket in the cluster's own folder is the only way in.
  "${as_owner[@]}" "$pgbin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c fsync=off \
        -c synchronous_commit=off -c full_page_writes=off -c max_connections=100" \
    start >/dev/null || {
    cat "$dir/server.log" >&2
    exit 1
  }
  "$pgbin/createdb" -h "$dir" -U quorvo quorvo_test
  echo "postgresql:///quorvo_test?host=$dir&user=quorvo"
  ;;
stop)
  if [ -d "$dir/data" ]; then
    "${as_owner[@]}" "$pgbin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  ;;
*)
  echo "usage: $0 start|stop DIR" >&2
  exit 2
  ;;
esac
