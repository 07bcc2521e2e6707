#!/usr/bin/env python3
"""Tunewell beside the players users would pick instead (Strawberry and Audacious
from Debian), measured from outside the programs in one run on one display and
one sound server, and written as the "Against other players" section of
bench/README.md.

Usage: peers.py BUILD_DIR README [RUNS]

Needs what bench/run-all sets up: DISPLAY (Xvfb with trayer), a PulseAudio server
with a null sink, a D-Bus session bus, and BUILD_DIR holding tunewell,
tunewell-catalogue and bench/peers/x_probe.
"""
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
from polling import wait_until  # noqa: E402

BUILD, README = sys.argv[1], sys.argv[2]
RUNS = int(sys.argv[3]) if len(sys.argv) > 3 else 5
TUNEWELL = os.path.join(BUILD, "src/app/tunewell")
CATALOGUE = os.path.join(BUILD, "server/tunewell-catalogue")
PROBE = os.path.join(BUILD, "bench/peers/x_probe")
FLOOR = os.path.join(BUILD, "bench/peers/stack_floor")
JSON_BENCH = os.path.join(BUILD, "bench/json/json_document_bench")
WORK = tempfile.mkdtemp(prefix="tunewell-peers-")

SONG = ("Harbour Lights", "Bench Band")       # 60 s, 44.1 kHz stereo, 192 kbit/s, lyric
BIG = ("Big Download", "Bench Band")          # about 65 MB, for downloads
PAGE_KEYS = ("Alpha", "Bravo")                # 60 tracks each: a full page of 50
MAIN_TITLE = {"tunewell": "^Tunewell音乐$", "strawberry": "^Strawberry Music Player$",
              "audacious": "^Audacious$", "floor": "^Tunewell floor$"}
# TUNEWELL_BENCH_PLAYERS="tunewell floor" leaves the others out (while looking into one).
PLAYERS = os.environ.get("TUNEWELL_BENCH_PLAYERS", "tunewell strawberry audacious floor").split()
LARGE_FOLDERS, LARGE_PER_FOLDER = 500, 40     # 20,000 MP3 files, hard links of one
RARE_WORD = "Zephyrine"                        # in one of them

# Main window points a user clicks (window coordinates): the centres of the
# units' rectangles, and list rows (30 pixels under a 34-pixel header).
SEARCH_BOX = (536, 25)
RESULTS = (296, 88, 568, 440)   # the search results list
CHARTS = ((296, 88, 544, 440), (304, 88, 544, 440))  # the two chart lists, tab pages 1 and 2
CHART_TABS = ((394, 69), (491, 69))                   # their tabs
QUEUE = (16, 142, 252, 394)     # the play queue


def row_point(area, row):
    return area[0] + 70, area[1] + 34 + 30 * row + 15


def log(text):
    print("peers: " + text, flush=True)


def run(argv, **kw):
    return subprocess.run(argv, check=True, capture_output=True, text=True, timeout=120, **kw)


def median(values):
    return statistics.median(values) if values else float("nan")


# --- the library and the service ---------------------------------------------

def make_library(folder):
    os.makedirs(folder)
    wav = os.path.join(WORK, "song.wav")
    run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "60",
         "pluck", "%-12", "pluck", "%-5", "tremolo", "3", "40", "vol", "0.6"])
    song = os.path.join(folder, "%s - %s.mp3" % SONG)
    run(["lame", "--quiet", "-b", "192", "--id3v2-only", "--tt", SONG[0], "--ta", SONG[1],
         wav, song])
    # A lyric line every half second keeps the lyric display busy.
    with open(song[:-4] + ".lrc", "w", encoding="utf-8") as f:
        for i in range(120):
            f.write("[%02d:%02d.%02d]Line %d of the bench song\n"
                    % (i // 120, (i // 2) % 60, (i % 2) * 50, i + 1))
    short = os.path.join(WORK, "short.mp3")
    run(["sox", "-n", "-r", "22050", "-c", "1", "-b", "16", wav[:-4] + "1.wav", "synth", "1",
         "pluck", "%3"])
    run(["lame", "--quiet", "-b", "64", wav[:-4] + "1.wav", short])
    for key in PAGE_KEYS:
        for i in range(1, 61):
            shutil.copy(short, os.path.join(folder, "%s %03d - %s.mp3" % (key, i, SONG[1])))
    # Frames of the song one after another, untagged so the service names it
    # from its file name: a large file that still plays.
    plain = os.path.join(WORK, "plain.mp3")
    run(["lame", "--quiet", "-b", "192", wav, plain])
    with open(plain, "rb") as f:
        data = f.read()
    with open(os.path.join(folder, "%s - %s.mp3" % BIG), "wb") as f:
        for _ in range(45):
            f.write(data)
    return song


class Service:
    def __init__(self, library):
        self.log_file = os.path.join(WORK, "catalogue.log")
        port_file = os.path.join(WORK, "catalogue.port")
        self.proc = subprocess.Popen(
            [CATALOGUE, "--music", library, "--listen", "127.0.0.1:0", "--port-file", port_file,
             "--state", os.path.join(WORK, "state.json"), "--log", self.log_file],
            stderr=subprocess.DEVNULL)
        for _ in range(300):
            if os.path.exists(port_file) and open(port_file).read().strip():
                break
            time.sleep(0.05)
        self.base = "http://127.0.0.1:" + open(port_file).read().strip()

    def lines(self):
        with open(self.log_file, encoding="utf-8", errors="replace") as f:
            return f.read().splitlines()

    def search_url(self, key):
        return "%s/api/music/list?key=%s&pageNo=1&pageSize=50" % (
            self.base, "".join("%%%02X" % b for b in key.encode()))

    def file_url(self, name):
        return "%s/music/%s" % (self.base, urllib.parse.quote(name))

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)


# --- processes and what the system says about them ----------------------------

def fresh_env(tag):
    """A home of its own for one start: no settings, caches or databases carried
    over from an earlier start."""
    home = tempfile.mkdtemp(prefix=tag + "-", dir=WORK)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/.config",
               XDG_CACHE_HOME=home + "/.cache", XDG_DATA_HOME=home + "/.local/share",
               TUNEWELL_HOME=home, LANG="C.UTF-8")
    for k in list(env):
        if "proxy" in k.lower():
            del env[k]
    return home, env


