#!/usr/bin/env bash
# Runs the playback start benchmark against the test sound server (a PulseAudio
# null sink). Usage: bench/media/run.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
cmake --build "$build" --target media_start_bench >/dev/null
# shellcheck source=scripts/test-services.sh
source "$root/scripts/test-services.sh"
trap stop_test_services EXIT
start_test_services
python3 "$root/bench/media/start_latency.py" "$build" "${2:-10}"
