#!/usr/bin/python3
"""End-to-end tests of the Linux program's Wayland host on sway, headless.

Each case starts its own sway (wlroots' headless back end, pixman renderer,
two 800 x 600 outputs side by side with a background colour, no Xwayland), as an unprivileged user:
sway refuses to run as root, so when the test runs as root (as CI does) sway,
the saver and the tools run as `nobody` in a runtime folder of that user's.
grim reads each output; wtype types on a virtual keyboard, which is also how
a keyboard appearing on the seat is made. The saver covers the outputs with
overlay layer surfaces: the picture on the first, black on the second.

    e2e_sway.py --program PATH --sheet res/quorvalin.bmp --case NAME
    e2e_sway.py --list

Exit status: 0 passed, 1 failed, 77 skipped (sway, grim or wtype missing).
"""

import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from e2e_desktop import EXIT_TIMEOUT, READY_TIMEOUT, SETTLE, Failure, Skip, run, sheet_colours

OUTPUT_W, OUTPUT_H = 800, 600
# A colour of its own on each output (swaybg), so that a cover shows, and a
# bar of another in the top layer, keeping a zone of its own at the top.
BACKGROUND = (0x33, 0x66, 0x99)
BAR = (0xFF, 0x00, 0x00)
CONFIG = f"""output HEADLESS-1 resolution {OUTPUT_W}x{OUTPUT_H} position 0 0 bg #336699 solid_color
output HEADLESS-2 resolution {OUTPUT_W}x{OUTPUT_H} position {OUTPUT_W} 0 bg #336699 solid_color
xwayland disable
bar {{
  position top
  status_command true
  colors {{
    background #ff0000
  }}
}}
"""


class Sway:
    """sway headless with two outputs, as an unprivileged user."""

    def __init__(self, d, program):
        for tool in ("sway", "swaybg", "swaybar", "grim", "wtype"):
            if shutil.which(tool) is None:
                raise Skip(f"{tool} is not installed (scripts/install-deps)")
        self.d = d
        self.as_root = os.geteuid() == 0
        self.user = pwd.getpwnam("nobody") if self.as_root else pwd.getpwuid(os.geteuid())
        self.runtime = tempfile.mkdtemp(prefix="quorvalin-e2e-sway-")
        self.place = tempfile.mkdtemp(prefix="quorvalin-e2e-sway-program-")
        os.chmod(self.place, 0o755)
        # The program where that user can run it, whatever the build folder's modes.
        self.program = os.path.join(self.place, "quorvalin")
        shutil.copy2(program, self.program)
        os.chmod(self.program, 0o755)
        config = os.path.join(self.place, "config")
        with open(config, "w") as f:
            f.write(CONFIG)
        os.chmod(config, 0o644)
        if self.as_root:
            os.chown(self.runtime, self.user.pw_uid, self.user.pw_gid)
        os.chmod(self.runtime, 0o700)
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "XDG_RUNTIME_DIR": self.runtime,
                    "HOME": self.runtime, "WLR_BACKENDS": "headless", "WLR_HEADLESS_OUTPUTS": "2",
                    "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"}
        self.process = self.start(["sway", "-c", config], "sway", env=self.env)
        sockets = lambda: [n for n in os.listdir(self.runtime) if n.startswith("wayland-") and not n.endswith(".lock")]
        self.socket = d.wait_for("sway's socket", lambda: (sockets() or [None])[0], process=self.process)
        self.client = dict(self.env, WAYLAND_DISPLAY=self.socket)
        ipc = lambda: [n for n in os.listdir(self.runtime) if n.startswith("sway-ipc.")]
        self.client["SWAYSOCK"] = os.path.join(self.runtime, d.wait_for("sway's IPC socket", lambda: (ipc() or [None])[0],
                                                                         process=self.process))
        for output in ("HEADLESS-1", "HEADLESS-2"):
            d.wait_for(f"sway's background and bar on {output}",
                       lambda: {BACKGROUND, BAR} <= set(self.shot(output, check=False) or []), process=self.process)

    def start(self, argv, label, env=None):
        """A program as the user, in its own process group, stopped with the rest."""
        if self.as_root:
            argv = ["setpriv", f"--reuid={self.user.pw_uid}", f"--regid={self.user.pw_gid}", "--clear-groups",
                    *argv]
        err = open(os.path.join(self.d.log.name, f"{label}-{len(self.d.started)}.err"), "w+b")
        process = subprocess.Popen(argv, env=env or self.client, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=err, start_new_session=True)
        process.err, process.label = err, label
        self.d.started.append(process)
        return process

    def tool(self, argv, check=True):
        if self.as_root:
            argv = ["setpriv", f"--reuid={self.user.pw_uid}", f"--regid={self.user.pw_gid}", "--clear-groups",
                    *argv]
        result = subprocess.run(argv, env=self.client if hasattr(self, "client") else self.env,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=EXIT_TIMEOUT)
        if check and result.returncode != 0:
            raise Failure(f"{argv[-1] if argv else ''}: {result.stderr.decode(errors='replace').strip()}")
        return result

    def shot(self, output, check=True):
        """The output's pixels as (r, g, b) tuples, through grim (PPM)."""
        if not hasattr(self, "client"):
            return None
        result = self.tool(["grim", "-t", "ppm", "-o", output, "-"], check=check)
        if result.returncode != 0:
            return None
        data = result.stdout
        fields, at = [], 0
        while len(fields) < 4:
            while data[at:at + 1].isspace():
                at += 1
            end = at
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[at:end])
            at = end
        width, height = int(fields[1]), int(fields[2])
        pixels = data[at + 1:]
        return [tuple(pixels[i:i + 3]) for i in range(0, 3 * width * height, 3)]

    def type(self, *argv):
        """wtype on a virtual keyboard of its own, which connects, types and goes."""
        self.tool(["wtype", *argv])

    def close(self):
        shutil.rmtree(self.runtime, ignore_errors=True)
        shutil.rmtree(self.place, ignore_errors=True)


