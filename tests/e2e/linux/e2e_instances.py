#!/usr/bin/python3
"""End-to-end tests of the Linux program beside other processes: its X server
killed under it, many starts at once, another user taking its name and
flooding it, one server under several display names, close signals
outside the running saver, and the lock folder of the one-saver rule
whatever the user's home looks like.

Each case has its own Xvfb (e2e_desktop.Desktop); readiness is polled for
with a deadline, and everything started is stopped by its own process id.

    e2e_instances.py --program PATH --sheet res/quorvalin.bmp --case NAME
    e2e_instances.py --list

Exit status: 0 passed, 1 failed, 77 skipped (CTest's SKIP_RETURN_CODE).
"""

import glob
import os
import pwd
import random
import re
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import time

from e2e_desktop import EXIT_TIMEOUT, READY_TIMEOUT, SAVER_CLASS, SAVER_TITLE, SETTLE, Failure, Skip, run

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


def shares_memory_file(process):
    """Whether the process maps its pixels from the memory file it passes to
    the X server."""
    try:
        with open(f"/proc/{process.pid}/maps") as f:
            return "memfd:quorvalin-pixels" in f.read()
    except OSError:
        return False


def expect_close_on_exec(process, what):
    """Every descriptor the running program opened (all but 0, 1 and 2) is
    close-on-exec: a program started beside it inherits none."""
    inherited = []
    for fd in os.listdir(f"/proc/{process.pid}/fd"):
        if int(fd) <= 2:
            continue
        try:
            with open(f"/proc/{process.pid}/fdinfo/{fd}") as f:
                flags = next(int(line.split()[1], 8) for line in f if line.startswith("flags:"))
            target = os.readlink(f"/proc/{process.pid}/fd/{fd}")
        except (OSError, StopIteration):
            continue  # closed meanwhile
        if not flags & os.O_CLOEXEC:
            inherited.append(f"{fd} -> {target}")
    if inherited:
        raise Failure(f"{what}: descriptors without close-on-exec: {inherited}")


def case_display_aliases(d, args):
    """A saver started as unix/:N (the local socket asked for by name)
    shares its pixels with the server as one started as :N does. A second
    start on the same X server under another name for it (:N, unix:N,
    unix:N.0, :N.0, unix/:N.0, local/:N) ends with 0 at once; the first
    keeps running. None of its descriptors is left to a program it might
    start."""
    number = display_number(d)
    first = launch(d, env=dict(d.env, DISPLAY=f"unix/:{number}"))
    window = d.wait_for_saver_window(first)
    d.wait_for("its pixels shared through a memory file", lambda: shares_memory_file(first), process=first)
    expect_close_on_exec(first, "the running saver")
    for alias in (f":{number}", f"unix:{number}", f"unix:{number}.0", f":{number}.0", f"unix/:{number}.0",
                  f"local/:{number}"):
        second = launch(d, env=dict(d.env, DISPLAY=alias))
        d.finish(second)
        if d.saver_windows() != [window]:
            raise Failure(f"after {second.label}: saver windows {d.saver_windows()}, expected only {window}")
        d.expect_running(first, second.label)
    end_survivor(d, first, window)


def case_root_aliases(d, args):
    """--root with no XSCREENSAVER_WINDOW and --window-id with the root
    window's id are one place: whichever starts second ends with 0 at
    once, the first still drawing there."""
    root = int(re.search(r"Window id: (0x[0-9a-f]+)", d.tool("xwininfo", "-root")).group(1), 16)
    env = {k: v for k, v in d.env.items() if k != "XSCREENSAVER_WINDOW"}
    for first_args, second_args in ((["--root"], ["--window-id", hex(root)]),
                                    (["--window-id", str(root)], ["--root"])):
        first = launch(d, *first_args, env=env)
        d.wait_for(f"{first.label}'s window in the root window", lambda: f'"{SAVER_TITLE}"' in d.tool(
            "xwininfo", "-root", "-children", check=False), process=first)
        second = launch(d, *second_args, env=env)
        d.finish(second)
        d.expect_running(first, f"{second.label} after {first.label}")
        os.kill(first.pid, signal.SIGTERM)
        d.finish(first)


