#!/usr/bin/env python3
"""How long the window leaves input unanswered while the network is slow.

A loopback service answers a search after 3 s and sends a 1.4 MB download at
64 KiB/s (about 22 s); the charts and the play link come at once. Tunewell
starts against it (its own home, the music folder remembered), searches, starts
the download of the first row and searches again while the download runs.
Meanwhile x_probe clicks the singer picture (which toggles the window's width)
every 0.6 s through XTest and times the click to the window's new width.

    bench/shell/responsiveness.py BUILD_DIR [TUNEWELL ...]

Each TUNEWELL (default BUILD_DIR/src/app/tunewell) is measured in turn; the
figures are the longest and the median click-to-resize time while the search
waits and while the download runs. Needs a display (bench/run-all starts Xvfb)
and xdotool.
"""
import http.server
import json
import os
import signal
import socketserver
import statistics
import subprocess
import sys
import tempfile
import threading
import time
# The polling helper lives beside the peers driver.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'peers'))
from polling import wait_until  # noqa: E402

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
PROBE = os.path.join(BUILD, "bench/peers/x_probe")
PROGRAMS = sys.argv[2:] or [os.path.join(BUILD, "src/app/tunewell")]

SEARCH_DELAY_S = 3.0
FILE_BYTES = 1_400_000
BYTES_PER_S = 64 * 1024
# Window coordinates of what is clicked (the main window's template).
SINGER_PICTURE = (212, 576)
SEARCH_BOX = (536, 25)
RESULT_ROW = (366, 137)
FULL_WIDTH = 872


class Service(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    busy = {"search": 0, "file": 0}
    lock = threading.Lock()

    def log_message(self, *args):
        pass

    def send(self, body, content_type="application/json"):
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def track(self, what, delta):
        with Service.lock:
            Service.busy[what] += delta

    def do_GET(self):
        path = self.path.split("?")[0]
        row = {"rid": 7, "name": "Slow Song", "artist": "Slow Singer",
               "songTimeMinutes": "01:30", "pic": ""}
        if path == "/api/www/bang/bang/musicList":
            self.send(json.dumps({"data": {"musicList": [row]}}).encode())
        elif path == "/api/music/list":
            self.track("search", 1)
            time.sleep(SEARCH_DELAY_S)
            self.send(json.dumps({"data": {"list": [row]}}).encode())
            self.track("search", -1)
        elif path == "/api/music/link":
            base = "http://127.0.0.1:%d" % self.server.server_address[1]
            self.send(json.dumps({"data": base + "/file.mp3"}).encode())
        elif path == "/file.mp3":
            self.track("file", 1)
            try:
                self.send_response(200)
                self.send_header("Content-Type", "audio/mpeg")
                self.send_header("Content-Length", str(FILE_BYTES))
                self.end_headers()
                piece = BYTES_PER_S // 10
                sent = 0
                while sent < FILE_BYTES:
                    n = min(piece, FILE_BYTES - sent)
                    self.wfile.write(b"\xff" * n)
                    self.wfile.flush()
                    sent += n
                    time.sleep(0.1)
            except OSError:
                pass
            finally:
                self.track("file", -1)
        else:
            self.send(b'{"data":{"lrclist":[]}}')


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def busy(what):
    with Service.lock:
        return Service.busy[what] > 0


def xdotool(*args):
    return subprocess.run(["xdotool"] + [str(a) for a in args], capture_output=True, text=True,
                          timeout=60).stdout


class Window:
    def __init__(self, program, env):
        probe = subprocess.Popen([PROBE, "map", "Tunewell"], stdout=subprocess.PIPE, text=True)
        assert probe.stdout.readline().strip() == "ready"
        self.proc = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, start_new_session=True)
        line = probe.stdout.readline().split()
        probe.wait(5)
        if len(line) != 3:
            self.stop()
            raise RuntimeError("the main window did not map")
        self.id = int(line[2])

    def geometry(self):
        out = xdotool("getwindowgeometry", "--shell", self.id)
        geo = dict(l.split("=") for l in out.split())
        return int(geo["X"]), int(geo["Y"]), int(geo["WIDTH"])

    def at(self, point):
        x, y, _ = self.geometry()
        return x + point[0], y + point[1]

    def click_to_resize_ms(self):
        x, y = self.at(SINGER_PICTURE)
        out = subprocess.run([PROBE, "click-resize", str(self.id), str(x), str(y)],
                             capture_output=True, text=True, timeout=90).stdout.split()
        if len(out) != 4:
            raise RuntimeError("the window never took the click")
        return (int(out[3]) - int(out[1])) / 1e6

    def full_width(self):
        if self.geometry()[2] != FULL_WIDTH:
            time.sleep(0.6)
            self.click_to_resize_ms()
        time.sleep(0.6)

    def search(self, key):
        xdotool("mousemove", *self.at(SEARCH_BOX), "click", 1)
        xdotool("key", "ctrl+a")
        xdotool("type", "--delay", 20, key)
        xdotool("key", "Return")

    def stop(self):
        try:
            os.killpg(self.proc.pid, signal.SIGTERM)
            self.proc.wait(10)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()


def clicks_while(window, what):
    """Click-to-resize times, one click every 0.6 s, while `what` is busy."""
    times = []
    while busy(what):
        times.append(window.click_to_resize_ms())
        time.sleep(0.6)
    return times


def measure(program, base):
    home = tempfile.mkdtemp(prefix="tunewell-responsive-")
    music = os.path.join(home, "music")
    os.makedirs(music)
    with open(os.path.join(home, "列表.ini"), "wb") as f:
        f.write(("[列表]\r\n列表1=%s\r\n" % music).encode("gbk"))
    env = dict(os.environ, TUNEWELL_HOME=home, TUNEWELL_CATALOGUE_BASE=base,
               TUNEWELL_KUWO_WEB_BASE=base, TUNEWELL_KUWO_MOBILE_BASE=base,
               TUNEWELL_AUDIO_SINK="fakesink")
    window = Window(program, env)
    try:
        time.sleep(1.0)
        window.search("slow")
        if not wait_until(lambda: busy("search"), 10):
            raise RuntimeError("no search came")
        during_search = clicks_while(window, "search")
        window.full_width()
        xdotool("mousemove", *window.at(RESULT_ROW), "click", 3)
        time.sleep(0.5)
        xdotool("key", "Down", "Down", "Return")
        if not wait_until(lambda: busy("file"), 15):
            raise RuntimeError("no download came")
        window.search("slow again")
        during_download = clicks_while(window, "file")
    finally:
        window.stop()
    return during_search, during_download


def figure(times):
    if not times:
        return "no click"
    return "%.0f ms longest, %.1f ms median (%d clicks)" % (max(times), statistics.median(times),
                                                             len(times))


def main():
    server = Server(("127.0.0.1", 0), Service)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = "http://127.0.0.1:%d" % server.server_address[1]
    for program in PROGRAMS:
        during_search, during_download = measure(program, base)
        print("%s\n  3 s search: %s\n  20 s download and a 3 s search: %s" %
              (program, figure(during_search), figure(during_download)), flush=True)
    server.shutdown()


if __name__ == "__main__":
    main()
