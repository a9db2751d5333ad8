#!/usr/bin/env bash
# Starts tavrel-sandbox with the demo seed on its default port and runs the client against it.
set -euo pipefail
build_dir=${1:-build/dev}
data_dir=${TAVREL_SANDBOX_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/tavrel-sandbox}
password=${TAVREL_DEMO_PASSWORD:-$(head -c 12 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 16)}
log=$(mktemp -t tavrel-sandbox.XXXXXX)

"$build_dir/sandbox/tavrel-sandbox" --seed demo --data "$data_dir" --demo-password "$password" --abuse-limits on >"$log" 2>&1 &
sandbox=$!
trap 'kill $sandbox 2>/dev/null || true; wait $sandbox 2>/dev/null || true; rm -f "$log"' EXIT
for _ in $(seq 1 100); do
  grep -q '^sandbox ready' "$log" && break
  kill -0 $sandbox 2>/dev/null || { cat "$log"; exit 1; }
  sleep 0.1
done
grep -q '^sandbox ready' "$log" || { echo "the sandbox did not start"; cat "$log"; exit 1; }
grep '^demo account:' "$log"
eval "$(grep '^export ' "$log")"

echo "checking the demo account through the core…"
printf '%s\n' "$password" | "$build_dir/shell/tavrel-agent" --check --email demo@tavrel.test

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "starting Tavrel Agent (sign in as demo@tavrel.test with the password above)"
  "$build_dir/shell/tavrel-agent"
else
  # The exported TAVREL_RECAPTCHA_SCRIPT_URL names the sandbox's human-check stand-in on plain
  # HTTP, which any browser loads, as a deployment names Google's script.
  echo "no display: serving the app to a browser instead (open the address below and sign in as"
  echo "demo@tavrel.test with the password above)"
  "$build_dir/shell/tavrel-agent" --serve
fi
