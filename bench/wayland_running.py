"""The running saver on Wayland, measured as running.py measures it on X.

Per size and round, one session on a fresh compositor: sway on wlroots'
headless back end (pixman: no GPU), one output of the desktop size at 60 Hz,
no Xwayland; the saver started with WAYLAND_DISPLAY alone, so that it takes
its Wayland host. As root, sway and the saver run as the end-to-end tests'
unprivileged user (sway refuses root), from a copy of the program that user
may read (tests/e2e/linux/compositors.py does both, for the tests too).
  - the first frame: screencopy screenshots of the output (grim) polled until
    one holds more than one colour (sway's background and the saver's black
    cover are one each), the time from the start (as fine as a grim run);
  - after the settle, the saver's and sway's CPU over the window, from
    /proc/<pid>/task/*/schedstat, as % of one core (running.cpu_seconds);
  - the saver's peak RSS (VmHWM) just before SIGTERM, which must end it
    with 0; the time from the signal to its end (waitpid).
The floor at the same size: the saver's commits recorded once from its
WAYLAND_DEBUG=client log (the picture surface's damage_buffer rectangles,
per commit that attached a buffer, the first second dropped), and in every
round bench/wayland_floor commits them again in a loop on a fresh sway, on
the same surfaces and buffers, one commit a frame callback: its and sway's
CPU, taken as the saver's are, are what showing those commits costs on sway
whatever the client computes.
"""
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import running

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "e2e", "linux"))
import compositors  # noqa: E402  (the tests' unprivileged user and staging)


def available():
    return all(shutil.which(tool) for tool in ("sway", "grim", "setpriv"))


class Sway:
    """sway headless with one output of that size, run as the test user (on
    the X server's core where the measure pins it, as Xvfb is)."""

    def __init__(self, size, pinning=None):
        self.account = compositors.Account()
        self.runtime = tempfile.mkdtemp(prefix="quorvalin-bench-sway-")
        os.chmod(self.runtime, 0o700)
        self.account.own(self.runtime)
        self.log = open(os.path.join(self.runtime, "sway.log"), "w+b")
        config = os.path.join(self.runtime, "sway.config")
        with open(config, "w") as f:
            f.write(f"output HEADLESS-1 resolution {size[0]}x{size[1]}@60Hz position 0 0\nxwayland disable\n")
        os.chmod(config, 0o644)
        self.size = size
        self.process = subprocess.Popen(
            running.pinned(pinning, "server") + self.account.prefix + ["sway", "--config", config],
            env=self.env(WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1", WLR_HEADLESS_OUTPUTS="1",
                         WLR_RENDERER="pixman"),
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log, cwd=self.runtime, start_new_session=True)
        self.pid = self.process.pid
        deadline = time.monotonic() + running.START_TIMEOUT
        self.socket = None
        while self.socket is None:
            found = [p for p in glob.glob(os.path.join(self.runtime, "wayland-*")) if not p.endswith(".lock")]
            if found:
                self.socket = os.path.basename(found[0])
            elif self.process.poll() is not None or time.monotonic() > deadline:
                self.close()
                raise running.MeasureError(f"sway did not start at {running.size_name(size)}: {self.said()}")
            else:
                time.sleep(0.02)
        # Until the output has its size (grim shoots it at that size).
        while self.shot_size() != size:
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.close()
                raise running.MeasureError(f"sway's output never was {running.size_name(size)}: {self.said()}")
            time.sleep(0.05)

    def env(self, **more):
        env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": self.runtime, "XDG_RUNTIME_DIR": self.runtime,
               "LANG": "C.UTF-8"}
        env.update(more)
        return env

    def client_env(self):
        env = self.env(WAYLAND_DISPLAY=self.socket)
        for key in ("QUORVALIN_VECTORS",):
            if key in os.environ:
                env[key] = os.environ[key]
        return env

    def said(self):
        self.log.flush()
        self.log.seek(0)
        return self.log.read().decode(errors="replace")[-1500:]

    def grim(self):
        result = subprocess.run(self.account.prefix + ["grim", "-t", "ppm", "-"], env=self.client_env(),
                                stdin=subprocess.DEVNULL, capture_output=True, cwd=self.runtime, timeout=30)
        return result.stdout if result.returncode == 0 else b""

    def shot_size(self):
        parts = self.grim()[:32].split()
        return (int(parts[1]), int(parts[2])) if len(parts) >= 3 and parts[0] == b"P6" else None

    def pictured(self):
        """Whether a screenshot of the output holds more than one colour: sway's
        background alone is one, and so is the saver's cover before its first
        frame."""
        data = self.grim()
        header = data.split(b"\n", 3)
        if len(header) != 4 or len(header[3]) < 3:
            return False
        pixels = header[3]
        return pixels.count(pixels[:3]) * 3 != len(pixels)

    def close(self):
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGTERM)
                self.process.wait(timeout=10)
            except (subprocess.TimeoutExpired, ProcessLookupError, PermissionError):
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
        self.log.close()
        shutil.rmtree(self.runtime, ignore_errors=True)


