#!/usr/bin/env bash
# A real LV2 host runs the plug-in: jalv, headless, against a JACK server on
# the dummy backend (no sound card needed). Passes when jalv loads the bundle,
# the plug-in's MIDI ports (and no audio port) appear on the server while it
# runs, jalv shows the settings' controls at their defaults and lists the
# presets by name, a preset sets the controls, and jalv exits cleanly.
# Usage: run-in-jalv.sh LV2_BUNDLE_DIR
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
# open while the ports are listed and the commands below are given.
mkfifo "$work/commands"
# Headless: the plug-in finds no X display (JUCE would otherwise try :0).
DISPLAY=:65000 LV2_PATH="$(dirname "$bundle"):/usr/lib/lv2" stdbuf -oL jalv -n fondline-fx "$uri" <"$work/commands" >"$work/jalv.out" 2>"$work/jalv.err" &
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

# jalv's console: "controls" prints each control as "symbol = value" (the
# first after the prompt "> ").
controls_show() {
    local wanted="$1"
    for _ in $(seq 100); do
        echo controls >&3
        sleep 0.1
        grep -qxE "(> )?$wanted" "$work/jalv.out" && return 0
        kill -0 "$jalv" 2>/dev/null || return 1
    done
    return 1
}
problems=()
for control in "octave = -1.000000" "lowest_note = 40.000000" "do_not_release = 0.000000"; do
    controls_show "$control" || problems+=("jalv never showed \"$control\"")
done
echo presets >&3
echo "preset $uri:preset-two-octaves-down" >&3
controls_show "octave = -2.000000" || problems+=("the preset \"Two octaves down\" did not set the octave")
for label in "Two octaves down" "Five-string bass (down to B-1)" "Held bass (do not release)"; do
    grep -qF "$label" "$work/jalv.out" || problems+=("jalv does not list the preset \"$label\"")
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
if [ "$(wc -l <<<"$ports")" -ne "${#expected[@]}" ]; then
    echo "ports other than ${expected[*]}:"
    echo "$ports"
    exit 1
fi
if [ "${#problems[@]}" -ne 0 ]; then
    printf '%s\n' "${problems[@]}"
    cat "$work/jalv.out"
    exit 1
fi
echo "jalv ran $uri: $(echo $ports)"
