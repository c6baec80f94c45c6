#!/usr/bin/python3
"""End-to-end tests of the Linux program inside the desktop programs that run
screen savers (XScreenSaver, xsecurelock), in windows given to it, on two
monitors, at several desktop sizes and under real window managers, each case
on its own Xvfb (e2e_desktop.Desktop).

Two small helpers built with the tests stand in for the rest of a desktop;
CTest names them in the environment:

    QUORVALIN_E2E_GIVEN_WINDOW   given_window: a window of another program
    QUORVALIN_E2E_SAVER_WITNESS  saver_witness: runs the saver where another
                                 program starts it and logs how it ended

    e2e_hosts.py --program PATH --sheet res/quorvalin.bmp --case NAME
    e2e_hosts.py --list

A case whose desktop program is not installed skips (exit 77) and says which.
"""

import collections
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from e2e_desktop import (BOX_CAPTION, EXIT_TIMEOUT, FRAME_H, FRAME_W, READY_TIMEOUT, SAVER_TITLE, SETTLE, Failure,
                         Skip, frame_destination, run, sheet_colours)

# How long a case looks for lit pixels to reach every edge of the picture:
# the discs drift across it in a few seconds.
EDGE_TIMEOUT = 30.0
# The given window's own colour: none of the sheet's, so any of it left
# showing is seen.
GIVEN_COLOUR = "magenta"
GIVEN_RGB = (255, 0, 255)
# The desktop's picture: a pattern, so that anything drawn on it shows.
DESKTOP_PATTERN = ["xsetroot", "-mod", "4", "4", "-fg", "#3060a0", "-bg", "#c0c0c0"]


# --- what the screen shows ---------------------------------------------------

def colour_counts(shot, rect):
    counts = collections.Counter()
    x, y, w, h = rect
    for row in range(y, y + h):
        start = 3 * (row * shot.width + x)
        line = shot.rgb[start:start + 3 * w]
        counts.update(zip(line[0::3], line[1::3], line[2::3]))
    return counts


def picture_faults(shot, rect, colours, sheet_share):
    """What keeps the rectangle from showing discs over black: too few or too
    many lit pixels, too few colours, or fewer than sheet_share of the lit
    pixels in the sheet's own colours (1.0 where every frame pixel is a whole
    square). Empty when it shows them."""
    counts = colour_counts(shot, rect)
    total = rect[2] * rect[3]
    lit = total - counts[(0, 0, 0)]
    if not 0.02 * total < lit < 0.9 * total:
        return f"{lit} of {total} pixels of {rect} lit; expected discs over black"
    if len(counts) < 16:
        return f"only {len(counts)} colours in {rect}; no discs?"
    in_sheet = sum(n for c, n in counts.items() if c in colours and c != (0, 0, 0))
    if in_sheet < sheet_share * lit:
        foreign = sorted((c for c in counts if c not in colours), key=lambda c: -counts[c])[:5]
        return (f"{in_sheet} of {lit} lit pixels of {rect} in the sheet's colours, expected at least "
                f"{sheet_share:.0%}; others e.g. {foreign}")
    return ""


def wait_for_picture(d, rect, colours, sheet_share, process=None, what="the discs"):
    """Polls screenshots until the rectangle shows discs; the last shot."""
    fault = []

    def shown():
        shot = d.screenshot()
        fault[:] = [picture_faults(shot, rect, colours, sheet_share)]
        return None if fault[0] else shot

    try:
        return d.wait_for(f"{what} in {rect}", shown, process=process)
    except Failure as failure:
        raise Failure(f"{failure}; last screenshot: {fault[0] if fault else '-'}")


def bars_of(rect, area):
    """The parts of area (x, y, w, h) around rect, as rectangles."""
    x, y, w, h = rect
    ax, ay, aw, ah = area
    bars = [(ax, ay, aw, y - ay), (ax, y + h, aw, ay + ah - y - h), (ax, y, x - ax, h), (x + w, y, ax + aw - x - w, h)]
    return [b for b in bars if b[2] > 0 and b[3] > 0]


def lit(shot, rect):
    return not shot.region_is_black(*rect)


def edge_bands(rect, depth):
    """Strips of the given depth just inside each edge of rect."""
    x, y, w, h = rect
    return {"left": (x, y, depth, h), "right": (x + w - depth, y, depth, h),
            "top": (x, y, w, depth), "bottom": (x, y + h - depth, w, depth)}