def client_session(sway, argv, settle, window, what, env=None, pinning=None):
    """argv on sway (as its user, on the program's core where pinned), from
    its start to its first frame on the output, then the settle and the
    window: its and sway's CPU, its peak RSS, the first frame, SIGTERM to
    its end (which must be 0) and what it said on stderr."""
    err = open(os.path.join(sway.runtime, "client.err"), "w+b")
    started = time.monotonic()
    client = subprocess.Popen(running.pinned(pinning, "program") + sway.account.prefix + argv,
                              env=env or sway.client_env(), stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=err, cwd=sway.runtime, start_new_session=True)
    try:
        deadline = started + running.START_TIMEOUT
        while not sway.pictured():
            if client.poll() is not None or time.monotonic() > deadline:
                err.seek(0)
                raise running.MeasureError(f"no first frame from {what} on sway at {running.size_name(sway.size)}: "
                                           f"{err.read().decode(errors='replace')[-1500:]}")
            time.sleep(0.005)
        first = time.monotonic() - started
        time.sleep(settle)
        client0, sway0, t0 = running.cpu_seconds(client.pid), running.cpu_seconds(sway.pid), time.monotonic()
        time.sleep(window)
        client1, sway1, t1 = running.cpu_seconds(client.pid), running.cpu_seconds(sway.pid), time.monotonic()
        peak = running.peak_rss_kib(client.pid)
    finally:
        sent = time.monotonic()
        if client.poll() is None:
            client.send_signal(signal.SIGTERM)
        try:
            code = client.wait(timeout=10)
            ended = time.monotonic() - sent
        except subprocess.TimeoutExpired:
            client.kill()
            code = client.wait()
    err.seek(0)
    said = err.read().decode(errors="replace")
    err.close()
    if code != 0:
        raise running.MeasureError(f"{what} on sway did not end cleanly at {running.size_name(sway.size)} "
                                   f"({code}): {said.strip()[-1500:]}")
    return {
        "client_cpu": 100 * (client1 - client0) / (t1 - t0),
        "compositor_cpu": 100 * (sway1 - sway0) / (t1 - t0),
        "peak_rss_kib": peak,
        "first_frame_ms": 1000 * first,
        "sigterm_ms": 1000 * ended,
        "ran_s": sent - started,
        "said": said,
    }


def run_session(size, settle, window, program, pinning=None):
    """One saver on a fresh sway at that size: its and sway's CPU, its peak
    RSS and its first frame."""
    sway = Sway(size, pinning)
    try:
        staged = compositors.stage_program(program, os.path.join(sway.runtime, "stage"))
        run = client_session(sway, [staged, "/s"], settle, window, "the saver", pinning=pinning)
    finally:
        sway.close()
    run["saver_cpu"] = run.pop("client_cpu")
    del run["said"], run["ran_s"]
    return run


# A request the client sent, as WAYLAND_DEBUG prints it: "[time]  -> interface@id.request(args)";
# newer libraries put the queue's name before the arrow ("{Default Queue}")
# and write "interface#id".
REQUEST = re.compile(r"^\[\s*([\d.]+)\]\s+(?:\{[^}]*\}\s+)?-> (\w+)[@#](\d+)\.(\w+)\((.*)\)\s*$")
RECORD_SKIP_MS = 1000.0  # commits in the first second of the picture are the start, not the steady state


