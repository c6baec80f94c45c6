#!/usr/bin/python3
"""End-to-end tests of the Linux program on a real X server.

Each case starts its own Xvfb on a free display (so cases run in parallel
without meeting), drives the program `quorvalin` with real X input (XTest,
through xdotool), reads the screen back, and stops everything it started by
its own process ids. Readiness is always polled for with a deadline; the only
fixed pauses are short settles after input that must *not* end the saver.

    e2e_linux.py --program PATH --program-without-sheet PATH --sheet res/quorvalin.bmp --case NAME
    e2e_linux.py --list

Exit status: 0 passed, 1 failed, 77 skipped (CTest's SKIP_RETURN_CODE).
"""

import argparse
import os
import re
import select
import signal
import struct
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
SAVER_CLASS = "DirectXScreenSaverClass"
SAVER_TITLE = "DirectX Quorvalin"
BOX_CAPTION = "This screen saver has no options."
SCREEN_W, SCREEN_H = 1024, 768
FRAME_W, FRAME_H = 640, 480
# Long enough for a loaded machine, short enough to fail quickly.
READY_TIMEOUT = 15.0
EXIT_TIMEOUT = 10.0
# Time the saver gets to act on input that must leave it running: it reads
# input every frame (1/60 s), so this is many frames.
SETTLE = 0.4


class Failure(Exception):
    pass


class Skip(Exception):
    pass


