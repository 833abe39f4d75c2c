#!/usr/bin/env bash
# Ardour, as a user meets the LV2 plug-in: its headless Lua session tool
# (ardour7-lua, Debian package "ardour"; the test is skipped without it) on
# the dummy backend creates a session with a MIDI track holding the plug-in,
# reads what Ardour shows, sets the octave to "-2", saves, reopens the session
# and reads again. Passes when Ardour shows no audio port and no latency,
# shows each setting at the value that plays with its choice's name (all
# choices named), and the reopened session shows "-2".
# Usage: run-in-ardour.sh LV2_BUNDLE_DIR
set -euo pipefail

bundle="$(cd "$1" && pwd)"
if ! command -v ardour7-lua >/dev/null; then
    echo "skipped: ardour7-lua is missing (Debian package ardour)"
    exit 77
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
script="$(dirname "$0")/ardour-session.lua"
# Ardour's configuration and caches go to a home of the test's own; the
# plug-in finds no X display (its JUCE would otherwise try :0).
export HOME="$work/home" DISPLAY=:65000 LV2_PATH="$(dirname "$bundle"):/usr/lib/lv2"
mkdir -p "$HOME"

run() {
    if ! MODE="$1" SESSION_DIR="$work/session" timeout 120 ardour7-lua "$script" >"$work/$1.log" 2>&1; then
        echo "ardour7-lua failed ($1):"
        cat "$work/$1.log"
        exit 1
    fi
}
shown_in() { grep -E '^(PLUGIN|NEW|REOPENED)\|' "$work/$1.log" || true; }

run create
run reopen
created="$(shown_in create)"
reopened="$(shown_in reopen)"

lowest_names="A#0,A0,B-1,B0,C#0,C#1,C0,C1,D#0,D#1,D0,D1,E0,E1,F#0,F0,F1,G#0,G0"
expected_created="PLUGIN|0|0|0
NEW|octave|-1.0|-1|-1,-2,-3,-4,-5
NEW|lowest note|40.0|E0|$lowest_names
NEW|do not release|0.0|off|off,on"
# Ardour also lists the host's own ports (bypass, free-wheeling) without choices.
shown() { grep -E '^(PLUGIN|NEW|REOPENED)\|(octave|lowest note|do not release|0)' <<<"$1" || true; }

status=0
if [ "$(shown "$created")" != "$expected_created" ]; then
    echo "a new instance: Ardour shows"
    echo "$created"
    echo "expected"
    echo "$expected_created"
    status=1
fi
if ! grep -qxF "REOPENED|octave|-2.0|-2|-1,-2,-3,-4,-5" <<<"$reopened"; then
    echo "the reopened session: Ardour shows"
    echo "$reopened"
    status=1
fi
[ "$status" -eq 0 ] && echo "Ardour shows the plug-in's settings by name, at the values that play, also reopened"
exit "$status"
