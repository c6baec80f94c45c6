#!/usr/bin/python3
"""What the end-to-end tests of the Linux program share: a private Xvfb per
case (Desktop), the tools that drive and read it, and the runner that turns a
module's case_* functions into a command line:

    <script> --program PATH --sheet res/quorvalin.bmp --case NAME
    <script> --list

Exit status: 0 passed, 1 failed, 77 skipped (CTest's SKIP_RETURN_CODE).
"""

import argparse
import os
import re
import select
import shutil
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
    """Where the host puts the frame on the window (host/frame_scaling): as a
    monitor shows a mode of the frame's size, across the binding side, its
    shape kept and the other side rounded to the nearest pixel, centred."""
    if window_w * frame_h <= window_h * frame_w:
        w, h = window_w, (2 * frame_h * window_w + frame_w) // (2 * frame_w)
    else:
        w, h = (2 * frame_w * window_h + frame_h) // (2 * frame_h), window_h
    w, h = max(min(w, window_w), 1), max(min(h, window_h), 1)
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

    def crop(self, x, y, w, h):
        """A rectangle of it as a screenshot of its own (one output's part of
        a screen that shows several)."""
        rows = (self.rgb[3 * (row * self.width + x):3 * (row * self.width + x + w)] for row in range(y, y + h))
        return Screenshot(b"".join(rows), w, h)

    def region_is_black(self, x, y, w, h):
        for row in range(y, y + h):
            start = 3 * (row * self.width + x)
            if any(self.rgb[start:start + 3 * w]):
                return False
        return True


def _display_number(read_end):
    """The display number an Xvfb started with -displayfd writes, or "" when
    it says none in time; closes the pipe."""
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
    return number.decode().strip()


def end_group(process, grace=2.0):
    """Ends a process that leads its own process group, and the group:
    SIGTERM, then SIGKILL for whatever has not ended within the grace."""
    try:
        os.killpg(process.pid, signal.SIGTERM)
    except (ProcessLookupError, PermissionError):
        pass
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        pass
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
    process.wait()


