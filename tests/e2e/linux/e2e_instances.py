#!/usr/bin/python3
"""End-to-end tests of the Linux program beside other processes: its X server
killed under it, many starts at once, another user taking its name and
flooding it, one server under several display names, and close signals
outside the running saver.

Each case has its own Xvfb (e2e_desktop.Desktop); readiness is polled for
with a deadline, and everything started is stopped by its own process id.

    e2e_instances.py --program PATH --sheet res/quorvalin.bmp --case NAME
    e2e_instances.py --list

Exit status: 0 passed, 1 failed, 77 skipped (CTest's SKIP_RETURN_CODE).
"""

import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

from e2e_desktop import EXIT_TIMEOUT, READY_TIMEOUT, SAVER_CLASS, SETTLE, Failure, Skip, run

# The names the saver's window directory once used: abstract Unix sockets,
# which any local user may bind or connect to.
ABSTRACT_NAME = "quorvalin-window/{uid}/{display}/" + SAVER_CLASS
NOBODY = 65534


# --- starting the program ----------------------------------------------------

class Gate:
    """Holds programs back until it opens, so that they start together: each
    waits in a shell for the end of a pipe on its standard input, and then
    execs the program."""

    def __init__(self):
        self.read_end, self.write_end = os.pipe()

    def open(self):
        if self.write_end is not None:
            os.close(self.write_end)
            os.close(self.read_end)
            self.write_end = None


def launch(d, *args, env=None, gate=None):
    """Desktop.start with another environment or behind a gate."""
    command = [d.program, *args]
    stdin = subprocess.DEVNULL
    if gate is not None:
        command = ["/bin/sh", "-c", 'read _; exec "$0" "$@" </dev/null', *command]
        stdin = gate.read_end
    err = open(os.path.join(d.log.name, f"program-{len(d.started)}.err"), "w+b")
    process = subprocess.Popen(command, env=env or d.env, stdin=stdin, stdout=subprocess.DEVNULL, stderr=err,
                               start_new_session=True)
    process.err = err
    process.label = " ".join(["quorvalin", *args]) + (f" (DISPLAY={env['DISPLAY']})" if env else "")
    d.started.append(process)
    return process


def display_number(d):
    return int(d.display.lstrip(":"))


def group_gone(process):
    """No process is left in the program's process group."""
    try:
        os.killpg(process.pid, 0)
    except ProcessLookupError:
        return True
    return False


def catches(process, signum):
    """Whether the process has a handler for the signal (its SigCgt mask)."""
    try:
        with open(f"/proc/{process.pid}/status") as f:
            for line in f:
                if line.startswith("SigCgt:"):
                    return bool(int(line.split()[1], 16) >> (signum - 1) & 1)
    except OSError:
        pass
    return False


def has_socket(process):
    """Whether the process holds a socket (its connection to the display)."""
    try:
        for fd in os.listdir(f"/proc/{process.pid}/fd"):
            if os.readlink(f"/proc/{process.pid}/fd/{fd}").startswith("socket:"):
                return True
    except OSError:
        pass
    return False


def end_survivor(d, process, window):
    """The one saver left keeps running, alone, and a key ends it with 0."""
    time.sleep(SETTLE)
    d.expect_running(process, "being the one saver left")
    if d.saver_windows() != [window]:
        raise Failure(f"saver windows {d.saver_windows()}, expected only {window}")
    d.wait_for_focus(process, window)
    d.xdotool("key", "a")
    d.finish(process)
    d.wait_for("the saver window to go", lambda: not d.saver_windows())


# --- cases -------------------------------------------------------------------

def case_server_killed(d, args):
    """The X server killed under a running saver: the saver ends within a
    second with 0, and a start on a new server of the same number runs."""
    process = d.start()
    d.wait_for_saver_window(process)
    time.sleep(SETTLE)  # well into its frames, not still starting
    number = display_number(d)
    d.xvfb.kill()
    killed = time.monotonic()
    d.xvfb.wait()
    # Keeps the number from the other cases' servers, which take the first
    # number whose abstract socket they can make, for the rest of the case;
    # the new server listens on the socket file alone, where clients look
    # when the abstract socket refuses them.
    hold = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        try:
            hold.bind(f"\0/tmp/.X11-unix/X{number}")
        except OSError as error:
            raise Skip(f"another X server took {d.display} the moment ours ended: {error}")
        d.finish(process, timeout=1.0)
        if time.monotonic() - killed > 1.0:
            raise Failure("the saver took more than a second to end after its X server")
        d.restart_server("-nolisten", "local")
        process = d.start()
        window = d.wait_for_saver_window(process)
        d.wait_for_focus(process, window)
        d.xdotool("key", "a")
        d.finish(process)
    finally:
        hold.close()