def same_outside(before, after, window):
    """True when the two screenshots agree everywhere outside window."""
    wx, wy, ww, wh = window
    for row in range(before.height):
        start, end = 3 * row * before.width, 3 * (row + 1) * before.width
        if wy <= row < wy + wh:
            cut, cut_end = start + 3 * wx, start + 3 * (wx + ww)
            if before.rgb[start:cut] != after.rgb[start:cut] or before.rgb[cut_end:end] != after.rgb[cut_end:end]:
                return False
        elif before.rgb[start:end] != after.rgb[start:end]:
            return False
    return True


def small_discs(shot, rect, largest):
    """Connected lit areas lying wholly inside rect (touching none of its
    edges) and at most `largest` pixels wide and high: whole discs drawn at a
    reduced scale."""
    x0, y0, w, h = rect
    litmap = [[False] * w for _ in range(h)]
    for j in range(h):
        start = 3 * ((y0 + j) * shot.width + x0)
        line = shot.rgb[start:start + 3 * w]
        row = litmap[j]
        for i in range(w):
            row[i] = line[3 * i] or line[3 * i + 1] or line[3 * i + 2]
    seen = [[False] * w for _ in range(h)]
    found = 0
    for j in range(h):
        for i in range(w):
            if not litmap[j][i] or seen[j][i]:
                continue
            stack, seen[j][i] = [(i, j)], True
            left = right = i
            top = bottom = j
            size = 0
            while stack:
                ci, cj = stack.pop()
                size += 1
                left, right, top, bottom = min(left, ci), max(right, ci), min(top, cj), max(bottom, cj)
                for ni, nj in ((ci + 1, cj), (ci - 1, cj), (ci, cj + 1), (ci, cj - 1)):
                    if 0 <= ni < w and 0 <= nj < h and litmap[nj][ni] and not seen[nj][ni]:
                        seen[nj][ni] = True
                        stack.append((ni, nj))
            inside = left > 0 and top > 0 and right < w - 1 and bottom < h - 1
            if inside and size >= 6 and right - left < largest and bottom - top < largest:
                found += 1
    return found


def reach_every_edge(d, rect, colours, sheet_share, area, process, depth):
    """Screenshots until lit pixels have been seen near each of rect's four
    edges; every one shows discs in rect and black in the rest of area."""
    missing = set(edge_bands(rect, depth))
    deadline = time.monotonic() + EDGE_TIMEOUT
    shots = 0
    while missing:
        shot = d.screenshot()
        shots += 1
        fault = picture_faults(shot, rect, colours, sheet_share)
        if fault:
            raise Failure(f"screenshot {shots}: {fault}")
        for bar in bars_of(rect, area):
            if not shot.region_is_black(*bar):
                raise Failure(f"screenshot {shots}: the bar {bar} beside the picture {rect} is not black")
        for edge, band in edge_bands(rect, depth).items():
            if lit(shot, band):
                missing.discard(edge)
        d.expect_running(process, "showing its frames")
        if missing and time.monotonic() > deadline:
            raise Failure(f"in {shots} screenshots over {EDGE_TIMEOUT} s no lit pixel within {depth} px of the "
                          f"{', '.join(sorted(missing))} edge(s) of {rect}: the picture does not fill it")
    return shots


# --- programs around the saver -------------------------------------------------

def need(*programs):
    for program in programs:
        if shutil.which(program) is None:
            raise Skip(f"{program} is not installed (scripts/install-deps installs it)")


def helper(name):
    path = os.environ.get(name)
    if not path or not os.access(path, os.X_OK):
        raise Skip(f"{name} does not name the built helper; run the case through CTest")
    return path


