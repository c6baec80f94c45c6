#!/usr/bin/python3
"""End-to-end tests of the Linux program on a Wayland compositor.

Each case starts its own Xvfb and on it weston with its X11 backend: weston's
output is a window on the Xvfb (read back by screenshots of the root), and
keys sent to that window (XTest, through xdotool) reach weston's input seat.
The program runs with WAYLAND_DISPLAY, mostly without an X display, and takes
its own Wayland host; given both, as an Xwayland session gives its programs,
it keeps to the compositor all the same, unless QUORVALIN_HOST=x11 says
otherwise. Either the saver shows its discs there and a key ends it, or it
says why on standard error and ends with 0 at once; it never runs unseen.

    e2e_wayland.py --program PATH --sheet res/quorvalin.bmp --case NAME
    e2e_wayland.py --list

Exit status: 0 passed, 1 failed, 77 skipped (CTest's SKIP_RETURN_CODE; also
when weston is missing, or when the saver cleanly refuses this compositor).
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from e2e_desktop import EXIT_TIMEOUT, READY_TIMEOUT, SETTLE, Failure, Skip, run, sheet_colours

OUTPUT_W, OUTPUT_H = 800, 600
SOCKET = "quorvalin-e2e-wayland"


def private_folder(prefix):
    """A runtime folder as the session's: the user's own, mode 0700."""
    folder = tempfile.mkdtemp(prefix=prefix)
    os.chmod(folder, 0o700)
    return folder


class Weston:
    """weston on the desktop's Xvfb, its socket in a runtime folder of its own;
    with several outputs, their windows side by side (weston puts them all
    at the Xvfb's origin)."""

    def __init__(self, d, outputs=1):
        if shutil.which("weston") is None:
            raise Skip("weston is not installed (scripts/install-deps)")
        self.d = d
        self.runtime = private_folder("quorvalin-e2e-xdg-")
        self.socket_path = os.path.join(self.runtime, SOCKET)
        env = dict(d.env, XDG_RUNTIME_DIR=self.runtime)
        log = open(os.path.join(d.log.name, "weston.log"), "w+b")
        self.process = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", f"--socket={SOCKET}", "--no-config", "--idle-time=0",
             f"--width={OUTPUT_W}", f"--height={OUTPUT_H}", f"--output-count={outputs}"],
            env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)
        self.process.err = log
        self.process.label = "weston"
        d.started.append(self.process)
        d.wait_for("weston's socket", lambda: os.path.exists(self.socket_path), process=self.process)
        windows = d.wait_for(f"weston's {outputs} output window(s)", lambda: self._output_windows(outputs),
                             process=self.process)
        self.outputs = []
        for index, (name, window) in enumerate(sorted(windows)):
            if index > 0:
                d.xdotool("windowmove", "--sync", str(window), str(index * (OUTPUT_W + 50)), "0")
            info = d.window_info(window)
            self.outputs.append((info["x"], info["y"], info["width"], info["height"]))
        self.window = sorted(windows)[0][1]
        self.output = self.outputs[0]
        # Its shell's desktop drawn: until then the shell may still take the
        # keyboard from a client's window as it starts.
        d.wait_for("weston's desktop on its output", lambda: not d.screenshot().region_is_black(*self.output),
                   process=self.process)
        # Its seat's keyboard is the X window's: focused once, before any
        # client, since weston's X back end takes the keyboard from its
        # clients on every change of the X focus and gives it back only to
        # what it remembers.
        d.xdotool("windowfocus", "--sync", str(self.window))

    def _output_windows(self, outputs):
        """(name, id) of weston's output windows, once all are viewable."""
        found = [(name, window) for window, name, width, height, _, _ in self.d.top_level_windows()
                 if name and name.startswith("Weston Compositor") and (width, height) == (OUTPUT_W, OUTPUT_H)
                 and self.d.window_info(window)["map"] == "IsViewable"]
        return found if len(found) == outputs else None

    def client_env(self, **changes):
        """The program's environment: no X display, only the compositor."""
        env = {k: v for k, v in self.d.env.items() if k != "DISPLAY"}
        env.update(XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=SOCKET)
        env.update(changes)
        return env

    def key(self, name):
        """A key pressed on weston's seat (its X window has the X focus)."""
        self.d.xdotool("key", name)

    def end(self):
        """weston stopped by its own process group (its output window gone
        with it), so that another can start on the same Xvfb."""
        try:
            os.killpg(self.process.pid, signal.SIGTERM)
            self.process.wait(EXIT_TIMEOUT)
        except ProcessLookupError:
            pass
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait(EXIT_TIMEOUT)

    def close(self):
        shutil.rmtree(self.runtime, ignore_errors=True)


