#!/usr/bin/python3
"""End-to-end tests of the Linux program on a desktop that is hostile or
unlucky: window ids that are no window, another client resizing the saver's
windows or putting a window over it as fast as the server lets it, an X
server that stops answering, starts killed at random moments, a server
without RANDR, one that drops every new connection. Each case has its own Xvfb
(e2e_desktop.Desktop); what another process does is waited for with a
deadline, and everything started is stopped by its own process id.

Two helpers built with the tests, named by CTest in the environment:

    QUORVALIN_E2E_GIVEN_WINDOW   given_window: a window of another program
    QUORVALIN_E2E_RESIZE_STORM   resize_storm: resizes a window over and over
    QUORVALIN_E2E_MAP_STORM      map_storm: puts a window over the screen and
                                 takes it away, over and over
    QUORVALIN_E2E_PRESS_KEY      press_key: a key pressed, and when the server
                                 took it

    e2e_hostile.py --program PATH --sheet res/quorvalin.bmp --case NAME
    e2e_hostile.py --list

Exit status: 0 passed, 1 failed, 77 skipped (CTest's SKIP_RETURN_CODE).
"""

import os
import random
import re
import select
import signal
import socket
import subprocess
import sys
import threading
import time

from e2e_desktop import EXIT_TIMEOUT, READY_TIMEOUT, SCREEN_H, SCREEN_W, SETTLE, Failure, Skip, run, sheet_colours
from e2e_hosts import (expect_drawn_inside, helper, need, picture_rect, reach_every_edge, start_given_window,
                       wait_for_picture)
from e2e_instances import has_socket

# How fast the other client resizes, and how long the storm runs before the
# saver is asked to close: long enough for a saver that falls behind to be
# seconds behind.
STORM_PER_SECOND = 1000
STORM_LEAD = 1.5
# What a screen locker waits for a saver to end before it kills it is a few
# seconds; the saver answers well within that.
ANSWER_TIMEOUT = 1.0
# The storms without pause, as fast as the server takes them, and how long
# one runs before the key (or before it stops): long enough for a saver that
# answers each event of it to be many seconds behind.
# A sanitizer build reads each event many times slower (every copy libxcb
# makes of the events it reads is checked), and cannot keep up with a
# storm without pause: there the build names a pace it follows
# (QUORVALIN_E2E_STORM_PER_SECOND).
UNPACED = os.environ.get("QUORVALIN_E2E_STORM_PER_SECOND", "0")
UNPACED_LEAD = 1.0
UNPACED_RESIZES = 3.0
# A key ends the saver within this, storm or not; what it took is printed
# (the aim, a tenth of a second, is a figure to measure on a given machine,
# not a verdict: a loaded machine may take longer).
KEY_DEADLINE = 2.0
# The given window's size after its storm: neither of the two the storm
# alternates between. The saver's window takes it within FOLLOW_DEADLINE
# (the aim is a second at most; the time it took is printed).
SETTLED_W, SETTLED_H = SCREEN_W * 7 // 8, SCREEN_H * 7 // 8
FOLLOW_DEADLINE = 3.0
# The program's shared pixel pool.
POOL_BYTES = 4 << 20


def line_reader(process):
    """A function that returns the process's next line of standard output,
    or None when none comes within the timeout."""
    buffered = [b""]

    def next_line(timeout=READY_TIMEOUT):
        deadline = time.monotonic() + timeout
        while b"\n" not in buffered[0]:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([process.stdout], [], [], left)[0]:
                return None
            chunk = os.read(process.stdout.fileno(), 4096)
            if not chunk:
                return None
            buffered[0] += chunk
        line, buffered[0] = buffered[0].split(b"\n", 1)
        return line.decode(errors="replace")
    return next_line


def expect_answer(d, process, what, since):
    """The program ends with 0 within ANSWER_TIMEOUT of `since`, silently."""
    try:
        d.finish(process, timeout=ANSWER_TIMEOUT)
    except Failure as failure:
        raise Failure(f"{what}: {failure}")
    took = time.monotonic() - since
    if took > ANSWER_TIMEOUT:
        raise Failure(f"{what}: answered after {took:.2f} s")


# --- window ids that are no window ---------------------------------------------

