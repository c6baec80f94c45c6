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
"""
import glob
import os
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
    """sway headless with one output of that size, run as the test user."""

    def __init__(self, size):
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
            self.account.prefix + ["sway", "--config", config],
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


def run_session(size, settle, window, program):
    """One saver on a fresh sway at that size: its and sway's CPU, its peak
    RSS and its first frame."""
    sway = Sway(size)
    try:
        staged = compositors.stage_program(program, os.path.join(sway.runtime, "stage"))
        err = open(os.path.join(sway.runtime, "saver.err"), "w+b")
        started = time.monotonic()
        saver = subprocess.Popen(sway.account.prefix + [staged, "/s"], env=sway.client_env(),
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err, cwd=sway.runtime,
                                 start_new_session=True)
        try:
            deadline = started + running.START_TIMEOUT
            while not sway.pictured():
                if saver.poll() is not None or time.monotonic() > deadline:
                    err.seek(0)
                    raise running.MeasureError(f"no first frame on sway at {running.size_name(size)}: "
                                               f"{err.read().decode(errors='replace')[-1500:]}")
                time.sleep(0.005)
            first = time.monotonic() - started
            time.sleep(settle)
            saver0, sway0, t0 = running.cpu_seconds(saver.pid), running.cpu_seconds(sway.pid), time.monotonic()
            time.sleep(window)
            saver1, sway1, t1 = running.cpu_seconds(saver.pid), running.cpu_seconds(sway.pid), time.monotonic()
            peak = running.peak_rss_kib(saver.pid)
        finally:
            sent = time.monotonic()
            if saver.poll() is None:
                saver.send_signal(signal.SIGTERM)
            try:
                code = saver.wait(timeout=10)
                ended = time.monotonic() - sent
            except subprocess.TimeoutExpired:
                saver.kill()
                code = saver.wait()
        err.seek(0)
        said = err.read().decode(errors="replace").strip()
        err.close()
        if code != 0:
            raise running.MeasureError(f"the saver on sway did not end cleanly at {running.size_name(size)} "
                                       f"({code}): {said[-1500:]}")
    finally:
        sway.close()
    return {
        "saver_cpu": 100 * (saver1 - saver0) / (t1 - t0),
        "compositor_cpu": 100 * (sway1 - sway0) / (t1 - t0),
        "peak_rss_kib": peak,
        "first_frame_ms": 1000 * first,
        "sigterm_ms": 1000 * ended,
    }