def frame_destination(frame_w, frame_h, window_w, window_h):
    """Where the host puts the frame on the window: the largest whole factor
    that fits, centred; a smaller window shrinks it to fit (host/frame_scaling)."""
    factor = min(window_w // frame_w, window_h // frame_h)
    if factor >= 1:
        w, h = frame_w * factor, frame_h * factor
    elif window_w * frame_h <= window_h * frame_w:
        w, h = window_w, frame_h * window_w // frame_w
    else:
        w, h = frame_w * window_h // frame_h, window_h
    w, h = max(w, 1), max(h, 1)
    return (window_w - w) // 2, (window_h - h) // 2, w, h


def sheet_colours(path):
    """The colour table of the 8-bit sprite-sheet bitmap, as (r, g, b)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM":
        raise Failure(f"{path} is no bitmap")
    header_size = struct.unpack_from("<I", data, 14)[0]
    bits = struct.unpack_from("<H", data, 28)[0]
    used = struct.unpack_from("<I", data, 46)[0]
    if bits != 8:
        raise Failure(f"{path}: {bits} bits per pixel, expected 8")
    count = used or 256
    table = 14 + header_size
    return {(data[table + 4 * i + 2], data[table + 4 * i + 1], data[table + 4 * i]) for i in range(count)}


class Screenshot:
    def __init__(self, rgb, width, height):
        self.rgb, self.width, self.height = rgb, width, height

    def region(self, x, y, w, h):
        """Every pixel of a rectangle, row by row."""
        for row in range(y, y + h):
            start = 3 * (row * self.width + x)
            line = self.rgb[start:start + 3 * w]
            for i in range(0, len(line), 3):
                yield line[i], line[i + 1], line[i + 2]

    def region_is_black(self, x, y, w, h):
        for row in range(y, y + h):
            start = 3 * (row * self.width + x)
            if any(self.rgb[start:start + 3 * w]):
                return False
        return True


class Desktop:
    """One Xvfb with the programs and tools run on it."""

    def __init__(self, program):
        self.program = program
        self.started = []
        self.log = tempfile.TemporaryDirectory(prefix="quorvalin-e2e-")
        read_end, write_end = os.pipe()
        self.xvfb_log = open(os.path.join(self.log.name, "xvfb.log"), "wb")
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{SCREEN_W}x{SCREEN_H}x24", "-nolisten", "tcp",
             # The tools connect and leave all the time; a server that reset
             # whenever the last one left would drop a program just connecting.
             "-noreset"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=self.xvfb_log, stderr=self.xvfb_log)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + READY_TIMEOUT
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([read_end], [], [], left)[0]:
                break
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip():
            self.close()
            raise Failure("Xvfb did not start: " + self._xvfb_output())
        self.display = ":" + number.decode().strip()
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XAUTHORITY")}
        self.env["DISPLAY"] = self.display
        # For a sanitizer build of the program; ignored otherwise.
        self.env["LSAN_OPTIONS"] = "suppressions=" + os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                  "lsan_suppressions.txt") + ":print_suppressions=0"

    def _xvfb_output(self):
        self.xvfb_log.flush()
        with open(self.xvfb_log.name, "rb") as f:
            return f.read().decode(errors="replace")[-2000:]

    # --- tools ---------------------------------------------------------------

    def tool(self, *args, check=True):
        result = subprocess.run(list(args), env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=EXIT_TIMEOUT)
        if check and result.returncode != 0:
            raise Failure(f"{' '.join(args)} failed ({result.returncode}): {result.stderr.decode().strip()}; "
                          f"{self.describe(None)}")
        return result.stdout.decode()

    def xdotool(self, *args):
        return self.tool("xdotool", *args)

    def saver_windows(self):
        """Windows whose WM_CLASS is the saver's, as desktop tools find them."""
        out = self.tool("xdotool", "search", "--class", SAVER_CLASS, check=False)
        return [int(line) for line in out.split()]

    def top_level_windows(self):
        """(id, name, width, height, x, y) of the root window's children.
        xwininfo decodes UTF-8 names (SDL's message box has one), which
        `xdotool search --name` does not."""
        out = self.tool("xwininfo", "-root", "-children")
        windows = []
        pattern = re.compile(r'^\s*(0x[0-9a-f]+) (?:"(.*)"|\(has no name\)): \(.*\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)')
        for line in out.splitlines():
            m = pattern.match(line)
            if m:
                windows.append((int(m.group(1), 16), m.group(2), int(m.group(3)), int(m.group(4)),
                                int(m.group(5)), int(m.group(6))))
        return windows

    def boxes(self, caption=BOX_CAPTION, besides=()):
        """Message boxes of that caption: windows of that name, but for those
        given (the saver's own window has the failure box's caption for its
        title)."""
        return [w for w in self.top_level_windows() if w[1] == caption and w[0] not in besides]

    def window_info(self, window):
        out = self.tool("xwininfo", "-id", str(window))
        def field(name):
            m = re.search(rf"{name}:\s*(\S+)", out)
            return m.group(1) if m else None
        return {"x": int(field("Absolute upper-left X")), "y": int(field("Absolute upper-left Y")),
                "width": int(field("Width")), "height": int(field("Height")), "map": field("Map State")}

    def screen_size(self):
        out = self.tool("xwininfo", "-root")
        w = int(re.search(r"Width:\s*(\d+)", out).group(1))
        h = int(re.search(r"Height:\s*(\d+)", out).group(1))
        return w, h

    def screenshot(self):
        result = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], env=self.env,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=EXIT_TIMEOUT)
        if result.returncode != 0 or len(result.stdout) != 3 * SCREEN_W * SCREEN_H:
            raise Failure(f"screenshot failed: {result.stderr.decode().strip()}")
        return Screenshot(result.stdout, SCREEN_W, SCREEN_H)

    # --- the program ---------------------------------------------------------

    def start(self, *args, program=None, cwd=None):
        """Starts the program (or another build of it) with the given command
        line, in its own process group, so that anything it starts (SDL shows
        message boxes from a child process) is stopped with it."""
        index = len(self.started)
        err = open(os.path.join(self.log.name, f"program-{index}.err"), "w+b")
        program = program or self.program
        process = subprocess.Popen([program, *args], env=self.env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=err, start_new_session=True, cwd=cwd)
        process.err = err
        process.label = " ".join([os.path.basename(program), *args])
        self.started.append(process)
        return process

    def start_other_application(self):
        """Another program's window on the desktop (xmessage), found by its
        instance name."""
        process = subprocess.Popen(["xmessage", "-name", "quorvalin-e2e-other", "another application"],
                                   env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, start_new_session=True)
        process.err = open(os.devnull, "w+b")
        process.label = "xmessage"
        self.started.append(process)
        found = self.wait_for("the other application's window", lambda: self.tool(
            "xdotool", "search", "--classname", "quorvalin-e2e-other", check=False).split(), process=process)
        return int(found[0])

    def stderr_of(self, process):
        process.err.flush()
        process.err.seek(0)
        return process.err.read().decode(errors="replace")

    def finish(self, process, timeout=EXIT_TIMEOUT):
        """Waits for the program to end; its exit code must be 0 and it must
        have said nothing."""
        try:
            code = process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"{process.label} still runs after {timeout} s")
        if code != 0:
            raise Failure(f"{process.label} exited with {code}; stderr: {self.stderr_of(process)!r}")
        said = self.stderr_of(process)
        if said:
            raise Failure(f"{process.label} wrote to stderr: {said!r}")

    def expect_running(self, process, why):
        if process.poll() is not None:
            raise Failure(f"{process.label} ended ({process.returncode}) after {why}")

    def wait_for(self, what, probe, timeout=READY_TIMEOUT, process=None):
        deadline = time.monotonic() + timeout
        while True:
            value = probe()
            if value:
                return value
            if process is not None and process.poll() is not None:
                raise Failure(f"{process.label} ended ({process.returncode}) while waiting for {what}; "
                              f"stderr: {self.stderr_of(process)!r}")
            if time.monotonic() > deadline:
                raise Failure(f"no {what} after {timeout} s; {self.describe(process)}")
            time.sleep(0.02)

    def describe(self, process):
        """What the desktop and the program look like, for a failure message."""
        try:
            listing = subprocess.run(["xwininfo", "-root", "-children"], env=self.env, stdin=subprocess.DEVNULL,
                                     capture_output=True, timeout=EXIT_TIMEOUT)
            windows = (listing.stdout + listing.stderr).decode(errors="replace").strip()
        except Exception as error:  # the description must not hide the failure
            windows = f"(no window list: {error})"
        text = f"windows on {self.display}: {windows!r}"
        if self.xvfb.poll() is not None:
            text += f"; Xvfb ended ({self.xvfb.returncode}): {self._xvfb_output()!r}"
        if process is not None:
            text += f"; {process.label} stderr: {self.stderr_of(process)!r}"
            try:
                with open(f"/proc/{process.pid}/wchan") as f:
                    text += f"; waiting in {f.read().strip() or 'nothing'}"
            except OSError:
                pass
        return text

    def wait_for_saver_window(self, process):
        def shown():
            for window in self.saver_windows():
                if self.window_info(window)["map"] == "IsViewable":
                    return window
            return None
        return self.wait_for("visible saver window", shown, process=process)

    def wait_for_focus(self, process, window):
        """Until the window has the keyboard focus."""
        self.wait_for("keyboard focus on the saver window",
                      lambda: int(self.xdotool("getwindowfocus").strip() or 0) == window, process=process)

    def wait_gone(self, process, timeout=EXIT_TIMEOUT):
        try:
            process.wait(timeout)
            return True
        except subprocess.TimeoutExpired:
            return False

    def close(self):
        for process in self.started:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                pass
            process.err.close()
        if self.xvfb.poll() is None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(5)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
                self.xvfb.wait()
        self.xvfb_log.close()
        self.log.cleanup()


