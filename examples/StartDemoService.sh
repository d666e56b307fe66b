# Sourced by the run scripts: starts demo-service ($service) on loopback ports of the system's
# choice, with a copy of www under its root, and sets pid, port (CorvaneRpc over TCP), httpPort
# and root. The service is stopped and the files removed when the script exits.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
log=$(mktemp) errors=$(mktemp) root=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$log" "$errors" "$root"' EXIT
cp -r "$here/www" "$root/www"
CORVANE_TOKEN=example-token "$service" --port 0 --root "$root" --http-port 0 > "$log" 2> "$errors" &
pid=$!
for _ in $(seq 100); do grep -qx ready "$log" && break; sleep 0.05; done
grep -qx ready "$log" || { echo "demo-service did not get ready"; cat "$errors"; exit 1; }
port=$(sed -n 's/^demo-service: listening on .*:\([0-9]*\)$/\1/p' "$errors")
httpPort=$(sed -n 's/^demo-service: http on .*:\([0-9]*\)$/\1/p' "$errors")
