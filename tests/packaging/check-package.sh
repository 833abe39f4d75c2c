#!/usr/bin/env bash
# Builds the .deb of the build folder BUILD into a temporary folder, checks
# that it holds both programs with their manual pages and the documentation,
# and runs lintian on it: any error or warning fails.
# Usage: check-package.sh BUILD     (exit 77: lintian or dpkg-deb missing)
set -euo pipefail

build="$1"
for tool in lintian dpkg-deb; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIPPED: $tool is not installed (scripts/setup-debian installs it)"
        exit 77
    fi
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log"
    exit 1
}
package="$(ls "$work"/fondline_*.deb)"

dpkg-deb --contents "$package" | awk '{ print $6 }' >"$work/contents"
for file in ./usr/bin/Fondline ./usr/bin/fondline-cli ./usr/share/man/man1/Fondline.1.gz \
    ./usr/share/man/man1/fondline-cli.1.gz ./usr/share/doc/fondline/copyright \
    ./usr/share/doc/fondline/changelog.gz ./usr/share/doc/fondline/README.md \
    ./usr/lib/lv2/FondlineMidiFx.lv2/manifest.ttl; do
    if ! grep -qxF "$file" "$work/contents"; then
        echo "the package lacks $file"
        exit 1
    fi
done

dpkg-deb --field "$package" Depends Recommends
# Lintian refuses nothing as root but says so on stderr; its findings go to stdout.
lintian --fail-on error,warning --display-info "$package"
echo "lintian: $(basename "$package") is clean"