def tree(pid):
    """The process and all its descendants."""
    pids, todo = [], [pid]
    while todo:
        p = todo.pop()
        pids.append(p)
        try:
            with open("/proc/%d/task/%d/children" % (p, p)) as f:
                todo += [int(c) for c in f.read().split()]
        except OSError:
            pass
    return pids


def cpu_ticks(pid):
    total = 0
    for p in tree(pid):
        try:
            with open("/proc/%d/stat" % p) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total


def memory_kib(pid):
    """Resident and proportional set sizes, summed over the process tree."""
    rss = pss = 0
    for p in tree(pid):
        try:
            with open("/proc/%d/smaps_rollup" % p) as f:
                for line in f:
                    if line.startswith("Rss:"):
                        rss += int(line.split()[1])
                    elif line.startswith("Pss:"):
                        pss += int(line.split()[1])
        except OSError:
            pass
    return rss, pss


def cpu_percent(pid, seconds):
    """CPU time over `seconds` of wall time, in percent of one core."""
    hz = os.sysconf("SC_CLK_TCK")
    t0, c0 = time.monotonic(), cpu_ticks(pid)
    time.sleep(seconds)
    t1, c1 = time.monotonic(), cpu_ticks(pid)
    return 100.0 * (c1 - c0) / hz / (t1 - t0)


def streams(pid=None):
    out = run(["pactl", "list", "sink-inputs"], env=dict(os.environ, LC_ALL="C")).stdout
    found, corked = [], None
    for line in out.splitlines():
        line = line.strip()
        if line.startswith("Sink Input #"):
            corked = None
        elif line.startswith("Corked:"):
            corked = line.endswith("yes")
        elif line.startswith("application.process.id"):
            p = int(line.split('"')[1])
            if pid is None or p in tree(pid):
                found.append(corked)
    return found


def xdotool(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], check=False, timeout=20)


class Player:
    """One program, started fresh, with its main window timed to its mapping."""

    def __init__(self, kind, env, argv, stdin=None):
        self.kind = kind
        probe = subprocess.Popen([PROBE, "map", MAIN_TITLE[kind]], stdout=subprocess.PIPE,
                                 text=True)
        assert probe.stdout.readline().strip() == "ready"
        start = time.monotonic_ns()
        self.proc = subprocess.Popen(argv, env=env, stdin=stdin, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, start_new_session=True)
        line = probe.stdout.readline().split()
        probe.wait(5)
        if len(line) != 3:
            self.stop()
            raise RuntimeError("%s: its main window did not map" % kind)
        self.startup_ms = (int(line[1]) - start) / 1e6
        self.window = int(line[2])
        self.env = env

    @property
    def pid(self):
        return self.proc.pid

    def origin(self):
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(self.window)],
                             capture_output=True, text=True).stdout
        geo = dict(l.split("=") for l in out.split())
        return int(geo["X"]), int(geo["Y"])

    def at(self, point):
        x, y = self.origin()
        return x + point[0], y + point[1]

    def stop(self):
        try:
            os.killpg(self.proc.pid, signal.SIGTERM)
            self.proc.wait(10)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.proc.wait()
        time.sleep(0.5)


def write_music_folder(home, folder):
    with open(os.path.join(home, "列表.ini"), "wb") as f:
        f.write(("[列表]\r\n列表1=%s\r\n" % folder).encode("gbk"))


def start(kind, service=None, tag=None, music=None, conf=None):
    home, env = fresh_env(tag or kind)
    stdin = None
    if kind == "tunewell":
        env.update(TUNEWELL_CATALOGUE_BASE=service.base, TUNEWELL_KUWO_WEB_BASE=service.base,
                   TUNEWELL_KUWO_MOBILE_BASE=service.base)
        if music:
            write_music_folder(home, music)
        if conf:
            with open(os.path.join(home, "tunewell.conf"), "w", encoding="utf-8") as f:
                f.write(conf)
        argv = [TUNEWELL]
    elif kind == "floor":
        # The same stream a queued track plays: the song from the service.
        argv = [FLOOR, service.file_url("%s - %s.mp3" % SONG)]
        stdin = subprocess.PIPE
    elif kind == "strawberry":
        argv = ["strawberry"]
    else:
        argv = ["audacious", "-Q"]
    player = Player(kind, env, argv, stdin)
    player.home = home
    return player


