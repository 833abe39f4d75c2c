#!/usr/bin/env bash
# A real LV2 host runs the plug-in: jalv, headless, against a JACK server on
# the dummy backend (no sound card needed). Passes when jalv loads the bundle,
# the plug-in's ports appear on the server while it runs, and jalv exits
# cleanly. Usage: run-in-jalv.sh LV2_BUNDLE_DIR
set -euo pipefail

bundle="$1"
uri="urn:fondline:midi-fx"

for tool in jackd jack_wait jack_lsp jalv; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is missing (Debian packages jackd2 and jalv)"
        exit 77
    fi
done

work="$(mktemp -d)"
# A fixed name: JACK reclaims the registry slot of a server that died only for
# a server of the same name, and holds eight at most.
server="fondline-jalv-test"
export JACK_DEFAULT_SERVER="$server" JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime --name "$server" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
jack=$!
cleanup() {
    kill "$jack" 2>/dev/null || true
    wait "$jack" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

ready=false
for _ in $(seq 30); do
    if jack_wait --server "$server" --wait --timeout 1 >/dev/null 2>&1; then
        ready=true
        break
    fi
    kill -0 "$jack" 2>/dev/null || break
done
if ! $ready; then
    if grep -q "Too many servers already active" "$work/jackd.log"; then
        # JACK's registry holds eight servers and frees the slot of one that
        # was killed only for a server of the same name: other programs'
        # servers have used it up. Nothing this test could check.
        echo "skipped: JACK's server registry is full of servers killed without unregistering (/dev/shm/jack-shm-registry)"
        exit 77
    fi
    echo "the JACK server did not start:"
    cat "$work/jackd.log"
    exit 1
fi

# jalv reads commands from its input and exits when the input ends: keep it
# open while the ports are listed.
mkfifo "$work/commands"
# Headless: the plug-in finds no X display (JUCE would otherwise try :0).
DISPLAY=:65000 LV2_PATH="$(dirname "$bundle"):/usr/lib/lv2" jalv -n fondline-fx "$uri" <"$work/commands" >"$work/jalv.out" 2>"$work/jalv.err" &
jalv=$!
exec 3>"$work/commands"

expected=(in out)
all_ports_seen() {
    local port
    for port in "${expected[@]}"; do
        grep -qx "fondline-fx:$port" <<<"$ports" || return 1
    done
}

ports=""
# A loaded machine may take a while to start jalv and the plug-in, and jalv
# registers the ports one by one: wait for all of them.
for _ in $(seq 300); do
    ports="$(jack_lsp --server "$server" 2>/dev/null | grep '^fondline-fx:' || true)"
    all_ports_seen && break
    kill -0 "$jalv" 2>/dev/null || break
    sleep 0.1
done

exec 3>&-
status=0
wait "$jalv" || status=$?

if [ "$status" -ne 0 ] || [ -z "$ports" ] || grep -q '^error' "$work/jalv.err" "$work/jalv.out"; then
    echo "jalv exit status $status; ports seen: ${ports:-none}"
    cat "$work/jalv.out" "$work/jalv.err"
    exit 1
fi

for port in "${expected[@]}"; do
    if ! grep -qx "fondline-fx:$port" <<<"$ports"; then
        echo "port fondline-fx:$port missing; ports seen:"
        echo "$ports"
        exit 1
    fi
done
echo "jalv ran $uri: $(echo $ports)"
