# Sourced by the test scripts: starts a throwaway PostgreSQL cluster in a
# temporary folder, exports its URL as QUORVO_TEST_PG and stops it when the
# calling script exits. Without the server program the tests that need it
# skip (QUORVO_TEST_PG stays unset).
quorvo_pg_dir="$(mktemp -d /tmp/quorvo-pg.XXXXXX)"
quorvo_pg_script="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/pg-cluster.sh"
trap 'bash "$quorvo_pg_script" stop "$quorvo_pg_dir"' EXIT
if [ -x "${QUORVO_PG_BIN:-/usr/lib/postgresql/15/bin}/initdb" ]; then
  QUORVO_TEST_PG="$(bash "$quorvo_pg_script" start "$quorvo_pg_dir")"
  export QUORVO_TEST_PG
  echo "Test server: $QUORVO_TEST_PG"
else
  echo "No PostgreSQL server program: the server tests will skip." >&2
fi