def case_server_saver_taken(d, args):
    """Two savers that do not see each other (each its own lock folder) on
    one display: the second cannot name its window for the server's screen
    saver, which the first holds. That refusal is the extension's answer,
    not a fault: neither says anything, and both end with 0."""
    folders = [tempfile.mkdtemp(prefix="quorvalin-e2e-runtime-") for _ in range(2)]
    try:
        first = launch(d, env=dict(d.env, XDG_RUNTIME_DIR=folders[0]))
        window = d.wait_for_saver_window(first)
        second = launch(d, env=dict(d.env, XDG_RUNTIME_DIR=folders[1]))
        d.wait_for("the second saver's window shown", lambda: [
            w for w in d.saver_windows() if w != window and d.window_info(w)["map"] == "IsViewable"],
            process=second)
        # Whatever the server answered has been read once each has ended:
        # Xlib reads all answers before it closes the connection.
        for process in (second, first):
            if process.poll() is None:
                os.kill(process.pid, signal.SIGTERM)
            d.finish(process)
    finally:
        for folder in folders:
            shutil.rmtree(folder, ignore_errors=True)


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


# How many starts each early signal meets: enough for a start that a signal
# kills now and then (one start in seven did) to be caught doing so.
EARLY_SIGNAL_STARTS = 300