def tunewell_search(player, key):
    xdotool("mousemove", *player.at(SEARCH_BOX), "click", 1)
    xdotool("key", "ctrl+a")
    xdotool("type", "--delay", 20, key)
    xdotool("key", "Return")


def tunewell_queue_song(player, service):
    mark = len(service.lines())
    tunewell_search(player, SONG[0])
    if not wait_until(lambda: len(service.lines()) > mark, 10):
        raise RuntimeError("tunewell did not search")
    time.sleep(0.5)
    xdotool("mousemove", *player.at(row_point(RESULTS, 0)), "click", "--repeat", 2,
            "--delay", 80, 1)
    time.sleep(0.5)


def play(player, service, song):
    if player.kind == "tunewell":
        tunewell_queue_song(player, service)
        xdotool("mousemove", *player.at(row_point(QUEUE, 0)), "click", "--repeat", 2,
                "--delay", 80, 1)
    elif player.kind == "floor":
        player.proc.stdin.write(b"play\n")
        player.proc.stdin.flush()
    elif player.kind == "strawberry":
        subprocess.run(["strawberry", "--load", song], env=player.env, timeout=30,
                       capture_output=True)
        subprocess.run(["strawberry", "--play"], env=player.env, timeout=30, capture_output=True)
    else:
        subprocess.run(["audacious", "-Q", song], env=player.env, timeout=30,
                       capture_output=True)
    if not wait_until(lambda: False in streams(player.pid), 15):
        raise RuntimeError("%s does not play" % player.kind)


# --- the measures ---------------------------------------------------------------

def measure_startup(service, results):
    for kind in PLAYERS:
        if kind == "floor":
            continue
        times = []
        for i in range(RUNS + 1):
            p = start(kind, service)
            time.sleep(1.0)
            p.stop()
            if i > 0:   # the first start warms the disk cache
                times.append(p.startup_ms)
        results[kind]["startup_ms"] = times
        log("%s start-up to its main window mapped: median %.0f ms" % (kind, median(times)))