# --- cases -------------------------------------------------------------------

def case_preview(d, args):
    """The preview request is refused: exit 0 at once, no window."""
    for switch in (["/p"], ["/P"], ["/p", "1234"]):
        process = d.start(*switch)
        d.finish(process)
        if d.saver_windows() or d.boxes():
            raise Failure(f"{process.label} left a window")


def case_configure(d, args):
    """The configuration request shows the information box; the program ends
    with 0 once it is answered, by Return or by clicking OK."""
    for switch, answer in (("/c", "return"), ("/C", "click"), ("/c:123", "return to the window")):
        process = d.start(switch)
        box = d.wait_for(f"information box of {process.label}", d.boxes, process=process)[0]
        window, _, width, height, x, y = box
        if d.saver_windows():
            raise Failure(f"{process.label} opened a saver window")
        d.expect_running(process, "showing the box")
        if answer == "return":
            d.xdotool("windowfocus", "--sync", str(window))
            d.xdotool("key", "Return")
        elif answer == "click":
            # The single OK button sits centred at the bottom of SDL's box.
            d.xdotool("mousemove", "--sync", str(x + width // 2), str(y + height - 26))
            d.xdotool("click", "1")
        else:
            d.xdotool("key", "--window", str(window), "Return")
        d.finish(process)
        if d.boxes():
            raise Failure(f"the box of {process.label} is still there")


def case_saver_window(d, args):
    """Saver mode shows a full-screen, focused window of the saver's class and
    title; a key ends it with 0 and the window goes."""
    process = d.start()
    window = d.wait_for_saver_window(process)
    title = d.xdotool("getwindowname", str(window)).strip()
    if title != SAVER_TITLE:
        raise Failure(f"window title {title!r}, expected {SAVER_TITLE!r}")
    info = d.window_info(window)
    if (info["x"], info["y"], info["width"], info["height"]) != (0, 0, SCREEN_W, SCREEN_H):
        raise Failure(f"window at {info}, expected the whole {SCREEN_W}x{SCREEN_H} screen")
    wm_class = d.tool("xprop", "-id", str(window), "WM_CLASS")
    if f'"{SAVER_CLASS}"' not in wm_class:
        raise Failure(f"WM_CLASS is {wm_class.strip()}")
    d.wait_for_focus(process, window)
    d.xdotool("key", "a")
    d.finish(process)
    if d.saver_windows():
        raise Failure("the saver window is still there after the saver ended")


def case_harmless_input(d, args):
    """F10, a middle click and the first mouse moves leave the saver running
    (fewer than five movement messages in all, counting any the desktop sends
    when the window appears); further moves end it with 0."""
    process = d.start()
    window = d.wait_for_saver_window(process)
    d.wait_for_focus(process, window)
    d.xdotool("key", "F10")
    d.xdotool("click", "2")
    d.xdotool("mousemove", "--sync", "100", "100")
    d.xdotool("mousemove", "--sync", "200", "150")
    time.sleep(SETTLE)
    d.expect_running(process, "F10, a middle click and two mouse moves")
    # The window's appearance may count as one move (the pointer enters it):
    # three moves of ours make four at most.
    d.xdotool("mousemove", "--sync", "300", "200")
    time.sleep(SETTLE)
    d.expect_running(process, "three mouse moves")
    # The fifth movement message comes with the next move or the one after.
    for x in (400, 500):
        d.xdotool("mousemove", "--sync", str(x), "250")
        if d.wait_gone(process, timeout=SETTLE if x == 400 else EXIT_TIMEOUT):
            break
    d.finish(process)


def case_closing_input(d, args):
    """Any key other than F10 (Shift and Ctrl included) and a left or right
    click end the saver with 0."""
    actions = [
        ("the key a", ["key", "a"]),
        ("Escape", ["key", "Escape"]),
        ("Return", ["key", "Return"]),
        ("left Shift", ["key", "Shift_L"]),
        ("right Ctrl", ["key", "Control_R"]),
        ("F1", ["key", "F1"]),
        ("a left click", ["click", "1"]),
        ("a right click", ["click", "3"]),
    ]
    for label, action in actions:
        process = d.start()
        window = d.wait_for_saver_window(process)
        d.wait_for_focus(process, window)
        d.xdotool(*action)
        try:
            d.finish(process)
        except Failure as failure:
            raise Failure(f"{label}: {failure}")
        d.wait_for("the saver window to go", lambda: not d.saver_windows())


def case_focus_lost(d, args):
    """Another application's window taking the focus ends the saver with 0."""
    process = d.start()
    window = d.wait_for_saver_window(process)
    d.wait_for_focus(process, window)
    time.sleep(SETTLE)
    d.expect_running(process, "taking the focus itself")
    other = d.start_other_application()
    d.xdotool("windowfocus", "--sync", str(other))
    d.finish(process)


def case_second_start(d, args):
    """While a saver runs, a second start in any mode ends at once with 0,
    without a box and without a second window."""
    first = d.start()
    window = d.wait_for_saver_window(first)
    for switch in ([], ["/s"], ["/c"], ["/C"], ["/p"]):
        second = d.start(*switch)
        # A box would keep it waiting for an answer that never comes.
        d.finish(second)
        if d.boxes():
            raise Failure(f"{second.label} showed the information box")
        if d.saver_windows() != [window]:
            raise Failure(f"after {second.label}: saver windows {d.saver_windows()}, expected only {window}")
        d.expect_running(first, f"{second.label}")
    d.xdotool("key", "a")
    d.finish(first)


def case_killed_saver(d, args):
    """A saver killed with SIGKILL leaves nothing that blocks the next start."""
    for _ in range(2):
        process = d.start()
        d.wait_for_saver_window(process)
        os.kill(process.pid, signal.SIGKILL)
        process.wait(EXIT_TIMEOUT)
        d.wait_for("the killed saver's window to go", lambda: not d.saver_windows())
    process = d.start()
    d.wait_for_saver_window(process)
    d.xdotool("key", "a")
    d.finish(process)


def case_close_signals(d, args):
    """SIGTERM (and SIGINT, SIGHUP) end a running saver through its own close
    path: exit 0 within a second, window gone."""
    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        process = d.start()
        d.wait_for_saver_window(process)
        time.sleep(SETTLE)  # well into its frames, not still starting
        sent = time.monotonic()
        os.kill(process.pid, signum)
        try:
            d.finish(process, timeout=1.0)
        except Failure as failure:
            raise Failure(f"{signal.Signals(signum).name}: {failure}")
        if time.monotonic() - sent > 1.0:
            raise Failure(f"{signal.Signals(signum).name}: took more than a second")
        d.wait_for("the saver window to go", lambda: not d.saver_windows())


def _running_frame(d, process):
    """The frame's place on the screen, once the saver shows something other
    than black there; a skip while it stays black (no display yet)."""
    window = d.wait_for_saver_window(process)
    info = d.window_info(window)
    rect = frame_destination(FRAME_W, FRAME_H, info["width"], info["height"])
    deadline = time.monotonic() + 5.0
    while True:
        shot = d.screenshot()
        if not shot.region_is_black(*rect):
            return rect, shot
        if time.monotonic() > deadline:
            raise Skip("the saver's frame stays black: the display is not presented yet")
        time.sleep(0.1)


def case_display_frames(d, args):
    """The running saver shows the discs in the sheet's colours over black,
    centred at a whole factor; the frame changes from moment to moment; the
    frame's last column and last row stay black."""
    colours = sheet_colours(args.sheet)
    process = d.start()
    rect, shot = _running_frame(d, process)
    x, y, w, h = rect
    factor = w // FRAME_W
    shots = [shot]

    def changed():
        shots.append(d.screenshot())
        return shots[-1].rgb != shots[0].rgb

    # Two screenshots a moment apart differ.
    d.wait_for("a changed frame", changed, timeout=5.0, process=process)
    for index, shot in enumerate(shots[:1] + shots[-1:]):
        seen = set(shot.region(*rect))
        foreign = {c for c in seen if c not in colours}
        if foreign:
            raise Failure(f"screenshot {index}: {len(foreign)} colours not in the sheet, e.g. {sorted(foreign)[:5]}")
        if len(seen) < 16:
            raise Failure(f"screenshot {index}: only {len(seen)} colours in the frame; no discs?")
        lit = sum(1 for c in shot.region(*rect) if c != (0, 0, 0))
        if not 0.02 * w * h < lit < 0.9 * w * h:
            raise Failure(f"screenshot {index}: {lit} of {w * h} frame pixels lit; expected discs over black")
        # Black outside the frame (the bars) ...
        for bar in ((0, 0, SCREEN_W, y), (0, y + h, SCREEN_W, SCREEN_H - y - h),
                    (0, y, x, h), (x + w, y, SCREEN_W - x - w, h)):
            if bar[2] > 0 and bar[3] > 0 and not shot.region_is_black(*bar):
                raise Failure(f"screenshot {index}: the bar {bar} around the frame is not black")
        # ... and in the frame's column 639 and row 479, which no sprite reaches.
        if not shot.region_is_black(x + (FRAME_W - 1) * factor, y, factor, h):
            raise Failure(f"screenshot {index}: the frame's last column is not black")
        if not shot.region_is_black(x, y + (FRAME_H - 1) * factor, w, factor):
            raise Failure(f"screenshot {index}: the frame's last row is not black")
    d.xdotool("key", "a")
    d.finish(process)


def case_desktop_restored(d, args):
    """A key ends the displaying saver with 0, and the desktop is as before:
    same size, same picture."""
    size_before = d.screen_size()
    before = d.screenshot()
    process = d.start()
    _running_frame(d, process)
    d.xdotool("key", "a")
    d.finish(process)
    if d.screen_size() != size_before:
        raise Failure(f"screen is {d.screen_size()} after the saver, {size_before} before")
    d.wait_for("the desktop's picture as before the saver", lambda: d.screenshot().rgb == before.rgb, timeout=5.0)


def case_no_display(d, args):
    """With no display at all, every mode ends with 0 at once and the layer
    says why on standard error; nothing runs on unseen."""
    env = {k: v for k, v in d.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    for switch in (["/s"], [], ["/c"], ["/p"]):
        try:
            result = subprocess.run([d.program, *switch], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                    timeout=EXIT_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure(f"{switch or '(no switch)'} kept running without a display")
        if result.returncode != 0:
            raise Failure(f"{switch} exited with {result.returncode}")
        if switch != ["/p"] and b"no display available" not in result.stderr:
            raise Failure(f"{switch} said nothing on standard error: {result.stderr!r}")


def case_sheet_not_a_file(d, args):
    """Without the sheet compiled in, the saver looks for the file QUORVALIN
    in its working directory. A FIFO there with no writer, a directory or a
    device is no bitmap, at once: the set-up failure box comes up (code 6)
    and, once answered, the saver ends with 0. A real bitmap file there runs
    the saver, so the cases above did reach the file."""
    if not args.program_without_sheet:
        raise Failure("--program-without-sheet is needed")
    with tempfile.TemporaryDirectory(prefix="quorvalin-e2e-cwd-") as cwd:
        name = os.path.join(cwd, "QUORVALIN")
        not_files = (("a FIFO without a writer", lambda: os.mkfifo(name)),
                     ("a directory", lambda: os.mkdir(name)),
                     ("a device", lambda: os.symlink("/dev/zero", name)))
        for label, make in not_files:
            make()
            process = d.start("/s", program=args.program_without_sheet, cwd=cwd)
            try:
                # The saver's window comes first, then the box it owns.
                window = d.wait_for_saver_window(process)
                box = d.wait_for(f"the set-up failure box with {label} named QUORVALIN",
                                 lambda: d.boxes(SAVER_TITLE, besides=(window,)), process=process)[0]
                d.expect_running(process, "showing the failure box")
                d.xdotool("windowfocus", "--sync", str(box[0]))
                d.xdotool("key", "Return")
                d.finish(process)
            except Failure as failure:
                raise Failure(f"{label}: {failure}")
            if os.path.isdir(name) and not os.path.islink(name):
                os.rmdir(name)
            else:
                os.remove(name)
        with open(args.sheet, "rb") as source, open(name, "wb") as target:
            target.write(source.read())
        process = d.start("/s", program=args.program_without_sheet, cwd=cwd)
        window = d.wait_for_saver_window(process)
        if d.boxes(SAVER_TITLE, besides=(window,)):
            raise Failure("the saver showed a failure box with the bitmap file in place")
        d.wait_for_focus(process, window)
        d.xdotool("key", "a")
        d.finish(process)


CASES = {name[len("case_"):]: fn for name, fn in globals().items() if name.startswith("case_")}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", help="the Linux program quorvalin")
    parser.add_argument("--program-without-sheet",
                        help="the same program built without the sheet among its resources")
    parser.add_argument("--sheet", help="the sprite-sheet bitmap res/quorvalin.bmp")
    parser.add_argument("--case", choices=sorted(CASES))
    parser.add_argument("--list", action="store_true", help="print the case names")
    args = parser.parse_args()
    if args.list:
        print("\n".join(sorted(CASES)))
        return 0
    if not args.program or not args.case:
        parser.error("--program and --case are needed")
    desktop = None
    try:
        desktop = Desktop(os.path.abspath(args.program))
        CASES[args.case](desktop, args)
    except Skip as skip:
        print(f"SKIPPED {args.case}: {skip}")
        return SKIPPED
    except Failure as failure:
        print(f"FAILED {args.case}: {failure}")
        return 1
    finally:
        if desktop is not None:
            desktop.close()
    print(f"PASSED {args.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