class CreationWatch:
    """xev on the root window: the top-level windows made on the desktop.
    A marker window (a given_window of our own) makes sure everything made
    before it has been reported."""

    def __init__(self, d):
        self.d = d
        self.xev = d.start_other(["xev", "-root", "-event", "substructure"], "xev", read_output=True)
        self.next_line = line_reader(self.xev)
        self.markers = 0
        # xev watches from some moment after its start: markers until one
        # is reported.
        deadline = time.monotonic() + READY_TIMEOUT
        while self.made_since_last(timeout=0.5) is None:
            if time.monotonic() > deadline:
                raise Failure(f"xev reports no window made; {self.d.describe(self.xev)}")

    def made_since_last(self, timeout=READY_TIMEOUT):
        """The windows made since the last call (or the start), but for the
        marker that ends the list; None when the marker is not reported
        within the timeout."""
        # Markers come and go, and a new one may get the id of the last: each
        # has a width of its own.
        self.markers += 1
        width = 8 + self.markers
        marker, window = start_given_window(self.d, width, 8, 0, 0)
        made = []
        try:
            while True:
                line = self.next_line(timeout)
                if line is None:
                    return None
                m = re.search(r"parent 0x[0-9a-f]+, window (0x[0-9a-f]+), \(-?\d+,-?\d+\), width (\d+)", line)
                if m is None:
                    continue
                if int(m.group(1), 16) == window and int(m.group(2)) == width:
                    return made
                made.append(m.group(1))
        finally:
            os.kill(marker.pid, signal.SIGKILL)
            marker.wait()


def refuse_all(d, watch, rows):
    """Each start (label, command line, XSCREENSAVER_WINDOW or None) ends at
    once with 0 and one line on standard error, having made no window."""
    for label, argv, variable in rows:
        env = dict(d.env)
        env.pop("XSCREENSAVER_WINDOW", None)
        if variable is not None:
            env["XSCREENSAVER_WINDOW"] = variable
        process = d.start(*argv, env=env)
        if not d.wait_gone(process, EXIT_TIMEOUT):
            raise Failure(f"{label}: still runs after {EXIT_TIMEOUT} s; {d.describe(process)}")
        said = d.stderr_of(process)
        if process.returncode != 0:
            raise Failure(f"{label}: exit {process.returncode}; stderr {said!r}")
        if len(said.splitlines()) != 1 or not said.endswith("\n"):
            raise Failure(f"{label}: stderr {said!r}, expected one line saying why")
        made = watch.made_since_last()
        if made is None:
            raise Failure(f"{label}: xev reported no marker window after the start; {d.describe(watch.xev)}")
        if made:
            raise Failure(f"{label}: windows were made on the desktop: {made}; {d.describe(None)}")


def case_bad_window_ids(d, args):
    """A window id that is no number, or no window, is refused: exit 0 at
    once with one line on standard error, and no window is made."""
    need("xev")
    watch = CreationWatch(d)
    gone_process, gone = start_given_window(d, 100, 100, 10, 10)
    os.kill(gone_process.pid, signal.SIGKILL)
    gone_process.wait()
    d.wait_for("the given window to go", lambda: str(gone) not in d.tool("xwininfo", "-root", "-children"))
    watch.made_since_last()
    rows = [
        ("--window-id abc", ["--window-id", "abc"], None),
        ("--window-id 0", ["--window-id", "0"], None),
        ("--window-id -1", ["--window-id", "-1"], None),
        ("--window-id 0x", ["--window-id", "0x"], None),
        ("an empty --window-id", ["--window-id", ""], None),
        ("an empty --window-id=", ["--window-id="], None),
        ("--window-id with nothing after it", ["--window-id"], None),
        ("--root with XSCREENSAVER_WINDOW=nonsense", ["--root"], "nonsense"),
        ("the id of a window that is gone", ["--window-id", hex(gone)], None),
    ]
    refuse_all(d, watch, rows)
    # Beside a saver drawing on the root window, whose scope a start without
    # a valid window would otherwise share: still refused, and saying why.
    root_saver = d.start("--root")
    d.wait_for_saver_window(root_saver)
    watch.made_since_last()
    beside = ("--window-id abc", "--root with XSCREENSAVER_WINDOW=nonsense")
    refuse_all(d, watch, [(f"{label}, beside a saver on the root window", argv, variable)
                          for label, argv, variable in rows if label in beside])
    os.kill(root_saver.pid, signal.SIGTERM)
    d.finish(root_saver)


# --- resize storms ---------------------------------------------------------------

