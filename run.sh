#!/usr/bin/env bash
# Installs what is missing, builds and starts the program.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/tools/setup.sh"
install_missing
build
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found. Start the program under a virtual display instead:" >&2
    echo "    xvfb-run -a ./run.sh" >&2
    exit 1
fi
exec "$BUILD_DIR/app/ardentix" "$@"