class Workplace:
    """A temporary folder that an unprivileged user can use: XScreenSaver
    runs no display mode as root, so as root its daemon runs as `nobody`."""

    def __init__(self):
        self.path = tempfile.mkdtemp(prefix="quorvalin-hosts-")
        self.as_user = []
        if os.geteuid() == 0:
            self.as_user = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
            os.chmod(self.path, 0o755)
        self.home = self.make("home")
        self.runtime = self.make("run")
        # Written by the witness, as the user the saver runs as.
        self.log = os.path.join(self.make("log"), "saver.log")

    def make(self, name):
        path = os.path.join(self.path, name)
        os.mkdir(path, 0o700)
        if self.as_user:
            shutil.chown(path, "nobody", "nogroup")
        return path

    def write(self, name, text, mode=0o755):
        path = os.path.join(self.path, name)
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, mode)
        return path

    def reachable(self, path):
        """The file itself when we are the user who runs the desktop
        program; else a copy of it here, which that user can read: the
        checkout may be where only we can go (under /root, as CI has it)."""
        if not self.as_user:
            return path
        folder = os.path.join(self.path, "bin")
        os.makedirs(folder, mode=0o755, exist_ok=True)
        copy = os.path.join(folder, os.path.basename(path))
        shutil.copyfile(path, copy)
        os.chmod(copy, 0o755 if os.access(path, os.X_OK) else 0o644)
        return copy

    def user_env(self, env):
        """The environment for that user: a sanitizer build's suppressions
        read from a copy it can reach."""
        env = dict(env)
        options = env.get("LSAN_OPTIONS", "").split(":")
        for i, option in enumerate(options):
            if option.startswith("suppressions="):
                options[i] = "suppressions=" + self.reachable(option.partition("=")[2])
        if any(options):
            env["LSAN_OPTIONS"] = ":".join(options)
        return env

    def saver_script(self, program):
        """What the desktop program is told to run: the saver, through the
        witness that logs how it ended."""
        witness = self.reachable(helper("QUORVALIN_E2E_SAVER_WITNESS"))
        return self.write("quorvalin", f'#!/bin/sh\nexec {witness} {self.log} {self.reachable(program)} "$@"\n')

    def entries(self):
        try:
            with open(self.log) as f:
                return [line.split() for line in f]
        except FileNotFoundError:
            return []

    def started(self):
        """(pid, XSCREENSAVER_WINDOW, arguments) of each saver started."""
        return [(int(e[1]), e[2].partition("=")[2], e[3:]) for e in self.entries() if e[0] == "start"]

    def ended(self):
        """{pid: 'exit N' or 'signal N'} of each saver ended."""
        return {int(e[1]): " ".join(e[2:4]) for e in self.entries() if e[0] == "end"}

    def stderr_of(self, pid):
        try:
            with open(f"{self.log}.{pid}.err", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def close(self):
        for pid, _, _ in self.started():
            if pid not in self.ended():
                try:
                    os.kill(pid, signal.SIGKILL)
                except (ProcessLookupError, PermissionError):
                    pass
        shutil.rmtree(self.path, ignore_errors=True)


def expect_saver_ended(d, place, pid, why):
    """The saver with this pid ends with 0 and says nothing."""
    d.wait_for(f"the saver (pid {pid}) to end after {why}", lambda: pid in place.ended(), timeout=EXIT_TIMEOUT)
    if place.ended()[pid] != "exit 0":
        raise Failure(f"after {why} the saver ended with {place.ended()[pid]}; stderr: {place.stderr_of(pid)!r}")
    if place.stderr_of(pid):
        raise Failure(f"the saver wrote to stderr: {place.stderr_of(pid)!r}")


def start_window_manager(d, name, place):
    """Starts a window manager (openbox, i3, fluxbox, xfwm4, twm) and waits until
    it manages windows. Openbox announces itself (_NET_SUPPORTING_WM_CHECK)
    some 30 ms before it handles windows, and a window asking to be shown in
    between was seen left unmapped for good; its client list comes after
    that, as fluxbox's does (its toolbar is its first client). i3 is ready
    when it answers on its control socket; xfwm4 (on a session bus of its
    own, for its settings daemon) once it has set the work area."""
    need(name)
    env = dict(d.env, HOME=place.path, XDG_CONFIG_HOME=place.path, XDG_RUNTIME_DIR=place.path)

    def root_has(prop):
        return lambda: f"{prop}(" in d.tool("xprop", "-root", prop, check=False)
    if name == "openbox":
        argv, managing = ["openbox", "--sm-disable"], root_has("_NET_CLIENT_LIST")
    elif name == "fluxbox":
        argv, managing = ["fluxbox"], root_has("_NET_CLIENT_LIST")
    elif name == "xfwm4":
        # No session manager, no compositor of its own.
        # It keeps its settings in xfconfd, which it finds on a session bus.
        need("dbus-run-session")
        argv = ["dbus-run-session", "--", "xfwm4", "--sm-client-disable", "--compositor=off"]
        managing = root_has("_NET_WORKAREA")
    elif name == "twm":
        # Windows placed where they ask or anywhere, not by hand; its icon
        # manager, made once it manages the screen, shows that it does (it
        # announces nothing else).
        config = place.write("twmrc", "RandomPlacement\nUsePPosition \"on\"\nShowIconManager\n", 0o644)
        argv = ["twm", "-f", config]

        def managing():
            return d.tool("xdotool", "search", "--name", "TWM Icon Manager", check=False).split()
    else:
        need("i3-msg")
        config = place.write("i3.config", "font fixed\nfocus_follows_mouse no\n", 0o644)
        argv = ["i3", "-c", config]

        def managing():
            return subprocess.run(["i3-msg", "-t", "get_version"], env=env, capture_output=True,
                                  timeout=EXIT_TIMEOUT).returncode == 0
    manager = d.start_other(argv, name, env=env)
    d.wait_for(f"{name} to manage the desktop", managing, process=manager)
    return manager


def start_given_window(d, width, height, x, y):
    """A window of another program; its id."""
    process = d.start_other([helper("QUORVALIN_E2E_GIVEN_WINDOW"), str(width), str(height), str(x), str(y),
                             GIVEN_COLOUR], "given_window", read_output=True)
    deadline = time.monotonic() + READY_TIMEOUT
    line = b""
    while not line.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([process.stdout], [], [], left)[0]:
            raise Failure(f"given_window printed no window id; {d.describe(process)}")
        chunk = os.read(process.stdout.fileno(), 64)
        if not chunk:
            raise Failure(f"given_window ended: {d.stderr_of(process)!r}")
        line += chunk
    process.input_seen = line.split(b"\n", 1)[1]
    return process, int(line.split(b"\n")[0], 16)


def expect_drawn_inside(d, window, who):
    """The saver's window is a child of the given one: what shows there is
    drawn in it, not in a window of its own that happens to lie on top."""
    children = d.tool("xwininfo", "-id", str(window), "-children")
    if f'"{SAVER_TITLE}"' not in children:
        raise Failure(f"{who}: no saver window inside the given window {window:#x}; {d.describe(None)}")


def window_rect(d, window):
    info = d.window_info(window)
    return info["x"], info["y"], info["width"], info["height"]


def picture_rect(window):
    """Where the frame lands in a window at (x, y, w, h) of the screen."""
    x, y, w, h = window
    fx, fy, fw, fh = frame_destination(FRAME_W, FRAME_H, w, h)
    return x + fx, y + fy, fw, fh


def sharp_share(rect):
    """The share of lit pixels that must be sheet colours: all of them at a
    whole-number enlargement, where every frame pixel is a square of them;
    elsewhere sharpness_faults judges."""
    w, h = rect[2], rect[3]
    return 1.0 if w % FRAME_W == 0 and h % FRAME_H == 0 else 0.0


# How far, in pixels of the whole-number enlargement, a smooth reduction
# reaches from a pixel's centre (bilinear: 0.5; a box over the reduced
# pixel: half of 1 / scale, 0.625 at the least scale of 0.8 used here).
REDUCTION_REACH = 0.65


def unmixed(offset, length, frame_length, factor):
    """Screen positions along one axis whose reduced pixel draws on one
    frame pixel only, whatever the smooth filter: its reach around the
    centre, in the enlargement by factor, stays inside one frame pixel's
    square."""
    scale = length / (frame_length * factor)
    positions = []
    for i in range(length):
        u = (i + 0.5) / scale
        start = (u // factor) * factor
        if u - REDUCTION_REACH >= start and u + REDUCTION_REACH < start + factor:
            positions.append(offset + i)
    return positions


def sharpness_faults(shots, rect, colours):
    """At a size that is no whole multiple, the picture is the whole-number
    enlargement reduced smoothly: a pixel whose reduction draws on one frame
    pixel only is that frame pixel's sheet colour (a blur of the whole
    picture mixes it with its neighbours), while the pixels between frame
    pixels mix them (no uneven widths of unmixed pixels)."""
    x, y, w, h = rect
    factor = max(-(-w // FRAME_W), -(-h // FRAME_H))
    xs, ys = unmixed(x, w, FRAME_W, factor), unmixed(y, h, FRAME_H, factor)
    lit = in_sheet = 0
    for shot in shots:
        for row in ys:
            start = 3 * row * shot.width
            for col in xs:
                p = start + 3 * col
                colour = (shot.rgb[p], shot.rgb[p + 1], shot.rgb[p + 2])
                if colour != (0, 0, 0):
                    lit += 1
                    in_sheet += colour in colours
    if lit == 0 or in_sheet < 0.97 * lit:
        return (f"{in_sheet} of {lit} lit pixels whose reduction draws on one frame pixel are sheet colours: "
                f"the picture is blurred")
    whole = collections.Counter()
    for shot in shots:
        whole.update(colour_counts(shot, rect))
    whole_lit = sum(whole.values()) - whole[(0, 0, 0)]
    whole_sheet = sum(n for c, n in whole.items() if c in colours and c != (0, 0, 0))
    if whole_sheet > 0.95 * whole_lit:
        return (f"{whole_sheet} of {whole_lit} lit pixels are sheet colours: frame pixels are not mixed at their "
                f"borders, so they show at uneven widths")
    return ""


# --- cases -------------------------------------------------------------------

def xscreensaver_case(manager):
    def case(d, args):
        """XScreenSaver, its daemon started with a settings file naming our
        program alone, activated: our program starts with --root and its
        window, shows the discs in that window, and ends with 0 on
        deactivation."""
        need("xscreensaver", "xscreensaver-command")
        colours = sheet_colours(args.sheet)
        place = Workplace()
        try:
            if manager:
                start_window_manager(d, manager, place)
            script = place.saver_script(d.program)
            if place.as_user and subprocess.run([*place.as_user, "test", "-x", script]).returncode != 0:
                raise Skip(f"the user nobody, who runs XScreenSaver here, cannot run {script}")
            settings = os.path.join(place.home, ".xscreensaver")
            with open(settings, "w") as f:
                f.write("\n".join([
                    "timeout: 0:30:00", "cycle: 0:00:00", "lock: False", "splash: False", "fade: False",
                    "unfade: False", "dpmsEnabled: False", "mode: one", "selected: 0",
                    f'programs: "Quorvalin" {script} --root \\n\\', "", ""]))
            if place.as_user:
                shutil.chown(settings, "nobody", "nogroup")
            env = place.user_env(dict(d.env, HOME=place.home, XDG_RUNTIME_DIR=place.runtime))
            daemon = d.start_other([*place.as_user, "xscreensaver", "--no-splash", "--verbose"], "xscreensaver",
                                   env=env)
            d.wait_for("the XScreenSaver daemon", lambda: subprocess.run(
                ["xscreensaver-command", "-version"], env=env, capture_output=True,
                timeout=EXIT_TIMEOUT).returncode == 0, process=daemon)
            d.tool("xscreensaver-command", "-activate")
            pid, window, argv = d.wait_for("our saver started by XScreenSaver", place.started, process=daemon)[0]
            if "--root" not in argv or not window.startswith("0x"):
                raise Failure(f"XScreenSaver started {argv} with XSCREENSAVER_WINDOW={window!r}")
            rect = picture_rect(window_rect(d, int(window, 16)))
            wait_for_picture(d, rect, colours, sharp_share(rect), process=daemon)
            expect_drawn_inside(d, int(window, 16), "XScreenSaver's saver")
            if pid in place.ended():
                raise Failure(f"the saver ended while showing: {place.ended()[pid]}")
            d.tool("xscreensaver-command", "-deactivate")
            expect_saver_ended(d, place, pid, "XScreenSaver's deactivation")
        finally:
            place.close()
    return case


def case_two_given_windows(d, args):
    """Two savers, each given a window of another program (one as
    --window-id 0x..., one as -window-id in decimal), run at once: each shows
    the discs in its own window, none of the window's own colour is left,
    and SIGTERM ends each with 0."""
    colours = sheet_colours(args.sheet)
    windows = [start_given_window(d, 480, 360, 20, 20)[1], start_given_window(d, 400, 300, 560, 400)[1]]
    savers = [d.start("--window-id", hex(windows[0])), d.start("-window-id", str(windows[1]))]
    for saver, window in zip(savers, windows):
        rect = window_rect(d, window)
        shot = wait_for_picture(d, picture_rect(rect), colours, 0.0, process=saver)
        if GIVEN_RGB in colour_counts(shot, rect):
            raise Failure(f"{saver.label}: the given window's own colour still shows in {rect}")
        expect_drawn_inside(d, window, saver.label)
    time.sleep(SETTLE)
    for saver in savers:
        d.expect_running(saver, "both showing their pictures")
    for saver in savers:
        os.kill(saver.pid, signal.SIGTERM)
        d.finish(saver)


def case_settings_preview(d, args):
    """XScreenSaver's settings preview: a 200 x 150 pane given with
    --root --window-id. The whole picture is fitted into it (reduced, not
    cut: whole small discs, lit pixels near each of its edges), nothing
    outside it changes, keys and clicks in it leave the saver running (they
    stay its program's), and SIGTERM ends it with 0."""
    need("xsetroot")
    colours = sheet_colours(args.sheet)
    d.tool(*DESKTOP_PATTERN)
    given, window = start_given_window(d, 200, 150, 300, 200)
    area = window_rect(d, window)
    before = d.screenshot()
    saver = d.start("--root", "--window-id", hex(window))
    rect = picture_rect(area)
    wait_for_picture(d, rect, colours, sharp_share(rect), process=saver)
    expect_drawn_inside(d, window, saver.label)
    reach_every_edge(d, rect, colours, sharp_share(rect), area, saver, 4)
    # A disc is at most 114 frame pixels wide: fitted, about 36 here.
    largest = 114 * rect[2] // FRAME_W + 4
    d.wait_for("whole discs drawn small", lambda: small_discs(d.screenshot(), rect, largest) >= 3, process=saver)
    if not same_outside(before, d.screenshot(), area):
        raise Failure("the desktop outside the preview window changed")
    d.xdotool("mousemove", "--sync", str(area[0] + 100), str(area[1] + 75))
    d.xdotool("windowfocus", "--sync", str(window))
    for action in (["key", "a"], ["key", "Escape"], ["click", "1"], ["click", "3"]):
        d.xdotool(*action)
    time.sleep(SETTLE)
    d.expect_running(saver, "keys and clicks in the preview")
    os.kill(saver.pid, signal.SIGTERM)
    d.finish(saver)


def case_xsecurelock(d, args):
    """xsecurelock with our program as XSECURELOCK_SAVER (and an
    authentication module that accepts at once, in place of a password
    prompt): our program starts with -root and the window in decimal, shows
    the discs under the lock's cover, and ends with 0 when a key unlocks."""
    need("xsecurelock")
    colours = sheet_colours(args.sheet)
    place = Workplace()
    try:
        script = place.saver_script(d.program)
        auth = place.write("auth_accepts", "#!/bin/sh\nexit 0\n")
        env = dict(d.env, XSECURELOCK_SAVER=script, XSECURELOCK_AUTH=auth, XSECURELOCK_BLANK_TIMEOUT="-1",
                   HOME=place.path)
        lock = d.start_other(["xsecurelock"], "xsecurelock", env=env)
        pid, window, argv = d.wait_for("our saver started by xsecurelock", place.started, process=lock)[0]
        if "-root" not in argv or not window.isdigit():
            raise Failure(f"xsecurelock started {argv} with XSCREENSAVER_WINDOW={window!r}")
        rect = picture_rect(window_rect(d, int(window)))
        wait_for_picture(d, rect, colours, sharp_share(rect), process=lock)
        expect_drawn_inside(d, int(window), "xsecurelock's saver")
        d.xdotool("key", "a")
        expect_saver_ended(d, place, pid, "unlocking")
        try:
            code = lock.wait(EXIT_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure("xsecurelock still runs after unlocking")
        if code != 0:
            raise Failure(f"xsecurelock ended with {code}: {d.stderr_of(lock)!r}")
    finally:
        place.close()


case_xsecurelock.desktop_size = (2 * FRAME_W, 2 * FRAME_H)

# Xvfb's +xinerama puts every screen at the origin (two overlapping heads);
# RandR monitors on one screen give two side by side.
MONITORS = [("primary", 1024, 768, 0, 0), ("second", 800, 600, 1024, 0)]


def case_two_monitors(d, args):
    """On two monitors the picture fills the primary one and the other is
    black; a key ends the saver with 0, and in a second run a click on the
    other monitor does; each time both monitors show the desktop as before."""
    need("xrandr", "xsetroot")
    colours = sheet_colours(args.sheet)
    d.tool(*DESKTOP_PATTERN)
    for name, w, h, x, y in MONITORS:
        mm_w, mm_h = w * 254 // 960, h * 254 // 960
        d.tool("xrandr", "--setmonitor", name, f"{w}/{mm_w}x{h}/{mm_h}+{x}+{y}",
               "screen" if name == "primary" else "none")
    listed = d.tool("xrandr", "--listmonitors")
    if not listed.startswith(f"Monitors: {len(MONITORS)}"):
        raise Failure(f"the monitors were not set up: {listed!r}")
    primary = MONITORS[0][3], MONITORS[0][4], MONITORS[0][1], MONITORS[0][2]
    second = MONITORS[1][3], MONITORS[1][4], MONITORS[1][1], MONITORS[1][2]
    before = d.screenshot()
    for ending in ("a key", "a click on the other monitor"):
        saver = d.start()
        window = d.wait_for_saver_window(saver)
        if window_rect(d, window) != primary:
            raise Failure(f"the saver's window is at {window_rect(d, window)}, expected the primary {primary}")
        rect = picture_rect(primary)
        for index in range(3):
            shot = wait_for_picture(d, rect, colours, sharp_share(rect), process=saver)
            if not shot.region_is_black(*second):
                raise Failure(f"screenshot {index}: the other monitor {second} is not black")
        d.wait_for_focus(saver, window)
        if ending == "a key":
            d.xdotool("key", "a")
        else:
            d.xdotool("mousemove", "--sync", str(second[0] + 400), str(second[1] + 300))
            d.xdotool("click", "1")
        d.finish(saver)
        d.wait_for("both monitors as before the saver", lambda: d.screenshot().rgb == before.rgb, timeout=5.0)


case_two_monitors.desktop_size = (1824, 768)


def case_larger_mirror(d, args):
    """A monitor that mirrors the primary one at a larger size (its top-left
    corner shows the primary's picture) gets black covers only beside and
    below that corner: no cover overlaps the saver's window, and the picture
    shows there."""
    need("xrandr")
    colours = sheet_colours(args.sheet)
    for name, w, h in (("primary", 1024, 768), ("mirror", d.width, d.height)):
        d.tool("xrandr", "--setmonitor", name, f"{w}/{w * 254 // 960}x{h}/{h * 254 // 960}+0+0",
               "screen" if name == "primary" else "none")
    listed = d.tool("xrandr", "--listmonitors")
    if not listed.startswith("Monitors: 2"):
        raise Failure(f"the monitors were not set up: {listed!r}")
    saver = d.start()
    window = d.wait_for_saver_window(saver)
    primary = (0, 0, 1024, 768)
    if window_rect(d, window) != primary:
        raise Failure(f"the saver's window is at {window_rect(d, window)}, expected the primary {primary}")
    wait_for_picture(d, picture_rect(primary), colours, sharp_share(picture_rect(primary)), process=saver)
    covers = [w for w in d.top_level_windows() if w[0] != window and w[1] == SAVER_TITLE]

    def overlaps(x, y, w, h):
        return x < primary[2] and y < primary[3] and x + w > 0 and y + h > 0

    over = [c for c in covers if overlaps(c[4], c[5], c[2], c[3])]
    if over or not covers:
        raise Failure(f"covers {[(c[4], c[5], c[2], c[3]) for c in covers]}: expected some, none over {primary}")
    shot = d.screenshot()
    for band in ((1024, 0, d.width - 1024, d.height), (0, 768, d.width, d.height - 768)):
        if not shot.region_is_black(*band):
            raise Failure(f"the mirror's part {band} beyond the primary is not black")
    d.xdotool("key", "a")
    d.finish(saver)


case_larger_mirror.desktop_size = (1280, 960)


def case_root_under_openbox(d, args):
    """--root with no window given draws on the root window itself: under a
    window manager its window is no managed one (override-redirect, a child
    of the root, not framed), covers the whole screen and shows the picture;
    a close signal ends it with 0."""
    colours = sheet_colours(args.sheet)
    place = Workplace()
    try:
        start_window_manager(d, "openbox", place)
        env = {k: v for k, v in d.env.items() if k != "XSCREENSAVER_WINDOW"}
        saver = d.start("--root", env=env)
        window = d.wait_for_saver_window(saver)
        info = d.tool("xwininfo", "-id", str(window))
        tree = d.tool("xwininfo", "-tree", "-id", str(window))
        if "Override Redirect State: yes" not in info or "(the root window)" not in tree.split("Parent window id:")[1]:
            raise Failure(f"the saver's window is a managed one: {info!r} {tree!r}")
        if window_rect(d, window) != (0, 0, d.width, d.height):
            raise Failure(f"the saver's window is at {window_rect(d, window)}, not the whole screen")
        rect = picture_rect((0, 0, d.width, d.height))
        wait_for_picture(d, rect, colours, sharp_share(rect), process=saver)
        saver.terminate()
        d.finish(saver)
    finally:
        place.close()


def filling_case(width, height):
    def case(d, args):
        """The picture fills the screen as a monitor shows 640 x 480: lit
        pixels reach near every edge of the rectangle frame_destination gives,
        the bars beside it stay black, and the pixels are sharp (all in the
        sheet's colours at a whole multiple; see sharpness_faults
        otherwise)."""
        colours = sheet_colours(args.sheet)
        saver = d.start()
        d.wait_for_saver_window(saver)
        screen = (0, 0, width, height)
        rect = picture_rect(screen)
        wait_for_picture(d, rect, colours, sharp_share(rect), process=saver)
        depth = 3 * -(-rect[2] // FRAME_W)
        reach_every_edge(d, rect, colours, sharp_share(rect), screen, saver, depth)
        if sharp_share(rect) < 1.0:
            fault = sharpness_faults([d.screenshot() for _ in range(3)], rect, colours)
            if fault:
                raise Failure(fault)
        d.xdotool("key", "a")
        d.finish(saver)
    case.desktop_size = (width, height)
    return case


def window_manager_case(manager):
    def case(d, args):
        """Under a window manager the saver's window is full screen and
        focused, its frames show, and a key ends it with 0."""
        colours = sheet_colours(args.sheet)
        place = Workplace()
        try:
            start_window_manager(d, manager, place)
            saver = d.start()
            window = d.wait_for_saver_window(saver)
            rect = picture_rect((0, 0, d.width, d.height))
            wait_for_picture(d, rect, colours, sharp_share(rect), process=saver)
            d.wait_for_focus(saver, window)
            if window_rect(d, window) != (0, 0, d.width, d.height):
                raise Failure(f"the saver's window is at {window_rect(d, window)}, not the whole screen")
            d.xdotool("key", "a")
            d.finish(saver)
        finally:
            place.close()
    return case


def focused_window(d):
    """The window with the keyboard focus; 0 where the focus follows the
    pointer (twm's way) or is nowhere."""
    out = d.tool("xdotool", "getwindowfocus", check=False).strip()
    return int(out) if out.isdigit() and int(out) > 1 else 0


def start_twm_without_active_window(d, place):
    """twm, which has none of the extended hints: no window manager check
    window, no _NET_ACTIVE_WINDOW among what it supports. The focus follows
    the pointer, which is put over the bare root, away from any window, so
    that twm gives no window the focus."""
    start_window_manager(d, "twm", place)
    supported = d.tool("xprop", "-root", "_NET_SUPPORTED", "_NET_SUPPORTING_WM_CHECK", check=False)
    if "_NET_ACTIVE_WINDOW" in supported or "_NET_SUPPORTING_WM_CHECK(" in supported:
        raise Failure(f"twm announces extended hints: {supported!r}")
    d.xdotool("mousemove", "--sync", str(d.width - 2), str(d.height - 2))


def case_twm(d, args):
    """Under twm (no _NET_ACTIVE_WINDOW to ask for the focus with) the saver's
    window still takes the keyboard focus, the discs show and a key ends it
    with 0."""
    colours = sheet_colours(args.sheet)
    place = Workplace()
    try:
        start_twm_without_active_window(d, place)
        saver = d.start()
        window = d.wait_for_saver_window(saver)
        rect = picture_rect((0, 0, d.width, d.height))
        wait_for_picture(d, rect, colours, sharp_share(rect), process=saver)
        d.wait_for("keyboard focus on the saver's window", lambda: focused_window(d) == window, process=saver)
        d.xdotool("key", "a")
        d.finish(saver)
    finally:
        place.close()


def case_twm_information_box(d, args):
    """Under twm the information box (the configuration request) takes the
    keyboard focus itself once twm has framed and shown it, though no window
    manager hint says how to ask: Return, typed to whatever has the focus,
    answers it and the program ends with 0."""
    place = Workplace()
    try:
        start_twm_without_active_window(d, place)
        process = d.start("/c")
        found = d.wait_for("the information box", lambda: d.tool(
            "xdotool", "search", "--onlyvisible", "--name", BOX_CAPTION, check=False).split(), process=process)
        box = int(found[0])
        d.wait_for("keyboard focus on the information box", lambda: focused_window(d) == box, process=process)
        d.xdotool("key", "Return")
        d.finish(process)
    finally:
        place.close()


CASES = {
    "xscreensaver": xscreensaver_case(None),
    "xscreensaver_openbox": xscreensaver_case("openbox"),
    "two_given_windows": case_two_given_windows,
    "settings_preview": case_settings_preview,
    "xsecurelock": case_xsecurelock,
    "two_monitors": case_two_monitors,
    "fills_1280x960": filling_case(1280, 960),
    "fills_1366x768": filling_case(1366, 768),
    "fills_1920x1080": filling_case(1920, 1080),
    "openbox": window_manager_case("openbox"),
    "i3": window_manager_case("i3"),
    "larger_mirror": case_larger_mirror,
    "root_under_openbox": case_root_under_openbox,
    "twm": case_twm,
    "twm_information_box": case_twm_information_box,
}
CASES["xscreensaver"].desktop_size = (2 * FRAME_W, 2 * FRAME_H)
CASES["xscreensaver_openbox"].desktop_size = (1366, 768)


if __name__ == "__main__":
    sys.exit(run(CASES, __doc__))