def start_storm(d, window):
    storm = d.start_other([helper("QUORVALIN_E2E_RESIZE_STORM"), hex(window), str(STORM_PER_SECOND)],
                          "resize_storm", read_output=True)
    if line_reader(storm)() != "storming":
        raise Failure(f"resize_storm did not start on {window:#x}; {d.describe(storm)}")
    time.sleep(STORM_LEAD)
    d.expect_running(storm, "resizing the window")
    return storm


def case_storm_given_window(d, args):
    """Another client resizes the window given to the saver a thousand times
    a second: SIGTERM is answered within a second, with 0."""
    given, window = start_given_window(d, SCREEN_W, SCREEN_H, 0, 0)
    saver = d.start("--window-id", hex(window))
    d.wait_for("the saver's window inside the given one",
               lambda: "DirectX Quorvalin" in d.tool("xwininfo", "-id", str(window), "-children"), process=saver)
    expect_drawn_inside(d, window, saver.label)
    time.sleep(SETTLE)
    start_storm(d, window)
    d.expect_running(saver, "the storm of resizes")
    sent = time.monotonic()
    os.kill(saver.pid, signal.SIGTERM)
    expect_answer(d, saver, "SIGTERM during the storm", sent)


def case_storm_own_window(d, args):
    """Another client resizes the full-screen saver's own window a thousand
    times a second: SIGTERM, and in another run a key, are answered within
    a second, with 0."""
    for label, close in (("SIGTERM", lambda saver: os.kill(saver.pid, signal.SIGTERM)),
                         ("a key", lambda saver: d.xdotool("key", "a"))):
        saver = d.start()
        window = d.wait_for_saver_window(saver)
        d.wait_for_focus(saver, window)
        time.sleep(SETTLE)
        storm = start_storm(d, window)
        d.expect_running(saver, "the storm of resizes")
        close(saver)
        expect_answer(d, saver, f"{label} during the storm", time.monotonic())
        os.kill(storm.pid, signal.SIGKILL)
        storm.wait()


def ended_within(process, timeout):
    """The monotonic time at which the process ended, waited for on a
    process descriptor (no polling interval to blur it), or None when it
    still runs after the timeout. Does not reap it."""
    pidfd = os.pidfd_open(process.pid)
    try:
        if select.select([pidfd], [], [], timeout)[0]:
            return time.monotonic()
        return None
    finally:
        os.close(pidfd)


def start_unpaced_storm(d, kind, window):
    """A storm without pause: "over" puts a small window over the screen and
    takes it away again, "resize" resizes the window; running once it has
    reached the server."""
    if kind == "over":
        argv, label = [helper("QUORVALIN_E2E_MAP_STORM"), UNPACED], "map_storm"
    else:
        argv, label = [helper("QUORVALIN_E2E_RESIZE_STORM"), hex(window), UNPACED], "resize_storm"
    storm = d.start_other(argv, label, read_output=True)
    if line_reader(storm)() != "storming":
        raise Failure(f"{label} did not start; {d.describe(storm)}")
    return storm


def stop(process):
    os.kill(process.pid, signal.SIGKILL)
    process.wait()


def key_ends_saver(d, saver, what):
    """A key press ends the saver within KEY_DEADLINE, with 0 and silently;
    prints the time from the press to the saver's end: from when the press
    was sent, and from when the server had taken it (the server, busy with
    the storm, takes its time for the key tool's requests too)."""
    started = time.monotonic()
    press = d.start_other([helper("QUORVALIN_E2E_PRESS_KEY"), "a"], "press_key", read_output=True)
    line = line_reader(press)(KEY_DEADLINE)
    if line is None:
        raise Failure(f"{what}: press_key said nothing within {KEY_DEADLINE} s; {d.describe(press)}")
    sent, taken = (int(n) / 1e9 for n in line.split())
    ended = ended_within(saver, KEY_DEADLINE - (time.monotonic() - started))
    if ended is None:
        raise Failure(f"{what}: the saver still runs {KEY_DEADLINE} s after a key; {d.describe(saver)}")
    d.finish(saver)
    press.wait()
    print(f"{what}: a key ended the saver {1000 * (ended - sent):.1f} ms after it was sent, "
          f"{1000 * (ended - taken):.1f} ms after the server took it")


# The storms a full-screen saver meets: another client's window put over it
# and taken away, its own window resized.
STORMS = (("over", "windows put over the saver"), ("resize", "the saver's window resized"))


def full_screen_saver(d):
    saver = d.start()
    window = d.wait_for_saver_window(saver)
    d.wait_for_focus(saver, window)
    time.sleep(SETTLE)
    return saver, window