def case_simultaneous_starts(d, args):
    """Starts at the same moment or a few milliseconds apart: exactly one
    saver is left running, every other start ends with 0."""
    rows = [
        ("20 starts at once", [0.0] * 20),
        ("two starts at once", [0.0, 0.0]),
        ("two starts 20 ms apart", [0.0, 0.020]),
    ]
    for label, offsets in rows:
        gates = {offset: Gate() for offset in offsets}
        processes = [launch(d, gate=gates[offset]) for offset in offsets]
        began = time.monotonic()
        for offset in sorted(gates):
            while time.monotonic() - began < offset:
                pass
            gates[offset].open()
        running = lambda: [p for p in processes if p.poll() is None]
        try:
            d.wait_for("end of every start but one", lambda: len(running()) <= 1, timeout=READY_TIMEOUT)
            left = running()
            if not left:
                raise Failure("no saver is left")
            for process in processes:
                if process is not left[0]:
                    d.finish(process)
            window = d.wait_for_saver_window(left[0])
            end_survivor(d, left[0], window)
        except Failure as failure:
            raise Failure(f"{label}: {failure}")


def other_user_script():
    """What the other user runs: mode "take" binds the old socket names and
    tries to make and lock our files, then holds what it got; mode "flood"
    connects to those names and opens our files in a loop. Each prints one
    line when under way."""
    return r'''
import errno, fcntl, os, socket, sys
mode, names, paths = sys.argv[1], sys.argv[2].split("|"), sys.argv[3].split("|")
if mode == "take":
    held, said = [], []
    for name in names:
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            s.bind("\0" + name)
            held.append(s)
            said.append("bound " + name)
        except OSError as e:
            said.append(f"bind {name}: {e.strerror}")
    for path in paths:
        try:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            fd = os.open(path, os.O_RDWR | os.O_CREAT, 0o666)
            fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
            held.append(fd)
            said.append("locked " + path)
        except OSError as e:
            said.append(f"{path}: {e.strerror}")
    print("; ".join(said), flush=True)
    sys.stdin.read()
else:
    print("flooding", flush=True)
    while True:
        for name in names:
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM | socket.SOCK_NONBLOCK)
            try:
                s.connect("\0" + name)
            except OSError:
                pass
            s.close()
        for path in paths:
            try:
                os.close(os.open(path, os.O_RDONLY | os.O_NONBLOCK))
            except OSError:
                pass
'''


def case_other_user(d, args):
    """Another local user takes our names first (the abstract socket names
    and our files) and floods them while our saver runs: our first start
    runs, a second start of ours ends with 0 at once, and the animation goes
    on (two screenshots during the flood differ)."""
    if os.geteuid() != 0:
        raise Skip("running a process as another user needs root")
    if shutil.which("setpriv") is None:
        raise Skip("no setpriv to run a process as another user")
    folder = tempfile.mkdtemp(prefix="quorvalin-e2e-runtime-")  # 0700, ours, as a real runtime folder
    d.env["XDG_RUNTIME_DIR"] = folder
    number = display_number(d)
    names = [ABSTRACT_NAME.format(uid=os.geteuid(), display=shown) for shown in (f":{number}", f"unix:{number}")]
    # Our file in our private folder, and the same name where a predictable
    # one would be: in the shared temporary folder.
    lock_name = f"x11%3A%3A{number}~{SAVER_CLASS}"
    shared = os.path.join(tempfile.gettempdir(), "quorvalin")
    shared_existed = os.path.exists(shared)
    paths = [os.path.join(folder, "quorvalin", lock_name), os.path.join(shared, lock_name)]
    others = []

    def as_other_user(mode, paths):
        process = subprocess.Popen(
            ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", sys.executable, "-c",
             other_user_script(), mode, "|".join(names), "|".join(paths)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, cwd="/",
            start_new_session=True)
        others.append(process)
        line = process.stdout.readline().decode().strip()  # the script's first act
        if process.poll() is not None or not line:
            raise Failure(f"the other user's {mode} did not start: {line!r}")
        return line

    try:
        took = as_other_user("take", paths)
        first = d.start()
        window = d.wait_for_saver_window(first)
        # The flood also aims at whatever files our saver made.
        mine = os.path.join(folder, "quorvalin")
        paths += [os.path.join(mine, name) for name in os.listdir(mine)] if os.path.isdir(mine) else []
        for _ in range(3):
            as_other_user("flood", paths)
        time.sleep(SETTLE)  # the flood well under way
        second = d.start()
        d.finish(second)
        if d.saver_windows() != [window]:
            raise Failure(f"after a second start: saver windows {d.saver_windows()}, expected only {window} "
                          f"(the other user: {took})")
        d.expect_running(first, f"a second start during the flood (the other user: {took})")
        shots = [d.screenshot(), d.screenshot()]
        if shots[0].rgb == shots[1].rgb:
            raise Failure("the screen stands still during the flood")
        for process in others[1:]:
            if process.poll() is not None:
                raise Failure(f"a flood ended early ({process.returncode})")
        end_survivor(d, first, window)
    finally:
        for process in others:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
        shutil.rmtree(folder, ignore_errors=True)
        if not shared_existed:
            shutil.rmtree(shared, ignore_errors=True)