class Desktop:
    """One Xvfb with the programs and tools run on it."""

    def __init__(self, program, width=None, height=None, xvfb_args=()):
        self.program = program
        self.width = width or SCREEN_W
        self.height = height or SCREEN_H
        self.started = []
        self.log = tempfile.TemporaryDirectory(prefix="quorvalin-e2e-")
        read_end, write_end = os.pipe()
        self.xvfb_log = open(os.path.join(self.log.name, "xvfb.log"), "wb")
        self.xvfb = None
        if shutil.which("Xvfb") is None:
            self.close()
            raise Skip("no Xvfb (scripts/install-deps installs it)")
        # A session of its own, so that close() ends it with what it started.
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), *(xvfb_args or ["-screen", "0", f"{self.width}x{self.height}x24"]),
             # Only the local socket, but for a case that asks for TCP.
             *([] if "-listen" in (xvfb_args or ()) else ["-nolisten", "tcp"]),
             # The tools connect and leave all the time; a server that reset
             # whenever the last one left would drop a program just connecting.
             "-noreset"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=self.xvfb_log, stderr=self.xvfb_log,
            start_new_session=True)
        os.close(write_end)
        number = _display_number(read_end)
        if not number:
            said = self._xvfb_output().strip().splitlines()
            self.close()
            raise Skip(f"Xvfb did not start{': ' + said[-1] if said else ''}")
        self.display = ":" + number
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QUORVALIN_HOST", "XAUTHORITY")}
        self.env["DISPLAY"] = self.display
        # For a sanitizer build of the program; ignored otherwise.
        self.env["LSAN_OPTIONS"] = "suppressions=" + os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                  "lsan_suppressions.txt") + \
            ":print_suppressions=0"

    def unwind_allocations_in_full(self):
        """For a case whose expected leak lies in a library's frames, which have
        no frame pointers: the suppression names the frames above them, seen
        only when every allocation is unwound in full. Only such cases pay for
        it: under a multi-threaded GL driver the full unwinding of every
        allocation serialises on the unwinder's lock and the program crawls."""
        self.env["LSAN_OPTIONS"] += ":fast_unwind_on_malloc=0"

    def restart_server(self, *extra_args):
        """A new Xvfb on this desktop's display number, with the first one's
        arguments and extra_args, once the case has ended the first (e.g.
        killed it)."""
        read_end, write_end = os.pipe()
        args = list(self.xvfb.args)
        args[args.index("-displayfd") + 1] = str(write_end)
        args[1:1] = [self.display, *extra_args]
        self.xvfb = subprocess.Popen(args, pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=self.xvfb_log,
                                     stderr=self.xvfb_log, start_new_session=True)
        os.close(write_end)
        if ":" + _display_number(read_end) != self.display:
            raise Failure(f"Xvfb did not start again on {self.display}: " + self._xvfb_output())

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
        xwininfo decodes UTF-8 names (a message box's may have one), which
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
        width, height = self.screen_size()
        if result.returncode != 0 or len(result.stdout) != 3 * width * height:
            raise Failure(f"screenshot failed: {result.stderr.decode().strip()}")
        return Screenshot(result.stdout, width, height)

    # --- the program ---------------------------------------------------------

    def start(self, *args, env=None, program=None, cwd=None):
        """Starts the program (or another build of it) with the given command
        line (and environment, by default the desktop's), in its own process
        group, so that anything it starts is stopped with it."""
        index = len(self.started)
        err = open(os.path.join(self.log.name, f"program-{index}.err"), "w+b")
        program = program or self.program
        process = subprocess.Popen([program, *args], env=env or self.env, stdin=subprocess.DEVNULL,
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

    def start_other(self, argv, label, env=None, read_output=False):
        """Another program on this desktop (a window manager, a program that
        runs screen savers, a test helper), in its own process group and
        stopped with the rest; with read_output its standard output is a pipe
        to read from."""
        index = len(self.started)
        err = open(os.path.join(self.log.name, f"other-{index}.err"), "w+b")
        process = subprocess.Popen(argv, env=env or self.env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE if read_output else subprocess.DEVNULL, stderr=err,
                                   start_new_session=True)
        process.err = err
        process.label = label
        self.started.append(process)
        return process

    def connections_of(self, process):
        """The process ids at the other end of each Unix-socket connection the
        process holds (a connection to this desktop's X server shows as
        self.xvfb.pid), sorted; None for an end no process holds."""
        try:
            result = subprocess.run(["ss", "-x", "-p", "-n", "-H"], stdin=subprocess.DEVNULL, capture_output=True,
                                    timeout=EXIT_TIMEOUT)
        except FileNotFoundError:
            raise Skip("ss is not installed (scripts/install-deps installs iproute2)")
        if result.returncode != 0:
            raise Failure(f"ss failed: {result.stderr.decode().strip()}")
        holders, peers = {}, {}
        for line in result.stdout.decode(errors="replace").splitlines():
            # u_str ESTAB 0 0 <local> <inode> <peer> <peer inode> users:(("name",pid=N,fd=M),...)
            fields = line.split()
            if len(fields) < 8 or not fields[5].isdigit() or not fields[7].isdigit():
                continue
            inode, peer = int(fields[5]), int(fields[7])
            holders[inode] = {int(pid) for pid in re.findall(r"pid=(\d+)", " ".join(fields[8:]))}
            peers[inode] = peer
        ends = []
        for inode, pids in holders.items():
            if process.pid in pids and peers[inode] != 0:
                others = holders.get(peers[inode], set()) - {process.pid}
                ends.append(min(others) if others else None)
        return sorted(ends, key=lambda pid: -1 if pid is None else pid)

    def expect_one_x_connection(self, process, what):
        """Polls until the running program's only connection is one to this
        desktop's X server; fails with what it held at the deadline."""
        seen = []

        def one():
            seen[:] = [self.connections_of(process)]
            return seen[0] == [self.xvfb.pid]

        try:
            self.wait_for(f"exactly one connection, to the X server, {what}", one, process=process)
        except Failure as failure:
            raise Failure(f"{failure}; the program's connections end at processes {seen[0] if seen else '-'} "
                          f"(the X server is {self.xvfb.pid})")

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

    def release(self, process):
        """Closes the error file of a start that has ended and been looked
        at, so that a case of many starts holds a descriptor only for those
        still running (a login's soft limit of open files may be 1,024)."""
        process.err.close()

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
            # One reaped before now has given its id back, and another
            # process (another case's, leading a group of its own) may have
            # it by now: only those not yet reaped are ended with their group.
            if process.returncode is not None:
                process.err.close()
                continue
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                pass
            process.err.close()
        if self.xvfb is not None:
            end_group(self.xvfb)
        self.xvfb_log.close()
        self.log.cleanup()


def run(cases, description):
    """The command line of a case module: cases maps names to functions of
    (desktop, args); a function may make its own Desktop by setting
    `desktop_size` or `xvfb_args` attributes on itself."""
    parser = argparse.ArgumentParser(description=description, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", help="the Linux program quorvalin")
    parser.add_argument("--program-without-sheet",
                        help="the same program built without the sheet among its resources")
    parser.add_argument("--sheet", help="the sprite-sheet bitmap res/quorvalin.bmp")
    parser.add_argument("--case", choices=sorted(cases))
    parser.add_argument("--list", action="store_true", help="print the case names")
    args = parser.parse_args()
    if args.list:
        print("\n".join(sorted(cases)))
        return 0
    if not args.program or not args.case:
        parser.error("--program and --case are needed")
    case = cases[args.case]
    desktop = None
    try:
        width, height = getattr(case, "desktop_size", (None, None))
        desktop = Desktop(os.path.abspath(args.program), width, height, getattr(case, "xvfb_args", ()))
        case(desktop, args)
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