def case_key_during_storms(d, args):
    """During a storm without pause (a window put over the full-screen saver
    and taken away again, or its window resized, as fast as the server lets
    another client), a key ends the saver at once."""
    for kind, what in STORMS:
        saver, window = full_screen_saver(d)
        storm = start_unpaced_storm(d, kind, window)
        time.sleep(UNPACED_LEAD)
        d.expect_running(storm, what)
        key_ends_saver(d, saver, f"during a storm of {what}")
        stop(storm)


def case_key_after_storms(d, args):
    """Right after a storm without pause has ended, a key ends the saver at
    once: nothing the storm left behind stands before it."""
    for kind, what in STORMS:
        saver, window = full_screen_saver(d)
        storm = start_unpaced_storm(d, kind, window)
        time.sleep(UNPACED_LEAD)
        d.expect_running(storm, what)
        stop(storm)
        key_ends_saver(d, saver, f"after a storm of {what}")


def case_given_window_follows_storm(d, args):
    """After another client has resized the window given to the saver
    without pause, and then once more to a size of its own, the saver's
    window and picture take that last size; the time it took is printed."""
    given, window = start_given_window(d, SCREEN_W, SCREEN_H, 0, 0)
    saver = d.start("--window-id", hex(window))
    d.wait_for("the saver's window inside the given one",
               lambda: "DirectX Quorvalin" in d.tool("xwininfo", "-id", str(window), "-children"), process=saver)
    expect_drawn_inside(d, window, saver.label)
    time.sleep(SETTLE)
    storm = start_unpaced_storm(d, "resize", window)
    time.sleep(UNPACED_RESIZES)
    d.expect_running(storm, "resizing the given window")
    stop(storm)
    resized = time.monotonic()
    d.xdotool("windowsize", str(window), str(SETTLED_W), str(SETTLED_H))
    pattern = re.compile(rf'"DirectX Quorvalin".*\)\s+{SETTLED_W}x{SETTLED_H}\+')
    d.wait_for(f"the saver's window at {SETTLED_W}x{SETTLED_H}",
               lambda: pattern.search(d.tool("xwininfo", "-id", str(window), "-children")),
               timeout=FOLLOW_DEADLINE, process=saver)
    followed = time.monotonic()
    rect = picture_rect((0, 0, SETTLED_W, SETTLED_H))
    colours = sheet_colours(args.sheet)
    wait_for_picture(d, rect, colours, 0.0, process=saver)
    print(f"the saver's window took the given window's last size {1000 * (followed - resized):.0f} ms after it "
          f"was resized, the picture {1000 * (time.monotonic() - resized):.0f} ms after")
    reach_every_edge(d, rect, colours, 0.0, (0, 0, SETTLED_W, SETTLED_H), saver, 8)
    sent = time.monotonic()
    os.kill(saver.pid, signal.SIGTERM)
    expect_answer(d, saver, "SIGTERM after the storm", sent)


# --- an X server that stops answering --------------------------------------------

def case_frozen_server_drawing(d, args):
    """The X server stopped (SIGSTOP) under a running saver: SIGTERM still
    ends it with 0 within a second."""
    saver = d.start()
    d.wait_for_saver_window(saver)
    time.sleep(SETTLE)
    d.xvfb.send_signal(signal.SIGSTOP)
    try:
        # Long enough for the saver to be waiting on the server.
        time.sleep(SETTLE)
        sent = time.monotonic()
        os.kill(saver.pid, signal.SIGTERM)
        expect_answer(d, saver, "SIGTERM with the server stopped", sent)
    finally:
        d.xvfb.send_signal(signal.SIGCONT)


def case_frozen_server_starting(d, args):
    """A start on an X server that is stopped (SIGSTOP), waiting for it to
    answer the connection: SIGTERM ends it with 0 within a second."""
    d.xvfb.send_signal(signal.SIGSTOP)
    try:
        for mode in ([], ["/c"]):
            saver = d.start(*mode)
            d.wait_for("its connection to the display", lambda: has_socket(saver), process=saver)
            time.sleep(SETTLE)
            d.expect_running(saver, "connecting to a stopped server")
            sent = time.monotonic()
            os.kill(saver.pid, signal.SIGTERM)
            expect_answer(d, saver, f"SIGTERM to {saver.label} connecting", sent)
    finally:
        d.xvfb.send_signal(signal.SIGCONT)


# --- starts killed at random moments ---------------------------------------------