def near_sheet(colour, colours, tolerance=24):
    """A colour of the sheet, or a mix of neighbouring ones close to it (the
    frame is enlarged to weston's output, and its pixels mixed where a window
    pixel straddles two)."""
    return colour in colours or any(max(abs(a - b) for a, b in zip(colour, c)) <= tolerance for c in colours)


def discs_shown(d, weston, colours):
    """Whether weston's output shows the discs: many colours, lit over black,
    most of them the sheet's or close to them."""
    shot = d.screenshot()
    pixels = list(shot.region(*weston.output))
    seen = set(pixels)
    if len(seen) < 16:
        return False
    lit = [c for c in pixels if c != (0, 0, 0)]
    if not 0.02 * len(pixels) < len(lit) < 0.9 * len(pixels):
        return False
    close = {c for c in seen if near_sheet(c, colours)}
    return sum(1 for c in lit if c in close) >= 0.9 * len(lit)


def one_reason(d, process):
    """The program's standard error: one line saying why, from the program."""
    said = d.stderr_of(process)
    lines = said.splitlines()
    if len(lines) != 1 or not lines[0].startswith("quorvalin: "):
        raise Failure(f"{process.label} did not say why on one line of standard error: {said!r}")
    return lines[0]


def refused(d, process, timeout=EXIT_TIMEOUT):
    """Waits for a saver that must refuse: exit 0 and one line saying why."""
    try:
        code = process.wait(timeout)
    except subprocess.TimeoutExpired:
        raise Failure(f"{process.label} still runs after {timeout} s; {d.describe(process)}")
    if code != 0:
        raise Failure(f"{process.label} exited with {code}; stderr: {d.stderr_of(process)!r}")
    return one_reason(d, process)


def showing_saver(d, weston, args):
    """A saver started on weston, once its discs show. A clean refusal skips
    the case; a saver that runs on without showing them fails it."""
    colours = sheet_colours(args.sheet)
    process = d.start(env=weston.client_env())
    deadline = time.monotonic() + READY_TIMEOUT
    while not discs_shown(d, weston, colours):
        if process.poll() is not None:
            raise Skip(f"the saver refuses this compositor: {refused(d, process)}")
        if time.monotonic() > deadline:
            raise Failure(f"the saver runs on weston without showing its discs after {READY_TIMEOUT} s; "
                          f"{d.describe(process)}")
        time.sleep(0.1)
    return process


def with_weston(case, outputs=1):
    def wrapped(d, args):
        weston = Weston(d, outputs)
        try:
            case(d, weston, args)
        finally:
            weston.close()
    wrapped.__doc__ = case.__doc__
    return wrapped


# --- cases -------------------------------------------------------------------

@with_weston
def case_saver_shows(d, weston, args):
    """The saver shows its discs on weston's output, keeps running, and a key
    on weston's seat ends it with 0 and nothing said."""
    process = showing_saver(d, weston, args)
    time.sleep(SETTLE)
    d.expect_running(process, "showing its discs")
    weston.key("a")
    d.finish(process)


@with_weston
def case_second_start(d, weston, args):
    """While a saver shows on weston, a second start on the same compositor,
    named by its socket's name or its full path, ends at once with 0 and
    says nothing; the first runs on."""
    first = showing_saver(d, weston, args)
    rows = [
        ("the socket's name", weston.client_env()),
        ("the socket's absolute path", weston.client_env(WAYLAND_DISPLAY=weston.socket_path)),
    ]
    for label, env in rows:
        second = d.start(env=env)
        try:
            d.finish(second)
        except Failure as failure:
            raise Failure(f"{label}: {failure}")
        d.expect_running(first, f"a second start by {label}")
    weston.key("a")
    d.finish(first)


@with_weston
def case_other_runtime(d, weston, args):
    """While a saver shows on weston, a start whose WAYLAND_DISPLAY names the
    same socket in another runtime folder, where no compositor listens, says
    there is no Wayland compositor there and ends with 0: it does not take the running saver
    for its own."""
    first = showing_saver(d, weston, args)
    other = private_folder("quorvalin-e2e-xdg-other-")
    try:
        rows = [
            ("another runtime folder", weston.client_env(XDG_RUNTIME_DIR=other)),
            ("an absolute path into another folder",
             weston.client_env(WAYLAND_DISPLAY=os.path.join(other, SOCKET))),
        ]
        for label, env in rows:
            second = d.start(env=env)
            reason = refused(d, second)
            if not reason.startswith("quorvalin: no Wayland compositor at "):
                raise Failure(f"{label}: said {reason!r}, expected that there is no Wayland compositor there")
            d.expect_running(first, f"a start by {label}")
    finally:
        shutil.rmtree(other, ignore_errors=True)
    weston.key("a")
    d.finish(first)


