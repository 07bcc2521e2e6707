# Starts and stops what the tests need: a private runtime folder, a private
# D-Bus session bus, Xvfb with a
# tray (trayer), a headless Weston compositor for the Wayland tests and a
# PulseAudio server whose default sink is a null sink. Source it, then call
# start_test_services; stop_test_services undoes it.
#
# Weston's socket is exported as TUNEWELL_TEST_WAYLAND_DISPLAY, not as
# WAYLAND_DISPLAY, and its Xwayland display as TUNEWELL_TEST_XWAYLAND_DISPLAY,
# not as DISPLAY, so that every other test keeps to Xvfb. It runs with --debug
# so that weston-screenshooter may read back what it composited.

start_test_services() {
  TW_SERVICES_DIR=$(mktemp -d /tmp/tunewell-services-XXXXXX)
  chmod 700 "$TW_SERVICES_DIR"
  export XDG_RUNTIME_DIR=$TW_SERVICES_DIR
  # Nothing the tests start may write into the user's home (PulseAudio keeps a
  # cookie there, Qt its caches).
  export HOME=$TW_SERVICES_DIR/home XDG_CONFIG_HOME=$TW_SERVICES_DIR/home/.config \
    XDG_CACHE_HOME=$TW_SERVICES_DIR/home/.cache XDG_DATA_HOME=$TW_SERVICES_DIR/home/.local/share
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
  unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY

  # The desktop's own bus would let the tests meet the user's players.
  local bus
  if bus=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 \
    --address="unix:path=$TW_SERVICES_DIR/bus" 2>"$TW_SERVICES_DIR/dbus.log"); then
    export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
    TW_DBUS_PID=$(sed -n 2p <<<"$bus")
  else
    unset DBUS_SESSION_BUS_ADDRESS
    echo "warning: the D-Bus session bus did not start; tests that need it will fail" >&2
  fi

  # Xvfb picks a free display itself and writes its number once it listens, so
  # two runs starting together never race for the same one.
  local fifo=$TW_SERVICES_DIR/xvfb-display n=""
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fifo" >"$TW_SERVICES_DIR/xvfb.log" 2>&1 &
  TW_XVFB_PID=$!
  read -r -t 20 n <"$fifo" || true
  [[ -n "$n" ]] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$n"
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start" >&2; return 1; }
  trayer --edge top --align right --widthtype pixel --width 120 --height 24 \
    >"$TW_SERVICES_DIR/trayer.log" 2>&1 &
  TW_TRAYER_PID=$!

  start_test_weston || echo "warning: Weston did not start; the Wayland tests will fail" >&2

  # Off the bus: the tests' private sound servers must not find its name taken.
  env -u DBUS_SESSION_BUS_ADDRESS pulseaudio -n --daemonize=yes --exit-idle-time=-1 --disallow-exit \
    --load="module-native-protocol-unix auth-anonymous=1" \
    --load="module-null-sink sink_name=tunewell_test" \
    --load="module-always-sink" >"$TW_SERVICES_DIR/pulse.log" 2>&1 || true
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  if pactl info >/dev/null 2>&1; then
    pactl set-default-sink tunewell_test >/dev/null 2>&1 || true
    export TUNEWELL_TEST_PULSE=1
  else
    echo "warning: PulseAudio did not start; tests that need it will fail" >&2
  fi
}

start_test_weston() {
  command -v weston >/dev/null || return 1
  local socket=tunewell-test-$$
  # A plain background, no panel and no animations: the tests read the lyric
  # window off the composited screen.
  printf '%s\n' '[core]' 'idle-time=0' '[shell]' 'background-color=0xff204060' \
    'panel-position=none' 'animation=none' 'close-animation=none' 'startup-animation=none' \
    'focus-animation=none' >"$TW_SERVICES_DIR/weston.ini"
  local xwayland=()
  command -v Xwayland >/dev/null && xwayland=(--xwayland)
  weston --backend=headless-backend.so --use-pixman --width=1600 --height=1000 \
    --socket="$socket" --idle-time=0 --debug --config="$TW_SERVICES_DIR/weston.ini" \
    "${xwayland[@]}" >"$TW_SERVICES_DIR/weston.log" 2>&1 &
  TW_WESTON_PID=$!
  for _ in $(seq 50); do [[ -S "$XDG_RUNTIME_DIR/$socket" ]] && break; sleep 0.1; done
  [[ -S "$XDG_RUNTIME_DIR/$socket" ]] || return 1
  export TUNEWELL_TEST_WAYLAND_DISPLAY=$socket
  # Weston picks a free X display for Xwayland and names it in its log, a
  # little after its socket is there.
  local x=""
  if [[ ${#xwayland[@]} -gt 0 ]]; then
    for _ in $(seq 50); do
      x=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$TW_SERVICES_DIR/weston.log")
      [[ -n "$x" ]] && break
      sleep 0.1
    done
  fi
  [[ -n "$x" ]] && export TUNEWELL_TEST_XWAYLAND_DISPLAY=$x
  return 0
}

stop_test_services() {
  if [[ -n "${TW_SERVICES_DIR:-}" && -f "$TW_SERVICES_DIR/pulse/pid" ]]; then
    kill "$(cat "$TW_SERVICES_DIR/pulse/pid")" 2>/dev/null || true
  fi
  [[ -n "${TW_WESTON_PID:-}" ]] && kill "$TW_WESTON_PID" 2>/dev/null || true
  [[ -n "${TW_TRAYER_PID:-}" ]] && kill "$TW_TRAYER_PID" 2>/dev/null || true
  [[ -n "${TW_DBUS_PID:-}" ]] && kill "$TW_DBUS_PID" 2>/dev/null || true
  [[ -n "${TW_XVFB_PID:-}" ]] && kill "$TW_XVFB_PID" 2>/dev/null || true
  sleep 0.2
  [[ -n "${TW_SERVICES_DIR:-}" ]] && rm -rf "$TW_SERVICES_DIR"
  return 0
}
