"""The running saver as a user runs it: the real program, full screen on its
own Xvfb at each desktop size, paced by itself at the display's refresh.

Per size and round (sizes interleaved, their order turned each round, since
the machine is shared and noisy), one session on a fresh X server:
  - bench/first_frame starts the program and polls the root window (XShm)
    back to back until a pixel is not black: the time from the exec, and how
    fine the poll was; it then watches for a while and reports the box of
    every non-black pixel seen, from which the picture's scale follows (a
    lower bound, within a few pixels: the discs reach its edges only now and
    then, so the largest of the rounds is kept);
  - after a settle, the saver's and the X server's CPU (the time each of
    their threads ran, in ns, from /proc/<pid>/task/*/schedstat) over a
    fixed window, as % of one core;
  - the saver's peak RSS (VmHWM) just before it is ended with SIGTERM.
Medians over the rounds; the ratios to 640 x 480 are taken within each round.

Against the copy floor, per size and round:
  - changed pixels per frame: while first_frame watches, the pixels that
    differ from each screenshot of the root to the next, summed and divided
    by the frames the watch spans at the refresh the saver paces to
    (REFRESH_HZ: Xvfb reports none); the runs of changing screenshots are
    given as frames seen, to show the pace was held;
  - bench/copy_floor times, right after the session, a memcpy of that many
    32-bit pixels' bytes, warm (both sides cached) and into a destination
    the size of the screen's framebuffer;
  - saver + X per frame (their CPU over the window / REFRESH_HZ) as a
    multiple of the warm copy.
The presentation floor, per size: what the saver sends is recorded once
from the running saver (bench/record_puts, loaded into it), and in every
round bench/put_floor sends exactly those rectangles again, paced at
REFRESH_HZ, from pixels prepared once in a shared segment, on a fresh Xvfb
of the same size: its CPU and the X server's, taken as the saver's are, is
the least any client pays to show those changes on that server. Then
put_floor --rewrite does the same, writing each rectangle's pixels into the
segment afresh before sending it: the least a program that makes its
pixels pays, the write being its own part.
Another build of the saver (against) can be measured in the same rounds,
right after this one at each size, for a before and after in one sitting.
References: XScreenSaver's hacks (REFERENCES) on the root of a fresh Xvfb
of the same size in the same round, their CPU and the X server's taken
the same way.

Instructions per presented frame come from callgrind, one pair of sessions
per size held for two lengths after the first frame:
(instructions of the long - of the short) / (frames of the long - of the short),
a frame being one call from DirectDraw's PresentVisiblePage to the host's
Present (callgrind's call counts).
"""
import json
import os
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

BASE = (640, 480)
DEFAULT_SIZES = [(640, 480), (1024, 768), (1920, 1080), (2560, 1440), (3840, 2160)]
FRAME_CALLER = "PresentVisiblePage"
FRAME_CALLEE = re.compile(r"::Present\(")
START_TIMEOUT = 20.0
REFRESH_HZ = 60
HACKS = "/usr/libexec/xscreensaver"
REFERENCES = ["attraction", "fluidballs"]
CALLGRIND_START_TIMEOUT = 180.0


class MeasureError(Exception):
    pass


def parse_size(text):
    match = re.fullmatch(r"(\d+)x(\d+)", text)
    if not match:
        raise ValueError(f"not a size: {text!r} (WxH)")
    return int(match.group(1)), int(match.group(2))


def size_name(size):
    return f"{size[0]}x{size[1]}"


class Xvfb:
    """An X server of its own, at one size, stopped by its pid; on the
    cores the pinning gives it, if any."""

    def __init__(self, size, pinning=None):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            pinned(pinning, "server") + ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{size[0]}x{size[1]}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write_end)
        try:
            number = read_line(read_end, time.monotonic() + START_TIMEOUT)
        finally:
            os.close(read_end)
        if not number:
            self.close()
            raise MeasureError(f"Xvfb did not start at {size_name(size)}")
        self.pid = self.process.pid
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QUORVALIN_HOST", "XAUTHORITY")}
        self.env["DISPLAY"] = ":" + number.strip()

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def parse_cpus(text):
    """SERVER,PROGRAM[,HELPER]: the core numbers the X server, the measured
    program and bench/first_frame each run on."""
    parts = text.split(",")
    if len(parts) not in (2, 3) or not all(part.isdigit() for part in parts):
        raise ValueError(f"not cores: {text!r} (SERVER,PROGRAM[,HELPER])")
    cores = [int(part) for part in parts]
    return {"server": cores[0], "program": cores[1], "helper": cores[2] if len(cores) == 3 else None}


def pinned(pinning, role):
    """The command prefix that runs a process of this role on its core
    (taskset), or nothing when not pinned."""
    core = pinning.get(role) if pinning else None
    return [] if core is None else ["taskset", "-c", str(core)]


def read_line(fd, deadline):
    """One line from a pipe, or what came before the deadline or the end."""
    data = b""
    while not data.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            break
        chunk = os.read(fd, 4096)
        if not chunk:
            break
        data += chunk
    return data.decode()