def measure_resources(service, song, results):
    for kind in PLAYERS:
        # Tunewell's desktop lyric as one line at a time, as these figures have
        # always been taken; the karaoke fill has its own row.
        p = start(kind, service, conf="lyric.karaoke=0\n")
        time.sleep(5)
        r = results[kind]
        r["cpu_idle"] = cpu_percent(p.pid, 10)
        r["rss_idle"], r["pss_idle"] = memory_kib(p.pid)
        play(p, service, song)
        time.sleep(10)
        r["cpu_playing"] = cpu_percent(p.pid, 20)
        r["rss_playing"], r["pss_playing"] = memory_kib(p.pid)
        p.stop()
        log("%s: idle %.1f %% CPU, %d MiB; playing %.1f %% CPU, %d MiB after 30 s"
            % (kind, r["cpu_idle"], r["rss_idle"] // 1024, r["cpu_playing"],
               r["rss_playing"] // 1024))
    # gst-play-1.0 on the same song into the same sink, measured as the players.
    for label, target in (("gst_play_cpu_file", song),
                          ("gst_play_cpu_url", service.file_url(os.path.basename(song)))):
        proc = subprocess.Popen(["gst-play-1.0", "--no-interactive", target],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_until(lambda: False in streams(proc.pid), 15):
            raise RuntimeError("gst-play-1.0 does not play")
        time.sleep(10)
        results["peers"][label] = cpu_percent(proc.pid, 20)
        proc.terminate()
        proc.wait()
        time.sleep(0.5)
    log("gst-play-1.0 playing: %.1f %% CPU (file), %.1f %% (URL)"
        % (results["peers"]["gst_play_cpu_file"], results["peers"]["gst_play_cpu_url"]))


def lyric_window(pid):
    out = subprocess.run(["xdotool", "search", "--all", "--pid", str(pid), "--name", "^歌词$"],
                         capture_output=True, text=True).stdout.split()
    return int(out[0]) if out else None


def measure_karaoke(service, song, results):
    """CPU while the queued song plays with the desktop lyric's karaoke fill on
    (the bench lyric's lines, one every half second, each filling to the next),
    and the frames of the lyric window the X server sees drawn meanwhile."""
    t = results["tunewell"]
    p = start("tunewell", service, tag="karaoke", conf="lyric.karaoke=1\n")
    time.sleep(2)
    play(p, service, song)
    time.sleep(5)
    window = lyric_window(p.pid)
    if window is None:
        p.stop()
        raise RuntimeError("tunewell shows no lyric window")
    probe = subprocess.Popen([PROBE, "damage", str(window), "10"], stdout=subprocess.PIPE,
                             text=True)
    t["cpu_karaoke"] = cpu_percent(p.pid, 20)
    out = probe.communicate(timeout=30)[0].split()
    t["fps_karaoke"] = int(out[1]) / 10 if len(out) == 2 else float("nan")
    p.stop()
    log("tunewell playing with the karaoke fill: %.1f %% CPU, %.0f frames/s of the lyric window"
        % (t["cpu_karaoke"], t["fps_karaoke"]))


def measure_charts(service, results):
    """Launch to both chart lists holding rows on screen: after the main window
    maps, each chart's tab is clicked and its first row watched."""
    times = []
    for i in range(RUNS + 1):
        home, env = fresh_env("charts")
        env.update(TUNEWELL_CATALOGUE_BASE=service.base, TUNEWELL_KUWO_WEB_BASE=service.base,
                   TUNEWELL_KUWO_MOBILE_BASE=service.base)
        probe = subprocess.Popen([PROBE, "map", MAIN_TITLE["tunewell"]], stdout=subprocess.PIPE,
                                 text=True)
        assert probe.stdout.readline().strip() == "ready"
        t0 = time.monotonic_ns()
        proc = subprocess.Popen([TUNEWELL], env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)
        line = probe.stdout.readline().split()
        probe.wait(5)
        window = int(line[2])
        geo = dict(l.split("=") for l in subprocess.run(
            ["xdotool", "getwindowgeometry", "--shell", str(window)], capture_output=True,
            text=True).stdout.split())
        x, y = int(geo["X"]), int(geo["Y"])
        shown = []
        for area, tab in zip(CHARTS, CHART_TABS):
            strip = (x + area[0] + 4, y + area[1] + 34 + 5, 200, 20)
            out = run([PROBE, "click-filled", str(x + tab[0]), str(y + tab[1])] +
                      [str(v) for v in strip]).stdout.split()
            shown.append(int(out[-1]))
        try:
            os.killpg(proc.pid, signal.SIGTERM)
            proc.wait(10)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
        time.sleep(0.5)
        if i > 0:
            times.append((max(shown) - t0) / 1e6)
    results["tunewell"]["charts_ms"] = times
    log("start-up to both charts shown: median %.0f ms" % median(times))


def make_large_library():
    """20,000 MP3 files in 500 folders, all hard links of one short track, and
    the same number in one folder (the local list reads one folder)."""
    short = os.path.join(WORK, "short.mp3")
    tree, flat = os.path.join(WORK, "large"), os.path.join(WORK, "flat")
    os.makedirs(flat)
    for f in range(LARGE_FOLDERS):
        folder = os.path.join(tree, "Folder %03d" % f)
        os.makedirs(folder)
        for k in range(LARGE_PER_FOLDER):
            n = f * LARGE_PER_FOLDER + k
            title = RARE_WORD if n == 12345 else "Track %05d" % n
            name = "%s - Singer %03d.mp3" % (title, n % 997)
            os.link(short, os.path.join(folder, name))
            os.link(short, os.path.join(flat, name))
    return tree, flat


def measure_large_folder(service, results):
    tree, flat = make_large_library()
    empty = os.path.join(WORK, "empty-music")
    os.makedirs(empty)
    results["large_tree"] = tree
    large = results["large"] = {}
    for label, folder in (("empty", empty), ("tree", tree), ("flat", flat)):
        times = []
        for i in range(RUNS + 1):
            p = start("tunewell", service, music=folder)
            time.sleep(1.0)
            p.stop()
            if i > 0:
                times.append(p.startup_ms)
        p = start("tunewell", service, music=folder)
        time.sleep(5)
        rss, pss = memory_kib(p.pid)
        p.stop()
        large[label] = {"startup_ms": times, "rss": rss, "pss": pss}
        log("music folder %s: start-up %.0f ms, %d MiB resident"
            % (label, median(times), rss // 1024))


def measure_catalogue_scan(results):
    """The catalogue's first scan of the 20,000 files and searches in them,
    beside find and grep over the same names."""
    tree = results["large_tree"]
    port_file = os.path.join(WORK, "large.port")
    t0 = time.monotonic_ns()
    proc = subprocess.Popen(
        [CATALOGUE, "--music", tree, "--listen", "127.0.0.1:0", "--port-file", port_file,
         "--state", os.path.join(WORK, "large-state.json"), "--log", os.devnull],
        stderr=subprocess.DEVNULL)
    try:
        wait_until(lambda: os.path.exists(port_file) and open(port_file).read().strip(), 120,
                   0.005)
        base = "http://127.0.0.1:" + open(port_file).read().strip()

        def url(word):
            return "%s/api/music/list?key=%s&pageNo=1&pageSize=50" % (base, word)
        run(["curl", "-s", "--noproxy", "*", "-o", "/dev/null", url("Track")])
        first = (time.monotonic_ns() - t0) / 1e6
        search = {}
        for word in ("Track", RARE_WORD):
            search[word] = median([1000 * float(run(
                ["curl", "-s", "--noproxy", "*", "-o", "/dev/null", "-w", "%{time_total}",
                 url(word)]).stdout) for _ in range(RUNS)])
    finally:
        proc.terminate()
        proc.wait(10)

    def timed(cmd):
        t = time.monotonic_ns()
        subprocess.run(cmd, shell=True, check=False, stdout=subprocess.DEVNULL)
        return (time.monotonic_ns() - t) / 1e6
    find = "find '%s' -name '*.mp3'" % tree
    results["catalogue"] = {
        "first_search_ms": first, "search_ms": search,
        "find_ms": median([timed(find) for _ in range(RUNS)]),
        "grep_ms": {w: median([timed("%s | grep -i '%s'" % (find, w)) for _ in range(RUNS)])
                    for w in ("Track", RARE_WORD)}}
    log("catalogue over 20,000 files: launch to first search %.0f ms; search %s; find %.0f ms"
        % (first, search, results["catalogue"]["find_ms"]))


def measure_json(results):
    out = run([JSON_BENCH, "--benchmark_filter=BM_SearchPage50$", "--benchmark_repetitions=5",
               "--benchmark_format=json"]).stdout
    runs = [b for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
    # Google Benchmark reports in the unit of the benchmark, named beside it.
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    results["tunewell"]["json_page_ms"] = [b["cpu_time"] * scale[b.get("time_unit", "ms")]
                                           for b in runs]
    log("JSON search page: median %.2f ms CPU" % median(results["tunewell"]["json_page_ms"]))


class StreamWatch:
    """Streams of the sound server, with the monotonic times each was made and
    removed. GStreamer's sink opens and drops a stream or two while it prepares,
    so the stream that counts is the first one that stays."""

    EVENT = re.compile(r"'(new|remove)' on sink-input #(\d+)")

    def __init__(self):
        self.proc = subprocess.Popen(["stdbuf", "-oL", "pactl", "subscribe"],
                                     stdout=subprocess.PIPE, text=True,
                                     env=dict(os.environ, LC_ALL="C"))
        self.made, self.removed = {}, {}
        threading.Thread(target=self._read, daemon=True).start()
        time.sleep(0.3)

    def _read(self):
        for line in self.proc.stdout:
            m = self.EVENT.search(line)
            if m:
                (self.made if m.group(1) == "new" else self.removed)[m.group(2)] = \
                    time.monotonic_ns()

    def first_after(self, t0, limit=15, stays_ns=300_000_000):
        def lasting():
            now = time.monotonic_ns()
            return sorted(t for i, t in list(self.made.items())
                          if t > t0 and self.removed.get(i, now + stays_ns) - t >= stays_ns
                          and now - t >= stays_ns)
        wait_until(lambda: bool(lasting()), limit, 0.02)
        found = lasting()
        return (found[0] - t0) / 1e6 if found else float("nan")

    def stop(self):
        self.proc.terminate()


def measure_first_audio(service, song, results):
    watch = StreamWatch()
    first, again = [], []
    for _ in range(RUNS):
        p = start("tunewell", service)
        tunewell_queue_song(p, service)
        for samples in (first, again):
            x, y = p.at(row_point(QUEUE, 0))
            out = run([PROBE, "click", str(x), str(y), "2"]).stdout.split()
            samples.append(watch.first_after(int(out[1])))
            time.sleep(1)
        p.stop()
    results["tunewell"]["first_audio_ms"] = first
    results["tunewell"]["again_audio_ms"] = again
    for label, target in (("gst_play_url_ms", service.file_url(os.path.basename(song))),
                          ("gst_play_file_ms", song)):
        times = []
        for _ in range(RUNS):
            t0 = time.monotonic_ns()
            proc = subprocess.Popen(["gst-play-1.0", "--no-interactive", target],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            times.append(watch.first_after(t0))
            proc.terminate()
            proc.wait()
            time.sleep(0.5)
        results["peers"][label] = times
    watch.stop()
    log("first audio: tunewell double-click %.0f ms (again %.0f ms), gst-play-1.0 on the URL "
        "%.0f ms, on the file %.0f ms" % (median(first), median(again),
                                          median(results["peers"]["gst_play_url_ms"]),
                                          median(results["peers"]["gst_play_file_ms"])))


def measure_search(service, results):
    p = start("tunewell", service)
    x, y = p.origin()
    # A strip of the first row's song name: it differs between the two keywords,
    # and a small area keeps the probe's screen reads from loading the X server.
    area = (x + RESULTS[0] + 4, y + RESULTS[1] + 34 + 5, 200, 20)
    times = []
    for i in range(2 * RUNS):
        key = PAGE_KEYS[i % 2]
        xdotool("mousemove", *p.at(SEARCH_BOX), "click", 1)
        xdotool("key", "ctrl+a")
        xdotool("type", "--delay", 20, key)
        time.sleep(0.5)
        mark = len(service.lines())
        out = run([PROBE, "key-change", "Return"] + [str(v) for v in area]).stdout.split()
        times.append((int(out[3]) - int(out[1])) / 1e6)
        if not any("key=" in l and "pageNo=1" in l for l in service.lines()[mark:]):
            raise RuntimeError("the search was not sent")
        time.sleep(0.3)
    p.stop()
    results["tunewell"]["search_ms"] = times
    wall, total = [], []
    for i in range(2 * RUNS):
        url = service.search_url(PAGE_KEYS[i % 2])
        t0 = time.monotonic_ns()
        out = run(["curl", "-s", "--noproxy", "*", "-o", "/dev/null", "-w", "%{time_total}",
                   url]).stdout
        wall.append((time.monotonic_ns() - t0) / 1e6)
        total.append(float(out) * 1000)
    results["peers"]["curl_search_wall_ms"] = wall
    results["peers"]["curl_search_transfer_ms"] = total
    log("search page of 50 rows: tunewell %.1f ms; curl %.1f ms (its transfer %.1f ms)"
        % (median(times), median(wall), median(total)))


def measure_download(service, results):
    name = "%s - %s.mp3" % BIG
    size = os.path.getsize(os.path.join(WORK, "library", name))
    folder = os.path.join(WORK, "downloads")
    os.makedirs(folder)
    home, env = fresh_env("download")
    with open(os.path.join(home, "列表.ini"), "wb") as f:
        f.write(("[列表]\r\n列表1=%s\r\n" % folder).encode("gbk"))
    env.update(TUNEWELL_CATALOGUE_BASE=service.base, TUNEWELL_KUWO_WEB_BASE=service.base,
               TUNEWELL_KUWO_MOBILE_BASE=service.base)
    p = Player("tunewell", env, [TUNEWELL])
    mark = len(service.lines())
    tunewell_search(p, BIG[0])
    wait_until(lambda: len(service.lines()) > mark, 10)
    time.sleep(0.5)
    target = os.path.join(folder, name)
    times = []
    for _ in range(RUNS):
        for f in os.listdir(folder):
            os.remove(os.path.join(folder, f))
        xdotool("mousemove", *p.at(row_point(RESULTS, 0)), "click", 3)
        time.sleep(0.5)
        xdotool("key", "Down", "Down")
        # Blocks on inotify: polling from here would take a core's share from
        # the download being timed (curl's run below is timed by its exit).
        out = run([PROBE, "key-file", "Return", target, str(size)]).stdout.split()
        times.append((int(out[3]) - int(out[1])) / 1e6)
        wait_until(lambda: os.path.exists(target[:-4] + ".lrc"), 10)
        time.sleep(1)
    p.stop()
    curl_times = []
    for _ in range(RUNS):
        out_file = os.path.join(WORK, "curl.mp3")
        t0 = time.monotonic_ns()
        run(["curl", "-s", "--noproxy", "*", "-o", out_file, service.file_url(name)])
        curl_times.append((time.monotonic_ns() - t0) / 1e6)
        os.remove(out_file)
    results["tunewell"]["download_ms"] = times
    results["peers"]["curl_download_ms"] = curl_times
    results["download_bytes"] = size
    log("download of %.1f MB: tunewell %.0f ms, curl %.0f ms"
        % (size / 1e6, median(times), median(curl_times)))


# --- the report -------------------------------------------------------------------

def version(argv, pattern):
    try:
        out = subprocess.run(argv, capture_output=True, text=True, timeout=20).stdout
        m = re.search(pattern, out)
        return m.group(1) if m else "?"
    except (OSError, subprocess.TimeoutExpired):
        return "?"


def section(results):
    t, s, a, peers = results["tunewell"], results["strawberry"], results["audacious"], \
        results["peers"]
    f = results["floor"]
    mb = 1 / 1024
    size_mb = results["download_bytes"] / 1e6
    tw_dl = median(t["download_ms"])
    curl_dl = median(peers["curl_download_ms"])
    rows = []

    def check(ok):
        return "met" if ok else "**missed**"

    def row(label, tunewell, reference="", audacious="", floor="", ratio="", target="", ok=None):
        rows.append((label, tunewell, reference, audacious, floor, ratio, target,
                     "" if ok is None else check(ok)))

    start_ratio = median(t["startup_ms"]) / median(a["startup_ms"])
    row("start-up to the main window mapped (ms)", "%.0f" % median(t["startup_ms"]),
        "%.0f" % median(s["startup_ms"]), "%.0f" % median(a["startup_ms"]), "",
        "%.2f × Audacious" % start_ratio, "≤ 0.8", start_ratio <= 0.8)
    charts_ratio = median(t["charts_ms"]) / median(s["startup_ms"])
    row("start-up to both charts shown (ms)", "%.0f" % median(t["charts_ms"]),
        "Strawberry's start-up: %.0f" % median(s["startup_ms"]), "", "",
        "%.2f × Strawberry" % charts_ratio, "≤ 0.3", charts_ratio <= 0.3)
    first = median(t["first_audio_ms"])
    gst_url, gst_file = median(peers["gst_play_url_ms"]), median(peers["gst_play_file_ms"])
    row("first audio after a double-click on the queue (ms)",
        "%.0f (first play after start); %.0f (again)" % (first, median(t["again_audio_ms"])),
        "gst-play-1.0: %.0f (URL), %.0f (file)" % (gst_url, gst_file), "", "",
        "%.2f × gst-play (URL)" % (first / gst_url), "≤ 0.75", first <= 0.75 * gst_url)
    for key, label, limit in (("idle", "resident memory, idle (MiB)", 0.30),
                              ("playing", "resident memory after 30 s of playing (MiB)", 0.33)):
        ratio = t["rss_" + key] / s["rss_" + key]
        floor_ratio = t["rss_" + key] / f["rss_" + key]
        row(label, "%.0f" % (t["rss_" + key] * mb), "%.0f" % (s["rss_" + key] * mb),
            "%.0f" % (a["rss_" + key] * mb), "%.0f" % (f["rss_" + key] * mb),
            "%.2f × Strawberry; %.2f × floor" % (ratio, floor_ratio),
            "≤ %.2f; ≤ 1.3 × floor" % limit, ratio <= limit and floor_ratio <= 1.3)
        row(label.replace("resident", "proportional"), "%.0f" % (t["pss_" + key] * mb),
            "%.0f" % (s["pss_" + key] * mb), "%.0f" % (a["pss_" + key] * mb),
            "%.0f" % (f["pss_" + key] * mb),
            "%.2f × Strawberry; %.2f × floor" % (t["pss_" + key] / s["pss_" + key],
                                                 t["pss_" + key] / f["pss_" + key]))
    gst_cpu = peers["gst_play_cpu_file"]
    cpu_ratio = t["cpu_playing"] / gst_cpu if gst_cpu else float("inf")
    row("CPU while playing (% of one core)", "%.1f" % t["cpu_playing"],
        "%.1f" % s["cpu_playing"], "%.1f" % a["cpu_playing"], "%.1f" % f["cpu_playing"],
        "%.2f × gst-play (file)" % cpu_ratio, "≤ 1.15", cpu_ratio <= 1.15)
    row("CPU while playing, gst-play-1.0 on the same song (% of one core)", "",
        "%.1f (file), %.1f (URL)" % (gst_cpu, peers["gst_play_cpu_url"]))
    if "cpu_karaoke" in t:
        fill_ratio = t["cpu_karaoke"] / gst_cpu if gst_cpu else float("inf")
        row("CPU while playing with the desktop lyric's karaoke fill (% of one core)",
            "%.1f" % t["cpu_karaoke"], "", "", "", "%.2f × gst-play (file)" % fill_ratio,
            "≤ 1.3", fill_ratio <= 1.3)
        row("frames of the fill drawn per second (the lyric window's repaints)",
            "%.0f" % t["fps_karaoke"])
    row("CPU idle (% of one core)", "%.1f" % t["cpu_idle"], "%.1f" % s["cpu_idle"],
        "%.1f" % a["cpu_idle"], "%.1f" % f["cpu_idle"])
    search = median(t["search_ms"])
    curl_wall = median(peers["curl_search_wall_ms"])
    curl_transfer = median(peers["curl_search_transfer_ms"])
    row("search page, request to 50 rows shown (ms)", "%.1f" % search,
        "curl: %.1f (its transfer %.1f)" % (curl_wall, curl_transfer), "", "",
        "curl's transfer + %.1f ms" % (search - curl_transfer), "≤ curl's transfer + 4 ms",
        search <= curl_transfer + 4)
    row("download of a %.0f MB file (MB/s)" % size_mb, "%.0f" % (size_mb / tw_dl * 1000),
        "curl: %.0f" % (size_mb / curl_dl * 1000), "", "", "%.2f × curl" % (curl_dl / tw_dl),
        "≥ 0.95", curl_dl / tw_dl >= 0.95)
    page = median(t["json_page_ms"])
    row("JSON search page, read into 50 track rows (ms of CPU)", "%.2f" % page, "", "", "", "",
        "≤ 1.0", page <= 1.0)
    large = results["large"]
    empty = median(large["empty"]["startup_ms"])
    for key, what in (("tree", "in 500 folders"), ("flat", "in one folder")):
        startup = median(large[key]["startup_ms"])
        more = (large[key]["rss"] - large["empty"]["rss"]) * mb
        row("start-up with 20,000 MP3 files %s as the music folder (ms)" % what,
            "%.0f" % startup, "empty folder: %.0f" % empty, "", "",
            "%.2f × empty" % (startup / empty), "≤ 1.3", startup <= 1.3 * empty)
        row("resident memory with 20,000 MP3 files %s, idle (MiB)" % what,
            "%.0f" % (large[key]["rss"] * mb), "empty folder: %.0f" % (large["empty"]["rss"] * mb),
            "", "", "%+.1f MiB" % more, "≤ +10 MiB", more <= 10)
    cat = results["catalogue"]
    row("catalogue: launch to the first search answered over 20,000 files (ms)",
        "%.0f" % cat["first_search_ms"], "find: %.0f" % cat["find_ms"], "", "",
        "%.1f × find" % (cat["first_search_ms"] / cat["find_ms"]))
    for word, what in (("Track", "common word (20,000 matches)"), (RARE_WORD, "rare word (1)")):
        row("catalogue: search, %s (ms)" % what, "%.1f" % cat["search_ms"][word],
            "find + grep: %.0f" % cat["grep_ms"][word], "", "",
            "%.2f × find + grep" % (cat["search_ms"][word] / cat["grep_ms"][word]))

    strawberry = version(["strawberry", "--version"], r"Strawberry ([\d.]+)")
    audacious = version(["audacious", "--version"], r"Audacious ([\d.]+)")
    out = ["## Against other players", ""]
    out.append(
        "`bench/run-all` runs this beside the other benchmarks: Tunewell, Strawberry %s and "
        "Audacious %s (Debian 12, both on Qt 5; Audacious with its Qt interface, `-Q`) on one "
        "Xvfb display with a tray, one PulseAudio null sink and one D-Bus session bus, each "
        "start with a fresh home folder. Tunewell's charts, searches, links, lyrics and "
        "files come from `tunewell-catalogue` on 127.0.0.1, serving a library the script "
        "makes: a 60 s MP3 (44.1 kHz stereo, 192 kbit/s) with a lyric line every half "
        "second, 120 one-second tracks for full search pages, and a %.0f MB MP3 for "
        "downloads. All three players play that same 60 s MP3 (Tunewell as a queued track, "
        "so its lyric line follows at 20 ms)." % (strawberry, audacious, size_mb))
    out.append("")
    out.append(
        "How: start-up is the time from launch to the main window's MapNotify (`x_probe map`); "
        "memory is Rss and Pss from `/proc/PID/smaps_rollup`, summed over the process and its "
        "children (Strawberry's tag reader); CPU is user + system time from `/proc/PID/stat` "
        "over 10 s idle (5 s after start) and over 20 s of playing (10 s after it began); "
        "first audio is a double-click sent through XTest to the sound server's new stream "
        "that stays (`pactl subscribe`; GStreamer's sink opens and drops one or two while it "
        "prepares), for the first play after a fresh start and for a second one in the same "
        "process, against `gst-play-1.0` launched on the track's URL and on the file; the "
        "search is Enter sent through XTest to the first repaint of the first result "
        "row, against `curl` fetching the same URL (process launch to exit); the download "
        "is Enter on \"下载歌曲\" to the file complete on disk (seen through inotify, "
        "`x_probe key-file`, so that the watching takes no processor time from the download), "
        "against `curl -o` (launch to exit). The floor "
        "is `bench/peers/stack_floor`: a bare Qt 6 window with GStreamer started, then a "
        "`playbin` playing the same URL as the queued track; gst-play-1.0's CPU is measured "
        "as the players' on the file and on the URL. Both charts shown: from launch, each "
        "chart's tab is clicked as soon as the main window maps and its first row is watched "
        "until it shows ink and has changed (`x_probe click-filled`). The JSON page is "
        "`BM_SearchPage50` of `bench/json/json_document_bench` (CPU time). The large folder is 20,000 hard links "
        "of a one-second MP3 named like \"Track 00001 - Singer 001.mp3\", in 500 folders of "
        "40 and, since the local list reads one folder, all in one folder too, set as the "
        "music folder in a fresh `列表.ini`; the catalogue row starts `tunewell-catalogue` on "
        "the 500 folders with no state file and times launch to the first search answered, "
        "then searches for a word in every name and for one in a single name (curl's "
        "`time_total`), beside `find` over the folders and `find | grep -i WORD`. Medians "
        "of %d runs (start-up: after one warm-up start)." % RUNS)
    out.append("")
    out.append("Figures of one run (%s, %d cores):" % (time.strftime("%Y-%m-%d"),
                                                        os.cpu_count()))
    out.append("")
    out.append("| measure | Tunewell | Strawberry / reference | Audacious | floor | ratio | target "
               "| |")
    out.append("|---|---|---|---|---|---|---|---|")
    for r in rows:
        out.append("| " + " | ".join(r) + " |")
    out.append("")
    return "\n".join(out) + "\n"


def write_section(text):
    with open(README, encoding="utf-8") as f:
        readme = f.read()
    start = readme.find("## Against other players")
    if start < 0:
        readme = readme.rstrip("\n") + "\n\n" + text
    else:
        end = readme.find("\n## ", start + 1)
        tail = readme[end + 1:] if end >= 0 else ""
        notes = readme[start:end if end >= 0 else len(readme)]
        # Notes written by hand below the figures ("### ..." headings) are kept.
        keep = notes.find("\n### ")
        readme = readme[:start] + text + (notes[keep + 1:] if keep >= 0 else "") + \
            ("\n" + tail if tail else "")
    with open(README, "w", encoding="utf-8") as f:
        f.write(readme)


def main():
    results = {"tunewell": {}, "strawberry": {}, "audacious": {}, "floor": {}, "peers": {}}
    song = make_library(os.path.join(WORK, "library"))
    service = Service(os.path.join(WORK, "library"))
    # TUNEWELL_BENCH_ONLY="search download" repeats some measures alone (while
    # looking into one); the README is written only by a whole run.
    only = os.environ.get("TUNEWELL_BENCH_ONLY", "").split()
    measures = [("json", lambda: measure_json(results)),
                ("startup", lambda: measure_startup(service, results)),
                ("charts", lambda: measure_charts(service, results)),
                ("resources", lambda: measure_resources(service, song, results)),
                ("karaoke", lambda: measure_karaoke(service, song, results)),
                ("first_audio", lambda: measure_first_audio(service, song, results)),
                ("search", lambda: measure_search(service, results)),
                ("download", lambda: measure_download(service, results)),
                ("large", lambda: measure_large_folder(service, results)),
                ("catalogue", lambda: measure_catalogue_scan(results))]
    try:
        for name, measure in measures:
            if not only or name in only:
                measure()
    finally:
        service.stop()
    with open(os.path.join(BUILD, "bench-peers.json"), "w") as f:
        json.dump(results, f, indent=1)
    if only:
        return
    text = section(results)
    write_section(text)
    print(text)
    shutil.rmtree(WORK, ignore_errors=True)


if __name__ == "__main__":
    main()
