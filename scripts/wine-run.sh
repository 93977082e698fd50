#!/usr/bin/env bash
# Runs a Windows executable under Wine, quietly, in the project's own Wine
# prefix (created on first use) unless WINEPREFIX names another.
set -euo pipefail
project_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="${WINEPREFIX:-$project_dir/target/wine-prefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No desktop integration and no prompts for the Mono and Gecko installers.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}"
wine=/usr/lib/wine/wine64
if [[ ! -x $wine ]]; then wine=$(command -v wine64 || command -v wine); fi
exec "$wine" "$@"