def case_early_signals(d, args):
    """SIGTERM, SIGINT and SIGHUP 0 to 10 ms after the program's first code
    runs (it catches them from there on; only the dynamic loader's work
    comes before), and SIGHUP sent before it runs to a start whose starter
    holds the close signals back: each start ends with 0, silently, its
    lock file gone with it. SIGALRM from outside at those moments ends
    nothing: the start goes on to hold its lock, and a SIGTERM then ends it
    in order. EARLY_SIGNAL_STARTS starts of each."""
    folder = tempfile.mkdtemp(prefix="quorvalin-e2e-runtime-")
    d.env["XDG_RUNTIME_DIR"] = folder
    locks = os.path.join(folder, "quorvalin")
    rng = random.Random()
    seed = rng.randrange(1 << 32)
    rng.seed(seed)

    def started_catching(process, signum, what):
        deadline = time.monotonic() + READY_TIMEOUT
        while not catches(process, signum):
            if process.poll() is not None or time.monotonic() > deadline:
                raise Failure(f"{what}: the program never caught {signal.Signals(signum).name} "
                              f"({process.poll()})")

    def expect_orderly_end(process, what):
        d.finish(process)
        if lock_files(locks):
            raise Failure(f"{what}: ended and left {lock_files(locks)}")
        d.release(process)

    try:
        for signum in (*CLOSE_SIGNALS, signal.SIGALRM):
            name = signal.Signals(signum).name
            for start in range(EARLY_SIGNAL_STARTS):
                delay = rng.uniform(0.0, 0.010)
                what = f"{name} {delay * 1000:.1f} ms into start {start + 1} (seed {seed})"
                process = d.start()
                started_catching(process, signum, what)
                time.sleep(delay)
                os.kill(process.pid, signum)
                if signum == signal.SIGALRM:
                    d.wait_for(f"{what}: its lock file", lambda: lock_files(locks), process=process)
                    os.kill(process.pid, signal.SIGTERM)
                expect_orderly_end(process, what)
        held = {*CLOSE_SIGNALS}
        for start in range(EARLY_SIGNAL_STARTS):
            what = f"SIGHUP held back by the starter, start {start + 1}"
            signal.pthread_sigmask(signal.SIG_BLOCK, held)
            try:
                process = d.start()
            finally:
                signal.pthread_sigmask(signal.SIG_UNBLOCK, held)
            os.kill(process.pid, signal.SIGHUP)
            expect_orderly_end(process, what)
        if d.saver_windows():
            raise Failure(f"saver windows left: {d.saver_windows()}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


# --- the lock folder ---------------------------------------------------------

def fresh_user():
    """A user id of no account and no file of ours yet, for a case's own
    unprivileged user (the saver is never root), so that what it leaves in
    the shared temporary folder meets no other run."""
    for uid in random.sample(range(61000, 65000), 400):
        try:
            pwd.getpwuid(uid)
            continue
        except KeyError:
            pass
        if not glob.glob(os.path.join(tempfile.gettempdir(), f"quorvalin-{uid}*")):
            return uid
    raise Skip("no free user id to run the saver as")


class OtherUsers:
    """Runs the program as unprivileged users: a copy of it (and of the leak
    suppressions a sanitizer build reads) in a folder every user can read,
    as the checkout may be in root's home; what each user left in the
    temporary folder goes at the end."""

    def __init__(self, d):
        if os.geteuid() != 0:
            raise Skip("running the saver as other users needs root")
        if shutil.which("setpriv") is None:
            raise Skip("no setpriv to run a process as another user")
        self.d = d
        self.uids = []
        self.place = tempfile.mkdtemp(prefix="quorvalin-e2e-users-")
        os.chmod(self.place, 0o755)
        self.program = os.path.join(self.place, "quorvalin")
        shutil.copy2(d.program, self.program)
        os.chmod(self.program, 0o755)
        suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan_suppressions.txt")
        shutil.copy2(suppressions, os.path.join(self.place, "lsan_suppressions.txt"))
        os.chmod(os.path.join(self.place, "lsan_suppressions.txt"), 0o644)

    def new_user(self):
        uid = fresh_user()
        self.uids.append(uid)
        return uid

    def folder(self, name, uid, mode=0o700):
        """A folder of the case's own, owned by uid with that mode."""
        path = os.path.join(self.place, name)
        os.makedirs(path, exist_ok=True)
        os.chown(path, uid, uid)
        os.chmod(path, mode)
        return path

    def env(self, home, runtime=None):
        env = {k: v for k, v in self.d.env.items() if k not in ("HOME", "XDG_RUNTIME_DIR")}
        env["LSAN_OPTIONS"] = f"suppressions={os.path.join(self.place, 'lsan_suppressions.txt')}:print_suppressions=0"
        if home is not None:
            env["HOME"] = home
        if runtime is not None:
            env["XDG_RUNTIME_DIR"] = runtime
        return env

    def start(self, uid, env, *args, gate=None):
        d = self.d
        err = open(os.path.join(d.log.name, f"program-{len(d.started)}.err"), "w+b")
        command = ["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups", self.program, *args]
        stdin = subprocess.DEVNULL
        if gate is not None:
            command = ["/bin/sh", "-c", 'read _; exec "$0" "$@" </dev/null', *command]
            stdin = gate.read_end
        process = subprocess.Popen(command, env=env, stdin=stdin, stdout=subprocess.DEVNULL, stderr=err,
                                   start_new_session=True, cwd="/")
        process.err = err
        process.label = " ".join(["quorvalin", *args]) + f" (as user {uid}, HOME={env.get('HOME')})"
        d.started.append(process)
        return process

    def close(self):
        shutil.rmtree(self.place, ignore_errors=True)
        for uid in self.uids:
            for left in glob.glob(os.path.join(tempfile.gettempdir(), f"quorvalin-{uid}*")):
                shutil.rmtree(left, ignore_errors=True)


def lock_files(folder):
    try:
        return sorted(name for name in os.listdir(folder) if SAVER_CLASS in name)
    except OSError:
        return []


def expect_users_alone(folder, uid, what):
    """The lock folder is a directory of the user's alone (no link, mode
    0700) and holds the running saver's lock file."""
    try:
        info = os.lstat(folder)
    except OSError as error:
        raise Failure(f"{what}: no lock folder {folder}: {error}")
    if not stat.S_ISDIR(info.st_mode) or info.st_uid != uid or stat.S_IMODE(info.st_mode) != 0o700:
        raise Failure(f"{what}: the lock folder {folder} is mode {stat.filemode(info.st_mode)}, owner {info.st_uid}")
    if not lock_files(folder):
        raise Failure(f"{what}: no lock file in {folder}: {os.listdir(folder)}")


def one_saver(d, users, uid, env, what):
    """The first start runs, a second start ends with 0 at once and the
    first keeps running, alone: the first and its window."""
    first = users.start(uid, env)
    window = d.wait_for_saver_window(first)
    second = users.start(uid, env)
    d.finish(second)
    if d.saver_windows() != [window]:
        raise Failure(f"{what}: after a second start, saver windows {d.saver_windows()}, expected only {window}")
    d.expect_running(first, f"{what}: a second start")
    return first, window


def case_lock_folder_fallbacks(d, args):
    """One saver a display whatever the user's home looks like, run as an
    unprivileged user: with ~/.cache a link (to a private folder of the
    user's, or to one others may write to) or writable by its group, HOME a
    link, HOME unset or read-only. The lock is taken in the user's own
    folder (a link's private target, else /tmp/quorvalin-<uid>), a folder of
    the user's alone."""
    users = OtherUsers(d)
    try:
        uid = users.new_user()
        temporary = os.path.join(tempfile.gettempdir(), f"quorvalin-{uid}")

        def cache_link_private():
            home, target = users.folder("home-1", uid), users.folder("moved-cache", uid)
            os.symlink(target, os.path.join(home, ".cache"))
            return home, os.path.join(target, "quorvalin")

        def cache_link_shared():
            home, shared = users.folder("home-2", uid), users.folder("shared-cache", 0, 0o1777)
            os.symlink(shared, os.path.join(home, ".cache"))
            return home, temporary

        def cache_group_writable():
            home = users.folder("home-3", uid)
            users.folder("home-3/.cache", uid, 0o770)
            return home, temporary

        def home_link():
            target = users.folder("home-target", uid)
            link = os.path.join(users.place, "home-link")
            os.symlink(target, link)
            return link, os.path.join(target, ".cache", "quorvalin")

        def home_read_only():
            return users.folder("home-read-only", uid, 0o500), temporary

        rows = (("~/.cache a link to a private folder", cache_link_private),
                ("~/.cache a link to a folder others may write to", cache_link_shared),
                ("~/.cache writable by its group", cache_group_writable),
                ("HOME a link", home_link),
                ("HOME unset", lambda: (None, temporary)),
                ("HOME read-only", home_read_only))
        for what, make in rows:
            home, folder = make()
            first, window = one_saver(d, users, uid, users.env(home), what)
            expect_users_alone(folder, uid, what)
            try:
                end_survivor(d, first, window)
            except Failure as failure:
                raise Failure(f"{what}: {failure}")
    finally:
        users.close()


NO_FOLDER_SAID = ("quorvalin: no usable lock folder (XDG_RUNTIME_DIR, /run/user, ~/.cache, /tmp): the X server "
                  "keeps the one saver a display instead")


def case_no_lock_folder(d, args):
    """No lock folder can be had (HOME and XDG_RUNTIME_DIR unset, no
    /run/user folder, every temporary name of the user's series another
    user's): each start says so once, and the one saver a display still
    holds: the running one keeps the display, later starts end with 0 at
    once, also several at once."""
    users = OtherUsers(d)
    try:
        uid = users.new_user()
        if os.path.exists(f"/run/user/{uid}"):
            raise Skip(f"/run/user/{uid} exists")
        for i in range(16):
            taken = os.path.join(tempfile.gettempdir(), f"quorvalin-{uid}" + (f"-{i}" if i else ""))
            os.mkdir(taken, 0o755)  # root's
        env = users.env(None)

        def said_once(process, what):
            said = d.stderr_of(process).splitlines()
            if said != [NO_FOLDER_SAID]:
                raise Failure(f"{what} said {said!r}, expected {NO_FOLDER_SAID!r} once")

        def ended(process, what):
            try:
                code = process.wait(EXIT_TIMEOUT)
            except subprocess.TimeoutExpired:
                raise Failure(f"{what} still runs after {EXIT_TIMEOUT} s")
            if code != 0:
                raise Failure(f"{what} exited with {code}; stderr {d.stderr_of(process)!r}")
            said_once(process, what)

        first = users.start(uid, env)
        window = d.wait_for_saver_window(first)
        for round in range(3):
            later = [users.start(uid, env) for _ in range(1 if round == 0 else 4)]
            for process in later:
                ended(process, f"a later start (round {round + 1})")
            if d.saver_windows() != [window]:
                raise Failure(f"after later starts: saver windows {d.saver_windows()}, expected only {window}")
            d.expect_running(first, f"later starts (round {round + 1})")
        said_once(first, "the running saver")
        d.wait_for_focus(first, window)
        d.xdotool("key", "a")
        ended(first, "the saver ended by a key")
        # Its place is free again, and of starts at once one takes it.
        gate = Gate()
        together = [users.start(uid, env, gate=gate) for _ in range(4)]
        gate.open()
        d.wait_for("all but one of the starts at once to end",
                   lambda: sum(1 for p in together if p.poll() is not None) >= 3, timeout=EXIT_TIMEOUT)
        running = [p for p in together if p.poll() is None]
        if len(running) != 1:
            raise Failure(f"of 4 starts at once {len(running)} run")
        window = d.wait_for_saver_window(running[0])
        time.sleep(SETTLE)
        if d.saver_windows() != [window] or running[0].poll() is not None:
            raise Failure(f"after 4 starts at once: saver windows {d.saver_windows()}, the one left "
                          f"{'ended' if running[0].poll() is not None else 'runs'}")
        os.kill(running[0].pid, signal.SIGTERM)
        for process in together:
            ended(process, "one of 4 starts at once")
    finally:
        users.close()


def case_other_users_folder(d, args):
    """Another user owns the `quorvalin` folder in our runtime folder and the
    first temporary folder of our name, and holds locks of the saver's name
    in both: neither is believed, our first start runs, and a second start
    still ends at once (the lock in the next temporary folder of our
    series)."""
    users = OtherUsers(d)
    attacker = None
    try:
        victim, other = users.new_user(), users.new_user()
        # Others may enter it (to reach the folder made there) but not write.
        runtime = users.folder("runtime", victim, 0o755)
        lock_name = f"x11%3A%3A{display_number(d)}~{SAVER_CLASS}"
        theirs = [users.folder("runtime/quorvalin", other, 0o777),
                  os.path.join(tempfile.gettempdir(), f"quorvalin-{victim}")]
        attacker = subprocess.Popen(
            ["setpriv", f"--reuid={other}", f"--regid={other}", "--clear-groups", sys.executable, "-c", r'''
import fcntl, os, sys
held = []
for folder in sys.argv[1:]:
    os.makedirs(folder, exist_ok=True)
    os.chmod(folder, 0o777)
    fd = os.open(os.path.join(folder, "''' + lock_name + r'''"), os.O_RDWR | os.O_CREAT, 0o666)
    fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
    held.append(fd)
print("holding", flush=True)
sys.stdin.read()
''', *theirs], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, cwd="/",
            start_new_session=True)
        said = attacker.stdout.readline().decode().strip()
        if said != "holding":
            raise Failure(f"the other user took nothing: {said!r}")
        env = users.env(None, runtime)
        first, window = one_saver(d, users, victim, env, "another user's folders")
        expect_users_alone(theirs[1] + "-1", victim, "another user's folders")
        end_survivor(d, first, window)
    finally:
        if attacker is not None:
            os.killpg(attacker.pid, signal.SIGKILL)
            attacker.wait()
        users.close()


def case_previews_bounded(d, args):
    """30 settings previews, each in a new window, ended by SIGTERM or
    killed in turn: the lock folder holds the running preview's file alone,
    and none once the last has ended in order."""
    from e2e_hosts import start_given_window
    folder = tempfile.mkdtemp(prefix="quorvalin-e2e-runtime-")
    d.env["XDG_RUNTIME_DIR"] = folder
    locks = os.path.join(folder, "quorvalin")
    try:
        # The given windows stay until the end: the server would give a new
        # one the id of one that went.
        for i in range(1, 31):
            given, window = start_given_window(d, 200, 150, 10 * i, 10 * i)
            preview = d.start("--root", "--window-id", hex(window))
            d.wait_for(f"preview {i}'s window", lambda: f'"{SAVER_TITLE}"' in d.tool(
                "xwininfo", "-id", str(window), "-children", check=False), process=preview)
            mine = f"window-0x{window:x}~"
            # Its window may show before its announcement has swept the
            # files of the previews killed before it: wait for the folder
            # to settle on its own file alone.
            def alone():
                files = lock_files(locks)
                return len(files) == 1 and mine in files[0]

            try:
                d.wait_for(f"preview {i}'s file alone", alone, timeout=EXIT_TIMEOUT, process=preview)
            except Failure:
                raise Failure(f"preview {i} in {window:#x} runs beside the files {lock_files(locks)}")
            if i % 2:
                os.kill(preview.pid, signal.SIGKILL)
                preview.wait(EXIT_TIMEOUT)
            else:
                os.kill(preview.pid, signal.SIGTERM)
                d.finish(preview)
                if lock_files(locks):
                    raise Failure(f"preview {i} ended by SIGTERM and left {lock_files(locks)}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


CASES = {name[len("case_"):]: fn for name, fn in globals().items() if name.startswith("case_")}


if __name__ == "__main__":
    sys.exit(run(CASES, __doc__))