def case_display_aliases(d, args):
    """A second start on the same X server under another name for it
    (unix:N, unix:N.0, :N.0) ends with 0 at once; the first keeps running."""
    first = d.start()
    window = d.wait_for_saver_window(first)
    number = display_number(d)
    for alias in (f"unix:{number}", f"unix:{number}.0", f":{number}.0"):
        second = launch(d, env=dict(d.env, DISPLAY=alias))
        d.finish(second)
        if d.saver_windows() != [window]:
            raise Failure(f"after {second.label}: saver windows {d.saver_windows()}, expected only {window}")
        d.expect_running(first, second.label)
    end_survivor(d, first, window)


CLOSE_SIGNALS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)


def expect_clean_end(d, process, what):
    """Exit 0, nothing said, no window or box of it left, no process of its
    group left."""
    try:
        d.finish(process)
        d.wait_for("its windows to go", lambda: not d.saver_windows() and not d.boxes())
        d.wait_for("its process group to empty", lambda: group_gone(process), timeout=EXIT_TIMEOUT)
    except Failure as failure:
        raise Failure(f"{what}: {failure}")


def case_configure_signals(d, args):
    """SIGTERM, SIGINT and SIGHUP while the information box is open: exit 0,
    the box gone, no process left."""
    for signum in CLOSE_SIGNALS:
        process = d.start("/c")
        d.wait_for("the information box", d.boxes, process=process)
        os.kill(process.pid, signum)
        expect_clean_end(d, process, f"{signal.Signals(signum).name} during /c")


def case_startup_signals(d, args):
    """A close signal during start-up ends every mode with 0 and leaves no
    window: while the program waits for its display to answer, and at
    small delays once it runs (catches the signal) on a working display."""
    for mode in ([], ["/c"]):
        for signum in CLOSE_SIGNALS:
            what = f"{signal.Signals(signum).name} to {' '.join(['quorvalin', *mode])} connecting to its display"
            d.xvfb.send_signal(signal.SIGSTOP)
            try:
                process = d.start(*mode)
                d.wait_for("its connection to the display", lambda: has_socket(process), process=process)
                os.kill(process.pid, signum)
            finally:
                d.xvfb.send_signal(signal.SIGCONT)
            expect_clean_end(d, process, what)
    for mode in ([], ["/c"]):
        for delay in (0.0, 0.002, 0.005, 0.010, 0.020, 0.050, 0.100):
            what = f"SIGTERM {delay * 1000:.0f} ms into {' '.join(['quorvalin', *mode])}"
            process = d.start(*mode)
            deadline = time.monotonic() + READY_TIMEOUT
            while not catches(process, signal.SIGTERM):
                if process.poll() is not None or time.monotonic() > deadline:
                    raise Failure(f"{what}: the program never caught SIGTERM ({process.poll()})")
            time.sleep(delay)
            os.kill(process.pid, signal.SIGTERM)
            expect_clean_end(d, process, what)


CASES = {name[len("case_"):]: fn for name, fn in globals().items() if name.startswith("case_")}


if __name__ == "__main__":
    sys.exit(run(CASES, __doc__))