def segments_of(pids):
    """Shared-memory segments of the pool's size made by one of the pids:
    (shmid, creator pid, attaches)."""
    found = []
    with open("/proc/sysvipc/shm") as f:
        next(f)
        for line in f:
            fields = line.split()
            shmid, size, cpid, nattch = int(fields[1]), int(fields[3]), int(fields[4]), int(fields[6])
            if size == POOL_BYTES and cpid in pids:
                found.append((shmid, cpid, nattch))
    return found


def case_killed_starts(d, args):
    """Starts killed (SIGKILL) at random moments of their first half second
    leave no shared-memory segment behind."""
    if not os.path.exists("/proc/sysvipc/shm"):
        raise Skip("no /proc/sysvipc/shm to list the shared-memory segments")
    seed = 15
    moments = random.Random(seed)
    pids = set()
    for _ in range(60):
        saver = d.start()
        pids.add(saver.pid)
        time.sleep(moments.uniform(0.0, 0.5))
        os.killpg(saver.pid, signal.SIGKILL)
        saver.wait()
    # The server lets go of a dead client's segments when it sees the
    # connection close.
    left = []

    def none_left():
        left[:] = segments_of(pids)
        return not left
    try:
        d.wait_for("the killed starts' segments to go", none_left, timeout=EXIT_TIMEOUT)
    except Failure:
        # They would stay until the machine restarts.
        for shmid, _, _ in left:
            subprocess.run(["ipcrm", "-m", str(shmid)], capture_output=True, timeout=EXIT_TIMEOUT)
        raise Failure(f"segments (shmid, creator, attaches) left by killed starts (seed {seed}): {left}")


# --- a server without RANDR --------------------------------------------------------

def case_no_randr(d, args):
    """On a server without the RANDR extension the saver runs, and a key
    ends it with 0, silently (also in a sanitizer build)."""
    d.unwind_allocations_in_full()
    saver = d.start()
    window = d.wait_for_saver_window(saver)
    d.wait_for_focus(saver, window)
    time.sleep(SETTLE)
    d.xdotool("key", "a")
    d.finish(saver)


case_no_randr.xvfb_args = ["-screen", "0", f"{SCREEN_W}x{SCREEN_H}x24", "-extension", "RANDR"]

# --- a server that drops every connection ----------------------------------------

# Starts enough for a program that dies of SIGPIPE on a dropped connection
# to be seen dying: it did in about one start in ten.
DROPPED_STARTS = 500


def dropping_listener():
    """A stand-in X server that accepts each connection and closes it at
    once: a listening socket at the abstract name of a display number no
    server uses (the name xcb tries first). Its display and a stop
    function."""
    for number in random.sample(range(2000, 30000), 200):
        if os.path.exists(f"/tmp/.X11-unix/X{number}"):
            continue
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            listener.bind(f"\0/tmp/.X11-unix/X{number}")
        except OSError:
            listener.close()
            continue
        listener.listen(64)
        stopping = threading.Event()

        def drop():
            while not stopping.is_set():
                try:
                    connection, _ = listener.accept()
                except OSError:
                    return
                connection.close()

        dropper = threading.Thread(target=drop, daemon=True)
        dropper.start()

        def stop():
            stopping.set()
            listener.shutdown(socket.SHUT_RDWR)
            listener.close()
            dropper.join(EXIT_TIMEOUT)

        return f":{number}", stop
    raise Skip("no free display number for the stand-in server")


def case_dropped_connections(d, args):
    """Starts into a server that accepts each connection and closes it at
    once: every one ends with 0 and says it cannot open the display; none
    dies by a signal (a write to the dropped connection is an error, not
    SIGPIPE)."""
    display, stop = dropping_listener()
    env = {k: v for k, v in d.env.items() if k != "WAYLAND_DISPLAY"}
    env["DISPLAY"] = display
    expected = f"cannot open the X display {display}".encode()
    try:
        ended = {}
        for start in range(DROPPED_STARTS):
            result = subprocess.run([d.program], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE, timeout=EXIT_TIMEOUT * 4)
            ended[result.returncode] = ended.get(result.returncode, 0) + 1
            said = result.stderr.strip()
            if result.returncode != 0 or expected not in said:
                raise Failure(f"start {start + 1} of {DROPPED_STARTS} into {display}, a server that drops "
                              f"connections: exit {result.returncode} (ends so far {ended}); stderr {said!r}")
    finally:
        stop()


CASES = {name[len("case_"):]: fn for name, fn in globals().items() if name.startswith("case_")}


if __name__ == "__main__":
    sys.exit(run(CASES, __doc__))