def damage_of_log(lines, skip_ms=RECORD_SKIP_MS):
    """The picture surface's commits from a client's WAYLAND_DEBUG=client
    log: its size and, per commit that attached a buffer of that size and
    came skip_ms or more after the first, the damage_buffer rectangles.
    The picture surface is the one that attached the most buffers (a
    cover attaches one)."""
    sizes = {}  # wl_buffer id -> (width, height) at its making
    pending = {}  # wl_surface id -> [buffer attached or None, rectangles]
    commits = {}  # wl_surface id -> [(ms, (width, height), rectangles)]
    for line in lines:
        match = REQUEST.match(line)
        if not match:
            continue
        ms, interface, obj, request, args = float(match.group(1)), match.group(2), match.group(3), \
            match.group(4), match.group(5)
        if interface == "wl_shm_pool" and request == "create_buffer":
            parts = re.match(r"new id wl_buffer[@#](\d+), (-?\d+), (\d+), (\d+)", args)
            if parts:
                sizes[parts.group(1)] = (int(parts.group(3)), int(parts.group(4)))
        elif interface == "wl_surface":
            state = pending.setdefault(obj, [None, []])
            if request == "attach":
                buffer = re.match(r"wl_buffer[@#](\d+)", args)
                state[0] = sizes.get(buffer.group(1)) if buffer else None
            elif request == "damage_buffer":
                state[1].append(tuple(int(v) for v in args.split(",")))
            elif request == "commit":
                if state[0] is not None:
                    commits.setdefault(obj, []).append((ms, state[0], state[1]))
                pending[obj] = [None, []]
    if not commits:
        return None, []
    picture = max(commits.values(), key=len)
    size = max(set(c[1] for c in picture), key=lambda s: sum(1 for c in picture if c[1] == s))
    start = picture[0][0]
    return size, [(ms, rects) for ms, s, rects in picture if s == size and ms - start >= skip_ms]


def write_record(path, size, frames):
    with open(path, "w") as f:
        f.write(f"size {size[0]} {size[1]}\n")
        for _, rects in frames:
            f.write("commit" + "".join(f" {x} {y} {w} {h}" for x, y, w, h in rects) + "\n")


def describe(size, frames):
    """What the recorded frames hold, per frame."""
    n = max(1, len(frames))
    span_s = (frames[-1][0] - frames[0][0]) / 1000 if len(frames) > 1 else 0
    return {
        "size": running.size_name(size),
        "frames": len(frames),
        "commits_per_s": (len(frames) - 1) / span_s if span_s > 0 else None,
        "rectangles_per_frame": sum(len(r) for _, r in frames) / n,
        "pixels_per_frame": sum(w * h for _, r in frames for _, _, w, h in r) / n,
    }


def record_damage(size, seconds, program, path):
    """Records the saver's commits on a fresh sway at that size for seconds
    after its first frame (WAYLAND_DEBUG=client) into path, as bench/
    wayland_floor reads them; says what they hold."""
    sway = Sway(size)
    try:
        staged = compositors.stage_program(program, os.path.join(sway.runtime, "stage"))
        run = client_session(sway, [staged, "/s"], 0, seconds, "the recorded saver",
                             env=dict(sway.client_env(), WAYLAND_DEBUG="client"))
    finally:
        sway.close()
    found, frames = damage_of_log(run["said"].splitlines())
    if found != size or not frames:
        raise running.MeasureError(f"the saver's record on sway at {running.size_name(size)} holds no frame of "
                                   f"that size (found {found})")
    write_record(path, size, frames)
    return describe(size, frames)


def floor_session(build, size, settle, window, record, touch=False, pinning=None):
    """bench/wayland_floor committing the record on a fresh sway at that
    size (touch: writing each commit's rectangles first): its and sway's
    CPU, taken as the saver's are, the frames that waited for a buffer and
    the buffers it made."""
    sway = Sway(size, pinning)
    try:
        staged = compositors.stage_program(os.path.join(build, "bench", "wayland_floor"),
                                           os.path.join(sway.runtime, "stage"))
        copy = os.path.join(sway.runtime, "stage", "record.txt")
        shutil.copy(record, copy)
        os.chmod(copy, 0o644)
        run = client_session(sway, [staged] + (["--touch"] if touch else []) + [copy], settle, window,
                             "bench/wayland_floor", pinning=pinning)
    finally:
        sway.close()
    match = re.search(r"(\d+) frames committed, (\d+) waited for a buffer, (\d+) buffers", run["said"])
    return {
        "client_cpu": run["client_cpu"],
        "compositor_cpu": run["compositor_cpu"],
        "committed": int(match.group(1)) if match else None,
        "waited_share": int(match.group(2)) / max(1, int(match.group(1))) if match else None,
        "buffers": int(match.group(3)) if match else None,
        # From its first frame on the output to SIGTERM: the pace it kept.
        "commits_per_s": int(match.group(1)) / (run["ran_s"] - run["first_frame_ms"] / 1000) if match else None,
    }
