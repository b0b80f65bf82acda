#!/bin/sh
# usage: with-postgres.sh COMMAND [ARGS...]
# Runs COMMAND with a private PostgreSQL server on 127.0.0.1 (a throw-away
# cluster on a free port, password login for a fresh role), named to the
# command in OMBRA_PG_PORT, OMBRA_PG_USER, OMBRA_PG_PASSWORD and
# OMBRA_PG_DATABASE; the server is stopped and removed afterwards.
set -e
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
  echo "with-postgres: PostgreSQL is not installed (run scripts/setup)" >&2
  exit 1
fi
dir=$(mktemp -d /tmp/ombra-pg.XXXXXX)
chmod 755 "$dir"
# The server refuses to run as root: then it runs as the postgres user.
as=""
if [ "$(id -u)" = 0 ]; then
  chown postgres "$dir"
  as="runuser -u postgres --"
fi
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
password=$(python3 -c 'import secrets; print(secrets.token_hex(12))')
user=ombra
database=ombratest
stop() {
  $as "$bin/pg_ctl" -D "$dir/data" -m immediate -w -t 20 stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap stop EXIT INT TERM
printf '%s\n' "$password" > "$dir/pw"
chmod 644 "$dir/pw"
$as "$bin/initdb" -D "$dir/data" -U "$user" --pwfile="$dir/pw" --auth-local=trust \
  --auth-host=scram-sha-256 >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
rm -f "$dir/pw"
$as "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
  -o "-p $port -k $dir -c listen_addresses=127.0.0.1" start >/dev/null ||
  { cat "$dir/server.log" >&2; exit 1; }
$as "$bin/createdb" -h "$dir" -p "$port" -U "$user" "$database"
export OMBRA_PG_PORT=$port OMBRA_PG_USER=$user OMBRA_PG_PASSWORD=$password OMBRA_PG_DATABASE=$database
"$@"