def discs_shown(pixels, colours):
    seen = set(pixels)
    lit = [c for c in pixels if c != (0, 0, 0)]
    if len(seen) < 16 or not 0.02 * len(pixels) < len(lit) < 0.9 * len(pixels):
        return False
    near = lambda c: c in colours or any(max(abs(a - b) for a, b in zip(c, s)) <= 24 for s in colours)
    close = {c for c in seen if near(c)}
    return sum(1 for c in lit if c in close) >= 0.9 * len(lit)


def showing_saver(d, sway, args):
    colours = sheet_colours(args.sheet)
    process = sway.start([sway.program], "quorvalin")
    d.wait_for("the discs on the first output", lambda: discs_shown(sway.shot("HEADLESS-1"), colours),
               process=process)
    d.wait_for("the second output black", lambda: all(c == (0, 0, 0) for c in sway.shot("HEADLESS-2")),
               process=process)
    if BAR in set(sway.shot("HEADLESS-1")):
        raise Failure("the bar shows over the saver's picture")
    return process


# The headless seat has no keyboard until wtype's connects: the saver says
# so once, and nothing else.
NO_DEVICES = "quorvalin: the Wayland seat has no keyboard and no pointer"


def typed_until_ended(sway, process, key):
    """Types the key until the saver ends (or the wait's deadline). On a
    seat with no keyboard, wtype's connecting one is the saver's to take
    first (wl_seat.get_keyboard) before keys reach it, which nothing outside
    tells; a key typed before that reaches no one."""
    deadline = time.monotonic() + EXIT_TIMEOUT
    while process.poll() is None and time.monotonic() < deadline:
        sway.type(key)
        try:
            process.wait(0.5)
        except subprocess.TimeoutExpired:
            pass


def ended_silently(d, process):
    try:
        code = process.wait(EXIT_TIMEOUT)
    except subprocess.TimeoutExpired:
        raise Failure(f"the saver still runs {EXIT_TIMEOUT} s after it should have ended")
    said = [line for line in d.stderr_of(process).splitlines() if not line.startswith(NO_DEVICES)]
    if code != 0 or said:
        raise Failure(f"the saver ended with {code}, saying {said!r}")


def with_sway(case):
    def wrapped(d, args):
        sway = Sway(d, d.program)
        try:
            case(d, sway, args)
        finally:
            sway.close()
    wrapped.__doc__ = case.__doc__
    return wrapped


# --- cases -------------------------------------------------------------------

@with_sway
def case_covers_and_key(d, sway, args):
    """The saver shows its discs on the first output and black on the second
    (overlay layer surfaces, over the bar in the top layer and its zone),
    keeps
    running, and a key typed on the seat ends it with 0, having said only
    that the seat had no keyboard yet."""
    process = showing_saver(d, sway, args)
    time.sleep(SETTLE)
    d.expect_running(process, "showing its discs")
    typed_until_ended(sway, process, "a")
    ended_silently(d, process)
    for output in ("HEADLESS-1", "HEADLESS-2"):
        d.wait_for(f"the background and the bar again on {output}",
                   lambda: {BACKGROUND, BAR} <= set(sway.shot(output)))


@with_sway
def case_keyboard_appears(d, sway, args):
    """With a keyboard on the seat and the saver holding its focus, another
    keyboard appearing (a virtual keyboard connecting, on which sway sends
    leave and then enter to the keyboards there) and going again, with no
    key pressed, does not end the saver; a key then does."""
    process = showing_saver(d, sway, args)
    first = sway.start(["wtype", "-s", "30000"], "wtype (a keyboard that stays)")
    time.sleep(SETTLE)
    d.expect_running(first, "connecting")
    sway.type("-s", "300")
    time.sleep(SETTLE)
    d.expect_running(process, "a keyboard appearing and going")
    typed_until_ended(sway, process, "q")
    ended_silently(d, process)


@with_sway
def case_close_signal(d, sway, args):
    """SIGTERM ends the saver with 0 and nothing said, its surfaces gone from
    both outputs; sway runs on."""
    process = showing_saver(d, sway, args)
    os.kill(process.pid, signal.SIGTERM)
    ended_silently(d, process)
    for output in ("HEADLESS-1", "HEADLESS-2"):
        d.wait_for(f"the background and the bar again on {output}",
                   lambda: {BACKGROUND, BAR} <= set(sway.shot(output)))
    d.expect_running(sway.process, "the saver's end")


@with_sway
def case_output_added(d, sway, args):
    """An output plugged in while the saver runs (sway's create_output) gets
    its black cover; the picture stays on the first output; a key ends the
    saver, and the new output shows the desktop again."""
    process = showing_saver(d, sway, args)
    sway.tool(["swaymsg", "create_output"])
    d.wait_for("the third output", lambda: sway.shot("HEADLESS-3", check=False) is not None, process=process)
    d.wait_for("the third output black", lambda: all(c == (0, 0, 0) for c in sway.shot("HEADLESS-3")),
               process=process)
    if not discs_shown(sway.shot("HEADLESS-1"), sheet_colours(args.sheet)):
        raise Failure("the first output lost the discs when the third came")
    typed_until_ended(sway, process, "a")
    ended_silently(d, process)
    d.wait_for("the desktop on the third output", lambda: not all(c == (0, 0, 0) for c in sway.shot("HEADLESS-3")))


CASES = {name[len("case_"):]: fn for name, fn in globals().items() if name.startswith("case_")}


if __name__ == "__main__":
    sys.exit(run(CASES, __doc__))