def case_media_and_altgr_keys(d, args):
    """On weston as on X, with the layout weston takes from its X server: the
    media keys end the saver, and so does AltGr on a layout that has it (the
    platform sends it as Ctrl and then Alt, neither a system key); Alt
    alone, on that layout or on one whose right Alt is Alt too, is a system
    key and leaves the saver running."""
    rows = [
        ("us", "mute", "XF86AudioMute", True),
        ("us", "play", "XF86AudioPlay", True),
        ("us", "the right Alt of a layout without AltGr", "Alt_R", False),
        ("de", "AltGr", "ISO_Level3_Shift", True),
        ("de", "the left Alt", "Alt_L", False),
    ]
    for layout, label, key, ends in rows:
        where = f"{label} ({key}, layout {layout})"
        # weston reads its keymap from the server once, as it starts.
        d.tool("setxkbmap", layout)
        weston = Weston(d)
        try:
            process = showing_saver(d, weston, args)
            weston.key(key)
            if not ends:
                time.sleep(SETTLE)
                d.expect_running(process, where)
                weston.key("a")
            try:
                d.finish(process)
            except Failure as failure:
                raise Failure(f"{where}: {failure}")
        finally:
            weston.end()
            weston.close()


def two_outputs(d, args, pointer_on):
    """On a compositor with two outputs the discs show on the first and the
    second is covered black (its desktop and panel hidden); a key ends the
    saver with 0, and both outputs show the desktop again.

    The pointer lies on the given output at the start: where it lies decides
    where a newer weston (14) first places each new full-screen window, and
    activating a window there sinks the other full-screen windows of that
    output below its panel."""
    weston = Weston(d, outputs=2)
    try:
        first, second = weston.outputs[0], weston.outputs[1]
        there = weston.outputs[pointer_on]
        d.xdotool("mousemove", str(there[0] + there[2] // 2), str(there[1] + there[3] // 2))
        d.wait_for(f"weston's desktop on the second output {second}",
                   lambda: not d.screenshot().region_is_black(*second), process=weston.process)
        process = showing_saver(d, weston, args)
        d.wait_for(f"the second output {second} covered black", lambda: d.screenshot().region_is_black(*second),
                   process=process)
        if not discs_shown(d, weston, sheet_colours(args.sheet)):
            raise Failure("the first output lost the discs when the second was covered")
        weston.key("a")
        d.finish(process)
        d.wait_for(f"the desktop again on the second output {second}",
                   lambda: not d.screenshot().region_is_black(*second))
    finally:
        weston.close()


def case_two_outputs(d, args):
    """Two outputs, the pointer on the first, where the picture goes."""
    two_outputs(d, args, pointer_on=0)


def case_two_outputs_pointer_on_second(d, args):
    """Two outputs, the pointer on the second, where a black cover goes."""
    two_outputs(d, args, pointer_on=1)


case_two_outputs.desktop_size = (2 * OUTPUT_W + 100, OUTPUT_H + 100)
case_two_outputs_pointer_on_second.desktop_size = case_two_outputs.desktop_size


def case_no_seat(d, args):
    """A compositor without a seat (weston's headless back end: no keyboard,
    no pointer) has an output all the same: the saver says on one line that
    nothing can end it yet and runs on; SIGTERM ends it with 0."""
    if shutil.which("weston") is None:
        raise Skip("weston is not installed (scripts/install-deps)")
    runtime = private_folder("quorvalin-e2e-xdg-")
    try:
        socket_path = os.path.join(runtime, SOCKET)
        log = open(os.path.join(d.log.name, "weston.log"), "w+b")
        weston = subprocess.Popen(["weston", "--backend=headless-backend.so", f"--socket={SOCKET}", "--no-config",
                                   "--idle-time=0"], env=dict(d.env, XDG_RUNTIME_DIR=runtime),
                                  stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)
        weston.err, weston.label = log, "weston (headless)"
        d.started.append(weston)
        d.wait_for("weston's socket", lambda: os.path.exists(socket_path), process=weston)
        env = {k: v for k, v in d.env.items() if k != "DISPLAY"}
        env.update(XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY=SOCKET)
        process = d.start(env=env)
        expected = "quorvalin: the Wayland compositor has no seat"
        d.wait_for("the saver's line about the seat", lambda: d.stderr_of(process).startswith(expected),
                   process=process)
        time.sleep(SETTLE)
        d.expect_running(process, "saying there is no seat")
        os.kill(process.pid, signal.SIGTERM)
        try:
            code = process.wait(EXIT_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure(f"the saver still runs {EXIT_TIMEOUT} s after SIGTERM")
        if code != 0:
            raise Failure(f"the saver exited with {code} after SIGTERM")
        said = d.stderr_of(process).splitlines()
        if len(said) != 1:
            raise Failure(f"expected one line on standard error, got {said!r}")
    finally:
        shutil.rmtree(runtime, ignore_errors=True)


@with_weston
def case_xwayland_desktop(d, weston, args):
    """On a desktop that offers both an answering X display and a Wayland
    compositor (as an Xwayland session does), the saver shows on the
    compositor through its own Wayland host, holds no connection to the X
    server and has no X window; a key on the compositor's seat ends it."""
    colours = sheet_colours(args.sheet)
    process = d.start(env=weston.client_env(DISPLAY=d.env["DISPLAY"]))
    d.wait_for("the discs on weston's output", lambda: discs_shown(d, weston, colours), process=process)
    if d.saver_windows():
        raise Failure("the saver made a window on the X display beside the compositor")
    if d.xvfb.pid in d.connections_of(process):
        raise Failure("the saver holds a connection to the X server beside the compositor")
    weston.key("a")
    d.finish(process)


@with_weston
def case_forced_x11(d, weston, args):
    """QUORVALIN_HOST=x11 keeps the saver to the X display beside a Wayland
    compositor: it shows there through its X host, with one connection, to
    the X server, and none to the compositor."""
    env = dict(d.env, XDG_RUNTIME_DIR=weston.runtime, WAYLAND_DISPLAY=SOCKET, QUORVALIN_HOST="x11")
    process = d.start(env=env)
    d.wait_for_saver_window(process)
    d.expect_one_x_connection(process, f"beside the compositor (weston is {weston.process.pid})")
    os.kill(process.pid, signal.SIGTERM)
    d.finish(process)


@with_weston
def case_given_window_on_x(d, weston, args):
    """A window to draw in is an X window: started with --root beside an
    answering compositor, the saver draws on the X display's root window,
    holding one connection, to the X server, and none to the compositor;
    SIGTERM ends it with 0."""
    env = dict(d.env, XDG_RUNTIME_DIR=weston.runtime, WAYLAND_DISPLAY=SOCKET)
    process = d.start("--root", env=env)
    d.expect_one_x_connection(process, f"beside the compositor (weston is {weston.process.pid})")
    time.sleep(SETTLE)
    d.expect_running(process, "drawing on the root window")
    os.kill(process.pid, signal.SIGTERM)
    d.finish(process)


@with_weston
def case_compositor_gone(d, weston, args):
    """The compositor going away under the running saver ends it at once
    with 0, after one line saying so."""
    process = showing_saver(d, weston, args)
    weston.process.kill()
    weston.process.wait(EXIT_TIMEOUT)
    reason = refused(d, process)
    if not reason.startswith("quorvalin: the Wayland compositor is gone"):
        raise Failure(f"said {reason!r}, expected that the compositor is gone")


@with_weston
def case_information_box(d, weston, args):
    """The configuration request shows the information box on the
    compositor, drawn by the program in a window of its own (no dialog
    program is started): weston's output changes where the box is, the
    program waits for it, and Return on the seat answers it: exit 0, nothing
    said."""
    before = list(d.screenshot().region(*weston.output))
    process = d.start("/c", env=weston.client_env())

    def box_shown():
        now = list(d.screenshot().region(*weston.output))
        return sum(1 for a, b in zip(before, now) if a != b) > 2000
    d.wait_for("the box on weston's output", box_shown, process=process)
    children = subprocess.run(["ps", "--ppid", str(process.pid), "-o", "comm="], capture_output=True, text=True)
    if children.stdout.strip():
        raise Failure(f"the program started {children.stdout.split()} to show its box")
    d.expect_running(process, "showing the box")
    weston.key("Return")
    d.finish(process)


CASES = {name[len("case_"):]: fn for name, fn in globals().items() if name.startswith("case_")}


if __name__ == "__main__":
    sys.exit(run(CASES, __doc__))