class Session:
    """The program started through bench/first_frame on one X server."""

    def __init__(self, build, xvfb, command, watch_ms, timeout, pinning=None):
        # The helper execs the program through taskset, which execs it in
        # turn: the pid the helper reports is the program's.
        self.helper = subprocess.Popen(
            pinned(pinning, "helper") +
            [os.path.join(build, "bench", "first_frame"), "--timeout", str(timeout), "--watch-ms", str(watch_ms),
             "--"] + pinned(pinning, "program") + command,
            env=xvfb.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        line = read_line(self.helper.stdout.fileno(), time.monotonic() + timeout + watch_ms / 1000 + 10)
        if not line.strip():
            self.end()
            raise MeasureError("no first frame: " + self.errors())
        self.first = json.loads(line)
        self.pid = self.first["pid"]

    def errors(self):
        if self.helper.poll() is None:
            return "(still running)"
        return self.helper.stderr.read().decode(errors="replace").strip()[-2000:]

    def end(self):
        """SIGTERM to the program; True when it ended cleanly."""
        if self.helper.poll() is None and hasattr(self, "pid"):
            try:
                os.kill(self.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        try:
            self.helper.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.helper.kill()  # the program follows it (parent-death signal)
            self.helper.wait()
        return self.helper.returncode == 0


def task_files(pid, name):
    """The text of /proc/<pid>/task/<tid>/<name> for each of the process's
    threads (one that ends meanwhile is left out)."""
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/{name}") as f:
                yield f.read()
        except FileNotFoundError:  # a thread that ended just now
            pass


def cpu_seconds(pid):
    """The time the process's threads have run, to the ns (schedstat's
    first field; /proc/<pid>/stat gives the same in 10 ms ticks)."""
    return sum(int(text.split()[0]) for text in task_files(pid, "schedstat")) / 1e9


def sleeps(pid):
    """How often the process's threads have gone to sleep (each a wake-up
    later): their voluntary context switches, a count that does not depend
    on how fast the machine is."""
    return sum(int(re.search(r"^voluntary_ctxt_switches:\s*(\d+)", text, re.M).group(1))
               for text in task_files(pid, "status"))


def peak_rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        return int(re.search(r"VmHWM:\s*(\d+) kB", f.read()).group(1))


def picture_scale(box, screen):
    """The picture sits centred: its size from whichever edge a disc touched."""
    x, y, w, h = box
    sw, sh = screen
    if w <= 0 or h <= 0:
        return None
    width = max(sw - 2 * x, 2 * (x + w) - sw)
    height = max(sh - 2 * y, 2 * (y + h) - sh)
    return max(width / BASE[0], height / BASE[1])


def copy_floor_ns(build, nbytes, into=None):
    """The median time of one memcpy of nbytes (bench/copy_floor): warm, or
    into a destination of into bytes."""
    if nbytes < 1:
        return None
    options = ["--into", str(int(into))] if into else []
    out = subprocess.run([os.path.join(build, "bench", "copy_floor")] + options + [str(int(nbytes))],
                         check=True, capture_output=True, text=True).stdout
    return next(iter(json.loads(out).values()))


def run_session(build, size, settle, window, watch_ms, command, pinning=None):
    with Xvfb(size, pinning) as xvfb:
        session = Session(build, xvfb, command, watch_ms, START_TIMEOUT, pinning)
        try:
            # The settle counts from the first frame; the helper's watch is
            # part of it, the rest is quiet.
            time.sleep(max(0.0, settle - watch_ms / 1000))
            saver0, x0, t0 = cpu_seconds(session.pid), cpu_seconds(xvfb.pid), time.monotonic()
            sleeps0 = sleeps(session.pid), sleeps(xvfb.pid)
            time.sleep(window)
            saver1, x1, t1 = cpu_seconds(session.pid), cpu_seconds(xvfb.pid), time.monotonic()
            sleeps1 = sleeps(session.pid), sleeps(xvfb.pid)
            peak = peak_rss_kib(session.pid)
        finally:
            clean = session.end()
        said = session.errors()
        if not clean:
            raise MeasureError(f"{os.path.basename(command[0])} did not end cleanly at {size_name(size)}: {said}")
    first = session.first
    watched_s = first["watched_ms"] / 1000
    return {
        "saver_cpu": 100 * (saver1 - saver0) / (t1 - t0),
        "x_cpu": 100 * (x1 - x0) / (t1 - t0),
        "saver_sleeps_per_frame": (sleeps1[0] - sleeps0[0]) / ((t1 - t0) * REFRESH_HZ),
        "x_sleeps_per_frame": (sleeps1[1] - sleeps0[1]) / ((t1 - t0) * REFRESH_HZ),
        "first_frame_ms": first["first_frame_ms"],
        "poll_median_ms": first["poll_median_ms"],
        "poll_max_ms": first["poll_max_ms"],
        "scale": picture_scale(first["box"], first["screen"]),
        "peak_rss_kib": peak,
        "changed_per_frame": first["changed_pixels"] / (watched_s * REFRESH_HZ) if watched_s > 0 else None,
        "frames_seen_per_s": first["change_runs"] / watched_s if watched_s > 0 else None,
        "watch_poll_median_ms": first["watch_poll_median_ms"],
        "said": said,
    }


def against_copy_floor(build, size, run):
    """Adds the memcpy of the frame's changed bytes, warm and into a
    framebuffer of the screen's size, and saver + X per frame as a multiple
    of the warm one."""
    changed = run["changed_per_frame"]
    copy_ns = copy_floor_ns(build, round(4 * changed)) if changed else None
    framebuffer_ns = copy_floor_ns(build, round(4 * changed), into=4 * size[0] * size[1]) if changed else None
    run["copy_us"] = copy_ns / 1000 if copy_ns else None
    run["copy_into_framebuffer_us"] = framebuffer_ns / 1000 if framebuffer_ns else None
    run["frame_us"] = per_frame_us(run["saver_cpu"] + run["x_cpu"])
    run["copies_per_frame"] = run["frame_us"] / run["copy_us"] if run["copy_us"] else None
    return run


def per_frame_us(cpu_percent):
    return 1e6 * cpu_percent / 100 / REFRESH_HZ


def run_for(build, size, command, start_timeout, seconds, what):
    """Runs command on an Xvfb of its own for seconds after its first frame,
    then ends it; it must end cleanly."""
    with Xvfb(size) as xvfb:
        session = Session(build, xvfb, command, 0, start_timeout)
        try:
            time.sleep(seconds)
        finally:
            clean = session.end()
        if not clean:
            raise MeasureError(f"{what} did not end cleanly: {session.errors()}")


def record_presentation(build, program, size, seconds, path):
    """Records what the saver sends to the X server at this size, for
    seconds after its first frame (bench/record_puts), and what a frame
    holds (bench/put_floor --describe)."""
    command = ["env", f"LD_PRELOAD={os.path.join(build, 'bench', 'record_puts.so')}",
               f"QUORVALIN_RECORD_PUTS={path}", program, "/s"]
    run_for(build, size, command, START_TIMEOUT, seconds, f"the recorded saver at {size_name(size)}")
    out = subprocess.run([os.path.join(build, "bench", "put_floor"), "--describe", path],
                         capture_output=True, text=True)
    if out.returncode != 0:
        raise MeasureError(f"the record at {size_name(size)}: {out.stderr.strip()}")
    return json.loads(out.stdout)


def floor_session(build, size, settle, window, record, pinning=None, rewrite=False):
    """bench/put_floor sending the record on a fresh X server (with rewrite,
    writing each rectangle's pixels afresh first): its CPU and the X
    server's, per frame, and the frames it sent late."""
    command = [os.path.join(build, "bench", "put_floor")] + (["--rewrite"] if rewrite else []) + [record]
    run = run_session(build, size, settle, window, 0, command, pinning)
    match = re.search(r"(\d+) frames sent, (\d+) late", run["said"])
    return {
        "client_cpu": run["saver_cpu"],
        "x_cpu": run["x_cpu"],
        "frame_us": per_frame_us(run["saver_cpu"] + run["x_cpu"]),
        "client_us": per_frame_us(run["saver_cpu"]),
        "x_us": per_frame_us(run["x_cpu"]),
        "late_share": int(match.group(2)) / max(1, int(match.group(1))) if match else None,
    }


def callgrind_totals(path):
    """Total instructions, and the frames presented with their own cost:
    the calls from FRAME_CALLER to FRAME_CALLEE and their inclusive cost."""
    names = {}
    fn = cfn = None
    pending_calls = None
    total = None
    frames = frame_cost = 0
    callees = set()
    name_line = re.compile(r"^(c?fn)=(?:\((\d+)\))?\s*(.*)$")
    with open(path, errors="replace") as f:
        for line in f:
            match = name_line.match(line)
            if match:
                kind, number, name = match.groups()
                if number and name:
                    names[number] = name
                name = names.get(number, name) if number else name
                if kind == "fn":
                    fn = name
                else:
                    cfn = name
                continue
            if line.startswith("calls="):
                pending_calls = int(line.split("=", 1)[1].split()[0])
                continue
            if line.startswith(("summary:", "totals:")):
                total = int(line.split(":", 1)[1].split()[0])
                continue
            if pending_calls is not None and line[:1] and line[0] in "0123456789+-*":
                # The cost line after calls=: the call's inclusive cost.
                if fn and cfn and FRAME_CALLER in fn and FRAME_CALLEE.search(cfn):
                    frames += pending_calls
                    frame_cost += int(line.split()[1])
                    callees.add(cfn)
                pending_calls = None
    if total is None:
        raise MeasureError(f"no total in {path}")
    return total, frames, frame_cost, sorted(callees)


def run_callgrind(build, program, size, hold, workdir):
    out = os.path.join(workdir, f"callgrind.{size_name(size)}.{hold}.out")
    command = ["valgrind", "--tool=callgrind", "--dump-instr=no", f"--callgrind-out-file={out}", program, "/s"]
    run_for(build, size, command, CALLGRIND_START_TIMEOUT, hold, "the saver under callgrind")
    return callgrind_totals(out)


def instructions_per_frame(build, program, size, holds):
    with tempfile.TemporaryDirectory(prefix="quorvalin-bench-") as workdir:
        short = run_callgrind(build, program, size, holds[0], workdir)
        long = run_callgrind(build, program, size, holds[1], workdir)
    frames = long[1] - short[1]
    if short[1] == 0 or frames <= 0:
        raise MeasureError(f"callgrind counted no presented frames at {size_name(size)} "
                           f"(calls from {FRAME_CALLER} to a ::Present: {short[1]}, {long[1]})")
    return {
        "instructions_per_frame": (long[0] - short[0]) / frames,
        "present_instructions_per_frame": (long[2] - short[2]) / frames,
        "frames_counted": [short[1], long[1]],
        "present_function": long[3],
    }


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def against_session(build, size, settle, window, watch_ms, program, pinning=None):
    """Saver + X per frame of another build of the saver."""
    run = run_session(build, size, settle, window, watch_ms, [program, "/s"], pinning)
    return per_frame_us(run["saver_cpu"] + run["x_cpu"])


FLOOR_RECORD_S = 4.0  # the record's length after the first frame; put_floor skips its first second
WAYLAND_RECORD_S = 6.0  # the same on sway; its first second is dropped from the record


def measure(build, sizes=None, rounds=3, settle=1.0, window=5.0, watch_ms=800, holds=(3.0, 9.0),
            callgrind=True, references=None, program=None, floor=True, against=None, wayland=True, wayland_floor=True,
            pinning=None, log=None):
    log = log or (lambda *args, **kwargs: print(*args, file=sys.stderr, **kwargs))
    sizes = sizes or DEFAULT_SIZES
    program = program or os.path.join(build, "src", "quorvalin")
    references = REFERENCES if references is None else references
    hacks = {name: os.path.join(HACKS, name) for name in references}
    missing = [name for name, path in hacks.items() if not os.access(path, os.X_OK)]
    for name in missing:
        log(f"  reference {name}: skipped, no {hacks[name]} (xscreensaver-data-extra)", flush=True)
        del hacks[name]
    samples = {size: [] for size in sizes}
    reference_samples = {(name, size): [] for name in hacks for size in sizes}
    floor_samples = {size: [] for size in sizes}
    rewritten_samples = {size: [] for size in sizes}
    against_samples = {size: [] for size in sizes}
    wayland_samples = {size: [] for size in sizes}
    wayland_against_samples = {size: [] for size in sizes}
    if wayland:
        import wayland_running
        if not wayland_running.available():
            log("  the Wayland host: skipped, no sway, grim or setpriv (scripts/install-deps)", flush=True)
            wayland = False
    wayland_floor = wayland and wayland_floor
    wayland_floor_samples = {size: [] for size in sizes}
    with tempfile.TemporaryDirectory(prefix="quorvalin-floor-") as records:
        recorded = {}
        if floor:
            for size in sizes:
                log(f"  recording what the saver sends: {size_name(size)}", flush=True)
                path = os.path.join(records, f"{size_name(size)}.puts")
                recorded[size] = (path, record_presentation(build, program, size, FLOOR_RECORD_S, path))
        damage = {}
        if wayland_floor:
            for size in sizes:
                log(f"  recording what the saver commits on sway: {size_name(size)}", flush=True)
                path = os.path.join(records, f"{size_name(size)}.damage")
                damage[size] = (path, wayland_running.record_damage(size, WAYLAND_RECORD_S, program, path))
        for r in range(rounds):
            order = sizes[r % len(sizes):] + sizes[:r % len(sizes)]
            for size in order:
                log(f"  round {r + 1}/{rounds}: {size_name(size)}", flush=True)
                # The other build goes first in every other round, so that
                # neither always comes first.
                if against and r % 2:
                    against_samples[size].append(
                        against_session(build, size, settle, window, watch_ms, against, pinning))
                # The Wayland host beside the X host in the same round, first
                # in every other round.
                # The Wayland floor beside the saver on sway: first of the
                # three in every other round, last in the others.
                if wayland_floor and r % 2:
                    wayland_floor_samples[size].append(
                        wayland_running.floor_session(build, size, settle, window, damage[size][0],
                                                      pinning=pinning))
                if wayland and r % 2:
                    wayland_samples[size].append(wayland_running.run_session(size, settle, window, program, pinning))
                # The other program's Wayland host next to this one's,
                # neither always first.
                if wayland and against:
                    wayland_against_samples[size].append(
                        wayland_running.run_session(size, settle, window, against, pinning))
                run = run_session(build, size, settle, window, watch_ms, [program, "/s"], pinning)
                if wayland and not r % 2:
                    wayland_samples[size].append(wayland_running.run_session(size, settle, window, program, pinning))
                if wayland_floor and not r % 2:
                    wayland_floor_samples[size].append(
                        wayland_running.floor_session(build, size, settle, window, damage[size][0],
                                                      pinning=pinning))
                del run["said"]
                samples[size].append(against_copy_floor(build, size, run))
                if against and not r % 2:
                    against_samples[size].append(
                        against_session(build, size, settle, window, watch_ms, against, pinning))
                if size in recorded:
                    floor_samples[size].append(floor_session(build, size, settle, window, recorded[size][0], pinning))
                    rewritten_samples[size].append(
                        floor_session(build, size, settle, window, recorded[size][0], pinning, rewrite=True))
                for name, path in hacks.items():
                    ref = run_session(build, size, settle, window, watch_ms, [path, "-root"], pinning)
                    del ref["said"]
                    reference_samples[(name, size)].append(ref)
    counts = {}
    if callgrind and shutil.which("valgrind"):
        for size in sizes:
            log(f"  callgrind: {size_name(size)}", flush=True)
            counts[size] = instructions_per_frame(build, program, size, holds)

    rows = []
    for size in sizes:
        runs = samples[size]
        row = {"size": size_name(size)}
        for key in ("saver_cpu", "x_cpu", "saver_sleeps_per_frame", "x_sleeps_per_frame", "first_frame_ms",
                    "poll_median_ms", "peak_rss_kib"):
            row[key] = median(run[key] for run in runs)
        # Each box can only fall short of the picture: the largest is nearest.
        row["scale"] = max((run["scale"] for run in runs if run["scale"] is not None), default=None)
        row["sum_cpu"] = median(run["saver_cpu"] + run["x_cpu"] for run in runs)
        row["poll_max_ms"] = max(run["poll_max_ms"] for run in runs)
        row["first_frame_runs_ms"] = [run["first_frame_ms"] for run in runs]
        if BASE in samples:
            def ratio(value):
                pairs = [(value(run), value(base)) for run, base in zip(runs, samples[BASE])]
                return median(a / b if b > 0 else None for a, b in pairs)
            row["saver_ratio"] = ratio(lambda run: run["saver_cpu"])
            row["x_ratio"] = ratio(lambda run: run["x_cpu"])
            row["sum_ratio"] = ratio(lambda run: run["saver_cpu"] + run["x_cpu"])
        for key in ("changed_per_frame", "frames_seen_per_s", "watch_poll_median_ms", "copy_us",
                    "copy_into_framebuffer_us", "frame_us", "copies_per_frame"):
            row[key] = median(run[key] for run in runs)
        row["against"] = None
        if against:
            others = against_samples[size]
            # This program's saver + X over the other's, round by round.
            ratios = [run["frame_us"] / other if other > 0 else None for run, other in zip(runs, others)]
            row["against"] = {"frame_us": median(others), "ratio": median(ratios), "ratio_rounds": ratios}
        row["wayland"] = None
        if wayland:
            others = wayland_samples[size]
            row["wayland"] = {key: median(other[key] for other in others)
                              for key in ("saver_cpu", "compositor_cpu", "peak_rss_kib", "first_frame_ms")}
            row["wayland"]["sigterm_max_ms"] = max(other["sigterm_ms"] for other in others)
            row["wayland"]["sum_cpu"] = median(other["saver_cpu"] + other["compositor_cpu"] for other in others)
            row["wayland"]["peak_rss_max_kib"] = max(other["peak_rss_kib"] for other in others)
            # Saver + sway over saver + Xvfb with the X host, round by round.
            to_x = [(other["saver_cpu"] + other["compositor_cpu"]) / (run["saver_cpu"] + run["x_cpu"])
                    if run["saver_cpu"] + run["x_cpu"] > 0 else None for run, other in zip(runs, others)]
            row["wayland"]["to_x"] = median(to_x)
            row["wayland"]["to_x_rounds"] = to_x
            row["wayland"]["against_rounds"] = None
            if against:
                # Saver + sway over the other program's saver + sway, round by round.
                row["wayland"]["against_rounds"] = [
                    (mine["saver_cpu"] + mine["compositor_cpu"]) / (theirs["saver_cpu"] + theirs["compositor_cpu"])
                    if theirs["saver_cpu"] + theirs["compositor_cpu"] > 0 else None
                    for mine, theirs in zip(others, wayland_against_samples[size])]
                row["wayland"]["against_saver_cpu"] = median(t["saver_cpu"] for t in wayland_against_samples[size])
                row["wayland"]["against_compositor_cpu"] = median(
                    t["compositor_cpu"] for t in wayland_against_samples[size])
        row["wayland_floor"] = None
        if wayland_floor:
            floors, others = wayland_floor_samples[size], wayland_samples[size]
            row["wayland_floor"] = {key: median(f[key] for f in floors)
                                    for key in ("client_cpu", "compositor_cpu", "waited_share", "commits_per_s")}
            row["wayland_floor"]["buffers_max"] = max((f["buffers"] or 0) for f in floors)
            row["wayland_floor"]["sum_cpu"] = median(f["client_cpu"] + f["compositor_cpu"] for f in floors)
            row["wayland_floor"]["committed"] = damage[size][1]
            # Round by round: the saver + sway over the floor + sway; sway
            # with the floor over the saver + sway (what of the saver's
            # total no client avoids); the floor + sway over the X host +
            # Xvfb.
            row["wayland_floor"]["saver_to_floor"] = median(
                (o["saver_cpu"] + o["compositor_cpu"]) / (f["client_cpu"] + f["compositor_cpu"])
                if f["client_cpu"] + f["compositor_cpu"] > 0 else None for f, o in zip(floors, others))
            row["wayland_floor"]["sway_share"] = median(
                f["compositor_cpu"] / (o["saver_cpu"] + o["compositor_cpu"])
                if o["saver_cpu"] + o["compositor_cpu"] > 0 else None for f, o in zip(floors, others))
            row["wayland_floor"]["floor_to_x"] = median(
                (f["client_cpu"] + f["compositor_cpu"]) / (run["saver_cpu"] + run["x_cpu"])
                if run["saver_cpu"] + run["x_cpu"] > 0 else None for f, run in zip(floors, runs))
        row["floor"] = None
        if size in recorded:
            floors = floor_samples[size]
            row["floor"] = {key: median(run[key] for run in floors)
                            for key in ("client_cpu", "x_cpu", "frame_us", "x_us", "late_share")}
            row["floor"]["sent"] = recorded[size][1]
            # Against the warm copy of the same round's changed bytes, and
            # the saver's saver + X over the floor's, round by round.
            row["floor"]["copies_per_frame"] = median(
                f["frame_us"] / run["copy_us"] if run["copy_us"] else None for f, run in zip(floors, runs))
            row["floor"]["x_copies_per_frame"] = median(
                f["x_us"] / run["copy_us"] if run["copy_us"] else None for f, run in zip(floors, runs))
            row["floor"]["saver_to_floor_rounds"] = [
                run["frame_us"] / f["frame_us"] if f["frame_us"] > 0 else None for f, run in zip(floors, runs)]
            row["floor"]["saver_to_floor"] = median(row["floor"]["saver_to_floor_rounds"])
            # The same rectangles, their pixels written afresh each frame.
            rewritten = rewritten_samples[size]
            row["floor"]["rewritten"] = {key: median(run[key] for run in rewritten)
                                         for key in ("client_us", "x_us", "frame_us", "late_share")}
            row["floor"]["saver_to_rewritten_rounds"] = [
                run["frame_us"] / f["frame_us"] if f["frame_us"] > 0 else None for f, run in zip(rewritten, runs)]
            row["floor"]["saver_to_rewritten"] = median(row["floor"]["saver_to_rewritten_rounds"])
        row["references"] = {}
        for name in hacks:
            ref = reference_samples[(name, size)]
            row["references"][name] = {
                "sum_cpu": median(run["saver_cpu"] + run["x_cpu"] for run in ref),
                "program_cpu": median(run["saver_cpu"] for run in ref),
                "x_cpu": median(run["x_cpu"] for run in ref),
                # The saver's saver + X over the reference's, round by round.
                "saver_to_reference_rounds": [
                    (run["saver_cpu"] + run["x_cpu"]) / (other["saver_cpu"] + other["x_cpu"])
                    if other["saver_cpu"] + other["x_cpu"] > 0 else None
                    for run, other in zip(runs, ref)],
            }
            row["references"][name]["saver_to_reference"] = median(
                row["references"][name]["saver_to_reference_rounds"])
        row.update(counts.get(size, {}))
        rows.append(row)
    return {
        "rounds": rounds, "settle_s": settle, "window_s": window, "watch_ms": watch_ms,
        "callgrind_holds_s": list(holds) if counts else None,
        "frames_counted_as": f"calls from {FRAME_CALLER} to the host's Present (callgrind call counts)",
        "refresh_hz": REFRESH_HZ, "references": list(hacks), "program": program, "floor": floor,
        "against": against, "wayland": wayland, "wayland_floor": wayland_floor, "pinning": pinning,
        "sizes": rows,
    }


def fmt(value, layout, missing="n/a"):
    """value written with the format layout, or missing when there is none."""
    return missing if value is None else format(value, layout)


def print_table(result, out=print):
    out(f"the running saver, full screen on its own Xvfb, paced by itself at the refresh "
        f"({result['rounds']} rounds interleaved, medians)")
    header = (f"  {'size':>9} {'scale':>5} {'saver CPU':>9} {'X CPU':>6} {'sum':>6} {'sum/640':>7} "
              f"{'sleeps/frame':>12} {'first frame ms':>14} {'poll med/max ms':>15} {'peak RSS':>8} "
              f"{'instr/frame':>12} {'in Present':>11}")
    out(header)
    for row in result["sizes"]:
        out(f"  {row['size']:>9} {fmt(row['scale'], '.2f'):>5} {fmt(row['saver_cpu'], '.1f') + ' %':>9} "
            f"{fmt(row['x_cpu'], '.1f') + ' %':>6} {fmt(row['sum_cpu'], '.1f') + ' %':>6} "
            f"{fmt(row.get('sum_ratio'), '.2f') + ' x':>7} "
            f"{fmt(row['saver_sleeps_per_frame'], '.2f') + ' / ' + fmt(row['x_sleeps_per_frame'], '.2f'):>12} "
            f"{fmt(row['first_frame_ms'], '.0f'):>14} "
            f"{fmt(row['poll_median_ms'], '.1f') + ' / ' + fmt(row['poll_max_ms'], '.1f'):>15} "
            f"{fmt(row['peak_rss_kib'] / 1024, '.1f') + ' MiB':>8} "
            f"{fmt(row.get('instructions_per_frame'), ',.0f'):>12} "
            f"{fmt(row.get('present_instructions_per_frame'), ',.0f'):>11}")
    out(f"  CPU: the time every thread ran (/proc/<pid>/task/*/schedstat, ns) over {result['window_s']:g} s after "
        f"the first frame, {result['settle_s']:g} s settle, % of one core; sum/640: saver + X against 640x480 in "
        "the same round")
    out(f"  sleeps/frame: the saver's and the X server's voluntary context switches over the window "
        f"(/proc/<pid>/task/*/status), / the frames it spans at {result['refresh_hz']} Hz: the wake-ups a frame costs")
    out("  scale: the picture's extent on screen / 640x480, from the box of every non-black pixel seen "
        f"in {result['watch_ms']:g} ms after the first frame (centred; largest of the rounds)")
    out("  first frame: exec to the first XShm screenshot of the root with a non-black pixel; "
        "poll: median and largest time between two screenshots")
    out("  peak RSS: VmHWM just before SIGTERM")
    if result["callgrind_holds_s"]:
        short, long = result["callgrind_holds_s"]
        out(f"  instr/frame: callgrind, (run held {long:g} s - run held {short:g} s after the first frame) / "
            f"frames between; a frame counted as one of the {result['frames_counted_as']}; "
            "in Present: that call's inclusive share")
    else:
        out("  instr/frame: n/a (valgrind missing or not asked for)")
    print_floor_table(result, out)


def print_floor_table(result, out=print):
    names = result["references"]
    out("")
    out("against the copy floor and XScreenSaver's hacks (same rounds, medians)")
    header = (f"  {'size':>9} {'changed px/frame':>16} {'frames seen/s':>13} {'memcpy us':>9} "
              f"{'saver+X us/frame':>16} {'/ memcpy':>8} {'saver+X':>7}")
    for name in names:
        header += f" {name + '+X':>13} {'ratio':>5}"
    out(header)
    for row in result["sizes"]:
        line = (f"  {row['size']:>9} {fmt(row['changed_per_frame'], ',.0f'):>16} "
                f"{fmt(row['frames_seen_per_s'], '.1f'):>13} {fmt(row['copy_us'], '.1f'):>9} "
                f"{fmt(row['frame_us'], '.0f'):>16} {fmt(row['copies_per_frame'], '.1f') + ' x':>8} "
                f"{fmt(row['sum_cpu'], '.1f') + ' %':>7}")
        for name in names:
            ref = row["references"][name]
            line += f" {fmt(ref['sum_cpu'], '.1f') + ' %':>13} {fmt(ref['saver_to_reference'], '.2f'):>5}"
        out(line)
    out(f"  changed px/frame: pixels that differ between consecutive screenshots of the root while watching, "
        f"summed, / the frames the watch spans at {result['refresh_hz']} Hz; frames seen/s: runs of changing "
        "screenshots a second (a check on the pace; close frames can merge into one run)")
    out("  memcpy: bench/copy_floor, median of one warm memcpy of 4 bytes a changed pixel, right after the session; "
        f"saver+X us/frame: their CPU over the window / {result['refresh_hz']}; / memcpy: the one over the other")
    out("  name+X: the hack on the root of its own Xvfb, its CPU + the X server's (% of one core), same settle and "
        "window; ratio: the saver's saver+X / the hack's, round by round")
    if result.get("floor"):
        print_presentation_floor(result, out)
    if result.get("against"):
        print_against(result, out)
    if result.get("wayland"):
        print_wayland(result, out)
    if result.get("wayland_floor"):
        print_wayland_floor(result, out)
    print_ratios(result, out)


def spread(values):
    """The median of the rounds' ratios, with the least and the largest."""
    values = [v for v in values if v is not None]
    if not values:
        return "n/a"
    return f"{median(values):.2f} ({min(values):.2f}-{max(values):.2f})"


def print_ratios(result, out=print):
    """The ratios a change is judged by, per size, each with the range of
    its rounds: on a shared machine a difference inside that range is not
    one the run has shown."""
    names = result["references"]
    columns = (["saver+X / floor", "/ rewritten floor"] if result.get("floor") else []) + [f"/ {name}+X" for name in names] + (
        ["/ other build"] if result.get("against") else [])
    if not columns:
        return
    out("")
    out(f"the ratios, per size: median of the {result['rounds']} rounds' ratios (least-largest), each taken "
        "within one round")
    out(f"  {'size':>9} " + " ".join(f"{column:>19}" for column in columns))
    for row in result["sizes"]:
        cells = []
        if result.get("floor"):
            cells.append(spread(row["floor"]["saver_to_floor_rounds"]) if row["floor"] else "n/a")
            cells.append(spread(row["floor"]["saver_to_rewritten_rounds"]) if row["floor"] else "n/a")
        for name in names:
            cells.append(spread(row["references"][name]["saver_to_reference_rounds"]))
        if result.get("against"):
            cells.append(spread(row["against"]["ratio_rounds"]))
        out(f"  {row['size']:>9} " + " ".join(f"{cell:>19}" for cell in cells))
    pinning = result.get("pinning")
    if pinning:
        helper = "unpinned" if pinning["helper"] is None else f"on core {pinning['helper']}"
        out(f"  pinned (taskset): the X server on core {pinning['server']}, the measured programs on core "
            f"{pinning['program']}, bench/first_frame {helper}" +
            ("; sway as the X server, the saver on it as the programs" if result.get("wayland") else ""))
    else:
        out("  not pinned (--cpus pins them)")


def print_wayland(result, out=print):
    out("")
    out("the Wayland host on sway headless (pixman), against the X host on Xvfb (same rounds, medians)")
    out(f"  {'size':>9} {'saver CPU':>9} {'sway CPU':>8} {'sum':>7} {'X host+Xvfb':>11} {'ratio':>6} "
        f"{'peak RSS':>8} {'(max)':>8} {'X host RSS':>10} {'first frame ms':>14} {'SIGTERM ms (max)':>16}")
    for row in result["sizes"]:
        w = row["wayland"]
        out(f"  {row['size']:>9} {fmt(w['saver_cpu'], '.1f') + ' %':>9} {fmt(w['compositor_cpu'], '.1f') + ' %':>8} "
            f"{fmt(w['sum_cpu'], '.1f') + ' %':>7} {fmt(row['sum_cpu'], '.1f') + ' %':>11} "
            f"{fmt(w['to_x'], '.2f') + ' x':>6} {fmt(w['peak_rss_kib'] / 1024, '.1f') + ' MiB':>8} "
            f"{fmt(w['peak_rss_max_kib'] / 1024, '.1f') + ' MiB':>8} "
            f"{fmt(row['peak_rss_kib'] / 1024, '.1f') + ' MiB':>10} {fmt(w['first_frame_ms'], '.0f'):>14} "
            f"{fmt(w['sigterm_max_ms'], '.1f'):>16}")
    out(f"  {'size':>9} {'ratio (rounds)':>19}" + (f" {'÷ other build (rounds)':>23} {'its saver, sway':>15}"
                                                    if result.get("against") else ""))
    for row in result["sizes"]:
        w = row["wayland"]
        line = f"  {row['size']:>9} {spread(w.get('to_x_rounds') or []):>19}"
        if result.get("against") and w.get("against_rounds") is not None:
            line += (f" {spread(w['against_rounds']):>23} "
                     f"{fmt(w['against_saver_cpu'], '.1f') + ', ' + fmt(w['against_compositor_cpu'], '.1f') + ' %':>15}")
        out(line)
    out("  sway headless, one output of the size at 60 Hz, no Xwayland, the saver given WAYLAND_DISPLAY alone; "
        "CPU as above (schedstat over the same settle and window); ratio: saver + sway over saver + Xvfb with the "
        "X host, round by round; peak RSS: the saver's VmHWM before SIGTERM (median, largest); first frame: start "
        "to the first screencopy (grim) of more than one colour, as fine as a grim run; SIGTERM: from the signal to "
        "the saver's end, the longest of the rounds; ÷ other build: saver + sway over the --against program's saver + "
        "sway in the same round")


def print_against(result, out=print):
    out("")
    out(f"against another build, measured in the same rounds: {result['against']}")
    out(f"  {'size':>9} {'saver+X us/frame':>16} {'other us/frame':>14} {'ratio':>6}")
    for row in result["sizes"]:
        other = row["against"]
        out(f"  {row['size']:>9} {fmt(row['frame_us'], '.0f'):>16} {fmt(other['frame_us'], '.0f'):>14} "
            f"{fmt(other['ratio'], '.3f'):>6}")
    out("  ratio: this program's saver + X over the other's, round by round (median)")


def print_presentation_floor(result, out=print):
    out("")
    out("the presentation floor: exactly the saver's rectangles sent again by a client that computes nothing "
        "(same rounds, medians)")
    out(f"  {'size':>9} {'sent px/frame':>13} {'of them changed':>15} {'rects':>6} {'syncs':>5} {'memcpy warm':>11} "
        f"{'into fb':>8} "
        f"{'saver+X us':>10} {'/ warm':>7} {'floor us':>8} {'X us':>6} {'/ warm':>7} {'X / warm':>8} "
        f"{'saver+X/floor':>13} {'late':>5}")
    for row in result["sizes"]:
        floor = row["floor"]
        if not floor:
            continue
        sent = floor["sent"]
        out(f"  {row['size']:>9} {fmt(sent['pixels_per_frame'], ',.0f'):>13} "
            f"{fmt(sent.get('changed_pixels_per_frame'), ',.0f'):>15} {fmt(sent['rectangles_per_frame'], '.1f'):>6} "
            f"{fmt(sent['syncs_per_frame'], '.2f'):>5} {fmt(row['copy_us'], '.1f'):>11} "
            f"{fmt(row['copy_into_framebuffer_us'], '.1f'):>8} {fmt(row['frame_us'], '.0f'):>10} "
            f"{fmt(row['copies_per_frame'], '.1f') + ' x':>7} {fmt(floor['frame_us'], '.0f'):>8} "
            f"{fmt(floor['x_us'], '.0f'):>6} {fmt(floor['copies_per_frame'], '.1f') + ' x':>7} "
            f"{fmt(floor['x_copies_per_frame'], '.1f') + ' x':>8} {fmt(floor['saver_to_floor'], '.2f') + ' x':>13} "
            f"{fmt(100 * floor['late_share'] if floor['late_share'] is not None else None, '.1f') + ' %':>5}")
    out("  sent px/frame, rects, syncs: per frame of what the saver sent (recorded from the running saver by "
        "bench/record_puts; syncs: XSync within a frame); of them changed: those that differ from what the window "
        "showed there (exact, the same frames)")
    out("  memcpy warm: as above (both sides cached); into fb: the same bytes copied each time to the next part of "
        "a buffer the size of the screen's framebuffer (source warm)")
    out("  floor us: bench/put_floor's CPU + the X server's per frame while it sends those rectangles at "
        f"{result['refresh_hz']} Hz by XShmPutImage from pixels prepared once; X us: the X server's alone; "
        "/ warm: over the warm memcpy of the same round; late: frames put_floor sent more than a frame late")
    out("")
    out("where each one's time goes, us a frame (medians): the program's own, the X server's")
    out(f"  {'size':>9} {'saver':>6} {'X':>6} {'floor':>6} {'X':>6} {'rewritten floor':>15} {'X':>6} "
        f"{'saver at 1.3 x floor':>20}")
    for row in result["sizes"]:
        floor = row["floor"]
        if not floor:
            continue
        rewritten = floor["rewritten"]
        saver_us, x_us = per_frame_us(row["saver_cpu"]), per_frame_us(row["x_cpu"])
        budget = 1.3 * floor["frame_us"] - x_us if floor["frame_us"] is not None else None
        out(f"  {row['size']:>9} {fmt(saver_us, '.0f'):>6} {fmt(x_us, '.0f'):>6} "
            f"{fmt(per_frame_us(floor['client_cpu']), '.0f'):>6} {fmt(floor['x_us'], '.0f'):>6} "
            f"{fmt(rewritten['client_us'], '.0f'):>15} {fmt(rewritten['x_us'], '.0f'):>6} {fmt(budget, '.0f'):>20}")
    out("  rewritten floor: put_floor --rewrite, the same rectangles with their pixels written into the shared "
        "memory afresh each frame, as a program that makes them must (its own part is that write); saver at 1.3 x "
        "floor: what the saver's own part may cost for saver + X to be 1.3 x the floor, with the X server's part "
        "as measured beside it")


def print_wayland_floor(result, out=print):
    out("")
    out("the Wayland floor: the saver's recorded commits committed again on sway by a client that computes nothing "
        "(same rounds, medians)")
    out(f"  {'size':>9} {'rects':>5} {'px/commit':>9} {'commits/s':>9} {'floor/s':>7} {'bufs':>4} {'saver':>6} "
        f"{'sway':>6} {'floor':>6} "
        f"{'sway':>6} {'X host':>6} {'Xvfb':>6} {'saver+sway/floor+sway':>21} {'sway share':>10} "
        f"{'floor+sway/X':>12} {'waited':>6}")
    for row in result["sizes"]:
        f, w = row["wayland_floor"], row["wayland"]
        if not f:
            continue
        sent = f["committed"]
        pct = lambda v: fmt(v, '.2f') + ' %'  # noqa: E731
        out(f"  {row['size']:>9} {fmt(sent['rectangles_per_frame'], '.1f'):>5} "
            f"{fmt(sent['pixels_per_frame'], ',.0f'):>9} {fmt(sent['commits_per_s'], '.1f'):>9} "
            f"{fmt(f['commits_per_s'], '.1f'):>7} {f['buffers_max']:>4} {pct(w['saver_cpu']):>6} {pct(w['compositor_cpu']):>6} {pct(f['client_cpu']):>6} "
            f"{pct(f['compositor_cpu']):>6} {pct(row['saver_cpu']):>6} {pct(row['x_cpu']):>6} "
            f"{fmt(f['saver_to_floor'], '.2f') + ' x':>21} {fmt(100 * f['sway_share'] if f['sway_share'] is not None else None, '.0f') + ' %':>10} "
            f"{fmt(f['floor_to_x'], '.2f') + ' x':>12} "
            f"{fmt(100 * f['waited_share'] if f['waited_share'] is not None else None, '.1f') + ' %':>6}")
    out("  rects, px/commit, commits/s: the saver's commits on sway as recorded (WAYLAND_DEBUG=client, the first "
        "second dropped): damage_buffer rectangles and their pixels per commit (overlaps counted twice), and the "
        "pace; floor/s: the floor's commits a second from its first frame to SIGTERM; bufs: the most buffers it made")
    out("  saver, sway: the saver and sway with it (as above); floor, sway: bench/wayland_floor and sway with it, "
        "committing those rectangles in a loop on the same surfaces and buffers, one commit a frame callback; "
        "X host, Xvfb: the X host and its server")
    out("  saver+sway/floor+sway: round by round; sway share: sway with the floor over saver + sway, the part of "
        "the saver's total no client avoids; floor+sway/X: the floor's total over the X host + Xvfb; waited: "
        "commits that waited for a buffer to come back")
