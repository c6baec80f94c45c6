"""Runs Windows programs under Wine for the tests: a private X server (Xvfb),
a Wine prefix of the test's own, the saver and the probe program inside the
prefix's virtual desktop, real X input, and screenshots.

A test run makes one template prefix (make_template, once, as a CTest
fixture); each WineSession copies it, so sessions run side by side without
sharing a wineserver, a desktop or a display. A session keeps one probe in
its desktop from start to end, so that the desktop comes up once and stays.
A session ends everything it started, by its own process ids, and removes
its copy.

Watching a display mode change: in a virtual desktop, every Wine program,
as it starts, reads the desktop's size and publishes it as the monitor's.
A program that starts while another one changes the mode can read the old
size and publish it after the new one: the change is undone for every
program but the one that made it (the saver then draws 640 x 480 in a
1024 x 768 desktop and nothing ever switches). So while a change may be
under way, the session watches the desktop's X window (wait_desktop_size,
an X client, not a Wine program) and starts no Wine program until that
window has its new size: the desktop window is resized after the new size
is published, so from then on a starting program finds the new size.
"""

import os
import select
import shutil
import signal
import subprocess
import tempfile
import time

DESKTOP_WIDTH, DESKTOP_HEIGHT = 1024, 768
DESKTOP_NAME = "Default"
SAVER_CLASS = "DirectXScreenSaverClass"

# -all: Wine's own diagnostics would bury the test's. mscoree and mshtml:
# no .NET or HTML engine is wanted, nor the dialogs offering to fetch them.
# winemenubuilder: writes menu entries into the user's home; not wanted.
WINE_SETTINGS = {
    "WINEDEBUG": "-all",
    "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d",
    "WINEARCH": "win32",
}
# Files Wine only reads (the system DLL stand-ins, about 90 % of a prefix)
# are linked into each copy instead of copied.
READ_ONLY_TREE = os.path.join("drive_c", "windows", "system32")
REGISTRY_KEY_EXPLORER = r"HKCU\Software\Wine\Explorer"
REGISTRY_KEY_DESKTOPS = r"HKCU\Software\Wine\Explorer\Desktops"


class HarnessError(Exception):
    """The harness itself could not do its part (not a finding about the saver)."""


def wait_until(predicate, timeout, interval=0.05):
    """Calls predicate until it returns something true, or timeout seconds pass; returns its last value."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(interval)


def stop_process(process, grace=5.0):
    """Ends a process this harness started: SIGTERM, then SIGKILL after grace seconds."""
    if process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class Xvfb:
    """A private X server on a display number it picks itself (-displayfd)."""

    def __init__(self, width=DESKTOP_WIDTH, height=DESKTOP_HEIGHT, log_path=os.devnull):
        self.size = (width, height)
        self.log_path = log_path
        self.process = None
        self.display = None

    def __enter__(self):
        read_end, write_end = os.pipe()
        with open(self.log_path, "ab") as log:
            self.process = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{self.size[0]}x{self.size[1]}x24",
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        os.close(write_end)
        try:
            number = b""
            deadline = time.monotonic() + 30
            while not number.endswith(b"\n"):
                remaining = deadline - time.monotonic()
                if remaining <= 0 or not select.select([read_end], [], [], remaining)[0]:
                    raise HarnessError("Xvfb did not report its display within 30 s")
                chunk = os.read(read_end, 16)
                if not chunk:
                    raise HarnessError(f"Xvfb ended before it reported a display (see {self.log_path})")
                number += chunk
        except BaseException:
            stop_process(self.process)
            raise
        finally:
            os.close(read_end)
        self.display = ":" + number.decode().strip()
        return self

    def __exit__(self, *exc):
        stop_process(self.process)


def wine_environment(prefix, display):
    env = {key: value for key, value in os.environ.items()
           if not key.startswith("WINE") and key not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY")}
    env.update(WINE_SETTINGS)
    env["WINEPREFIX"] = prefix
    env["DISPLAY"] = display
    return env


def _run(command, env, timeout, what, check=True):
    """Runs a command to its end and returns (exit status, output).

    Output goes through a file, not a pipe: the first Wine program in a
    prefix starts Wine's services, which inherit its standard handles and
    outlive it, so a pipe would not reach its end when the program does."""
    with tempfile.TemporaryFile(mode="w+", encoding="utf-8", errors="replace") as output:
        process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=output,
                                   stderr=subprocess.STDOUT)
        try:
            status = process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            stop_process(process)
            raise HarnessError(f"{what} took longer than {timeout} s") from None
        output.seek(0)
        text = output.read()
    if check and status != 0:
        raise HarnessError(f"{what} failed with {status}: {text.strip()[-2000:]}")
    return status, text


def make_template(prefix):
    """Creates the prefix that every session copies: booted once, with the
    default desktop made a virtual desktop of DESKTOP_WIDTH x DESKTOP_HEIGHT.
    Takes a while (Wine sets up a whole system); returns the seconds it took."""
    started = time.monotonic()
    remove_prefix(prefix)
    os.makedirs(os.path.dirname(os.path.abspath(prefix)), exist_ok=True)
    with Xvfb() as xvfb:
        env = wine_environment(prefix, xvfb.display)
        try:
            _run(["wineboot", "--init"], env, 300, "wineboot")
            _run(["wine", "reg", "add", REGISTRY_KEY_EXPLORER, "/v", "Desktop", "/d", DESKTOP_NAME, "/f"],
                 env, 120, "setting the default desktop")
            _run(["wine", "reg", "add", REGISTRY_KEY_DESKTOPS, "/v", DESKTOP_NAME,
                  "/d", f"{DESKTOP_WIDTH}x{DESKTOP_HEIGHT}", "/f"], env, 120, "setting the desktop size")
            # The registry reaches user.reg when the server ends; -w waits for that.
            _run(["wineserver", "-w"], env, 120, "waiting for the wineserver to end")
        finally:
            _run(["wineserver", "-k"], env, 60, "stopping the wineserver", check=False)
    with open(os.path.join(prefix, "user.reg"), encoding="utf-8", errors="replace") as f:
        registry = f.read()
    if f'"Desktop"="{DESKTOP_NAME}"' not in registry:
        raise HarnessError("the template's registry lacks the virtual desktop setting")
    return time.monotonic() - started


def remove_prefix(prefix):
    """Removes a prefix, first ending any wineserver still serving it. Wine
    finds a prefix's server by the directory's device and inode: a server
    left running for a removed directory would serve a new one made at the
    same path that happens to get the same inode, with the old one's state."""
    if not os.path.isdir(prefix):
        return
    env = wine_environment(prefix, os.environ.get("DISPLAY", ""))
    _run(["wineserver", "-k"], env, 60, "stopping the wineserver", check=False)
    _run(["wineserver", "-w"], env, 60, "waiting for the wineserver to end", check=False)
    shutil.rmtree(prefix, ignore_errors=True)


def _linked(source, target):
    try:
        os.link(source, target)
        return True
    except OSError:   # another file system, or links not allowed: copy instead
        return False


def copy_prefix(template, destination, virtual_desktop=True):
    """Copies the template; links the files Wine only reads. Without
    virtual_desktop, the copy's default desktop is the X screen itself."""
    for root, dirs, files in os.walk(template):
        relative = os.path.relpath(root, template)
        target_root = os.path.normpath(os.path.join(destination, relative))
        os.makedirs(target_root, exist_ok=True)
        read_only = relative == READ_ONLY_TREE or relative.startswith(READ_ONLY_TREE + os.sep)
        for name in dirs + files:
            source = os.path.join(root, name)
            target = os.path.join(target_root, name)
            if os.path.islink(source):
                os.symlink(os.readlink(source), target)
            elif name in files and not (read_only and _linked(source, target)):
                shutil.copy2(source, target)
        dirs[:] = [name for name in dirs if not os.path.islink(os.path.join(root, name))]
    if not virtual_desktop:
        _drop_virtual_desktop(os.path.join(destination, "user.reg"))


def _drop_virtual_desktop(user_reg):
    # The registry file is text: a "[key] timestamp" line, then "name"=value
    # lines. Removing the Desktop value of the Explorer key (while no
    # wineserver holds the prefix) turns the virtual desktop off.
    explorer_section = "[" + REGISTRY_KEY_EXPLORER.split("\\", 1)[1].replace("\\", "\\\\") + "]"
    with open(user_reg, encoding="utf-8", errors="surrogateescape") as f:
        lines = f.readlines()
    kept, section = [], None
    for line in lines:
        if line.startswith("["):
            section = line.split(" ", 1)[0].strip()
        if section == explorer_section and line.startswith('"Desktop"='):
            continue
        kept.append(line)
    if len(kept) == len(lines):
        raise HarnessError("the prefix copy has no virtual desktop setting to remove")
    with open(user_reg, "w", encoding="utf-8", errors="surrogateescape") as f:
        f.writelines(kept)


def _unescape(text):
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            out.append({"n": "\n", "r": "\r", "t": "\t", "\\": "\\"}.get(text[i + 1], text[i + 1]))
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


class WindowInfo:
    """One "window", "owner" or "created" line of the probe."""

    def __init__(self, fields):
        self.kind, handle, pid, self.program, visible, rect, self.class_name, self.title = fields
        self.handle = int(handle, 16)
        self.pid = int(pid)
        self.program = _unescape(self.program)
        self.visible = visible == "1"
        self.rect = tuple(int(v) for v in rect.split(","))
        self.class_name = _unescape(self.class_name)
        self.title = _unescape(self.title)

    def __repr__(self):
        return (f"<{self.kind} {self.handle:#x} {self.program!r} pid {self.pid} class {self.class_name!r} "
                f"title {self.title!r} rect {self.rect} visible {self.visible}>")


class ControlInfo:
    """One "control" line of the probe: a child of a dialog."""

    def __init__(self, fields):
        _, control_id, class_name, style, visible, icon, text = fields
        self.id = int(control_id)
        self.class_name = _unescape(class_name)
        self.style = int(style, 16)
        self.visible = visible == "1"
        self.has_icon = icon == "1"
        self.text = _unescape(text)

    def __repr__(self):
        return (f"<control {self.id} {self.class_name!r} style {self.style:#x} visible {self.visible} "
                f"icon {self.has_icon} {self.text!r}>")


def parse_probe_lines(output):
    """The probe's lines as WindowInfo, ControlInfo or lists of fields. The
    probe's output also carries whatever Wine itself writes to the process's
    standard streams, so readers pick the lines of the kind they asked for."""
    items = []
    for line in output.replace("\r\n", "\n").splitlines():
        fields = line.split("\t")
        if fields[0] in ("window", "owner", "created") and len(fields) == 8:
            items.append(WindowInfo(fields))
        elif fields[0] == "control" and len(fields) == 7:
            items.append(ControlInfo(fields))
        else:
            items.append(fields)
    return items


class Program:
    """A Windows program started with `wine`; its process is the program's own,
    so its exit status is the program's exit code."""

    def __init__(self, process, name, log_path):
        self.process = process
        self.name = name
        self.log_path = log_path

    @property
    def pid(self):
        return self.process.pid

    def running(self):
        return self.process.poll() is None

    def wait(self, timeout):
        """The exit code, or None if it still runs after timeout seconds."""
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def output(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as log:
            return log.read()


class WineSession:
    """A private Xvfb and a copy of the template prefix with a persistent
    wineserver, ready for programs once the desktop answers."""

    def __init__(self, template, probe, virtual_desktop=True, ready_timeout=180):
        self.template = template
        self.probe_path = probe
        self.virtual_desktop = virtual_desktop
        self.ready_timeout = ready_timeout
        self.programs = []
        self._started = 0
        self.timings = {}
        self.workdir = None
        self.xvfb = None
        self.env = None
        self.desktop_window = None
        self.holder = None

    # -- life ---------------------------------------------------------------

    def __enter__(self):
        started = time.monotonic()
        # Beside the template, so that its files can be linked: same file system.
        self.workdir = tempfile.mkdtemp(prefix="session-", dir=os.path.dirname(os.path.abspath(self.template)))
        try:
            self.prefix = os.path.join(self.workdir, "prefix")
            copy_prefix(self.template, self.prefix, self.virtual_desktop)
            self.timings["copy prefix"] = time.monotonic() - started
            self.xvfb = Xvfb(log_path=os.path.join(self.workdir, "xvfb.log")).__enter__()
            self.env = wine_environment(self.prefix, self.xvfb.display)
            # A persistent server keeps the prefix's services between the short probe runs.
            _run(["wineserver", "-p"], self.env, 60, "starting the wineserver")
            ready_from = time.monotonic()
            self._wait_ready()
            self.timings["desktop ready"] = time.monotonic() - ready_from
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def _wait_ready(self):
        # The first program in a new prefix copy waits for Wine's services and
        # the desktop. It is the probe that holds the desktop for the session:
        # without a program in it for about a second, Wine closes the desktop,
        # and the next program to start would start a new one (a new X window,
        # and a desktop starting up beside the program).
        deadline = time.monotonic() + self.ready_timeout
        self.holder = self.start(self.probe_path, "hold")
        wait_until(lambda: "ready" in self.holder.output() or not self.holder.running(),
                   self.ready_timeout)
        if "ready" not in self.holder.output():
            raise HarnessError(f"the probe holding the desktop did not start within {self.ready_timeout} s: "
                               f"running {self.holder.running()}, output {self.holder.output()!r}")
        # The probe answering is the sign that the desktop is up.
        last_error = None
        while True:
            try:
                if self.display_mode(timeout=max(1, deadline - time.monotonic())):
                    break
            except HarnessError as error:
                last_error = error
            if time.monotonic() >= deadline:
                raise HarnessError(f"the Wine desktop did not answer within {self.ready_timeout} s "
                                   f"(last: {last_error})")
            time.sleep(0.2)
        if self.virtual_desktop:
            found = wait_until(self._x_desktop_windows, 30)
            if not found:
                raise HarnessError(f"no X window of the Wine virtual desktop among the screen's: {self._x_top_level()}")
            if len(found) > 1:
                raise HarnessError(f"more than one X window of a Wine virtual desktop: {self._x_top_level()}")
            self.desktop_window = found[0]
        elif self._x_desktop_windows():
            raise HarnessError("a virtual desktop is up although the session was to run without one")

    def close(self):
        for program in self.programs:
            stop_process(program.process)
        if self.env:
            _run(["wineserver", "-k"], self.env, 60, "stopping the wineserver", check=False)
            _run(["wineserver", "-w"], self.env, 60, "waiting for the wineserver to end", check=False)
            self.env = None
        if self.xvfb:
            self.xvfb.__exit__(None, None, None)
            self.xvfb = None
        if self.workdir:
            shutil.rmtree(self.workdir, ignore_errors=True)
            self.workdir = None

    # -- programs -----------------------------------------------------------

    def start(self, program, *args):
        """Starts a program in the background; its output goes to a file of the session."""
        self._started += 1
        log_path = os.path.join(self.workdir, f"program-{self._started}.log")
        with open(log_path, "w") as log:
            process = subprocess.Popen(["wine", program, *args], env=self.env, stdin=subprocess.DEVNULL,
                                       stdout=log, stderr=subprocess.STDOUT)
        started = Program(process, f"{os.path.basename(program)} {' '.join(args)}".strip(), log_path)
        self.programs.append(started)
        return started

    def probe(self, *args, timeout=60):
        """Runs the probe to its end: (found, parsed lines)."""
        status, output = _run(["wine", self.probe_path, *args], self.env, timeout, f"probe {' '.join(args)}",
                              check=False)
        if status not in (0, 1):
            raise HarnessError(f"probe {' '.join(args)} failed with {status}: {output.strip()[-2000:]}")
        return status == 0, parse_probe_lines(output)

    def windows(self):
        return [item for item in self.probe("windows")[1] if isinstance(item, WindowInfo)]

    def wait_window(self, class_name=SAVER_CLASS, title=None, timeout=60):
        """The top-level window of that class (and title), once it exists; None after timeout seconds."""
        found, items = self.probe("wait-window", class_name or "-", title or "-", str(int(timeout * 1000)),
                                  timeout=timeout + 60)
        return next((item for item in items if isinstance(item, WindowInfo)), None) if found else None

    def wait_gone(self, class_name=SAVER_CLASS, title=None, timeout=30):
        found, _ = self.probe("wait-gone", class_name or "-", title or "-", str(int(timeout * 1000)),
                              timeout=timeout + 60)
        return found

    def dialog(self, caption, timeout=60):
        """(box, owner or None, controls) of the visible message box with that caption, or None."""
        found, items = self.probe("dialog", caption, str(int(timeout * 1000)), timeout=timeout + 60)
        if not found:
            return None
        windows = [item for item in items if isinstance(item, WindowInfo)]
        box = next(w for w in windows if w.kind == "window")
        owner = next((w for w in windows if w.kind == "owner"), None)
        return box, owner, [item for item in items if isinstance(item, ControlInfo)]

    def answer(self, caption, timeout=30):
        found, _ = self.probe("answer", caption, str(int(timeout * 1000)), timeout=timeout + 60)
        return found

    def display_mode(self, timeout=60):
        """(width, height, bits per pixel) of the current display mode."""
        found, items = self.probe("mode", timeout=timeout)
        if not found:
            return None
        line = next((item for item in items if isinstance(item, list) and item[0] == "mode" and len(item) == 6),
                    None)
        if line is None:
            raise HarnessError(f"no mode line in the probe's output: {items!r}")
        _, width, height, bits, _, _ = line
        return int(width), int(height), int(bits)

    def wait_display_size(self, width, height, timeout=30):
        """Whether the Win32 side's display mode has that size within timeout
        seconds. Starts a probe for every look: only once no mode change is
        under way (see wait_desktop_size)."""
        return wait_until(lambda: (self.display_mode() or (0, 0, 0))[:2] == (width, height), timeout,
                          interval=0.1)

    def restore_display(self):
        """Puts the display mode the registry holds back in place; True on success."""
        found, _ = self.probe("restore")
        return found

    def take_activation(self, hold_ms=500):
        """Shows a window of another program and makes it the foreground window."""
        found, items = self.probe("activate", str(hold_ms))
        return found

    def watch_created(self, duration_ms=120000):
        """Starts a probe that reports every top-level window other programs
        create; returns a Watch to stop and read once the observed run is over."""
        return Watch(self, duration_ms)

    # -- X side -------------------------------------------------------------

    def _xdotool(self, *args, check=True):
        result = subprocess.run(["xdotool", *args], env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                                text=True, timeout=30)
        if check and result.returncode != 0:
            raise HarnessError(f"xdotool {' '.join(args)} failed: {result.stderr.strip()}")
        return result

    def _x_desktop_windows(self):
        # The virtual desktop is the X window of explorer.exe that Wine shows
        # on the screen itself (the desktop's own windows are inside it). Its
        # title differs between Wine's versions ("Default - Wine desktop",
        # after the desktop's name, in Wine 8; "Wine Desktop" in Wine 10), so
        # it is found by its program's class, among the screen's mapped
        # top-level windows.
        result = self._xdotool("search", "--maxdepth", "1", "--onlyvisible", "--classname", r"^explorer\.exe$",
                               check=False)
        return [int(line) for line in result.stdout.split()]

    def _x_top_level(self):
        """The screen's top-level X windows, as xwininfo lists them (for messages)."""
        result = subprocess.run(["xwininfo", "-root", "-children"], env=self.env, stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=30)
        return " | ".join(line.strip() for line in result.stdout.splitlines() if line.strip().startswith("0x"))

    def key(self, *names):
        """Presses and releases each key, as the X server's keyboard does (XTest)."""
        self._xdotool("key", "--delay", "50", *names)

    def move_pointer(self, x, y):
        self._xdotool("mousemove", str(x), str(y))

    def click(self, button):
        """Presses and releases a mouse button: 1 left, 2 middle, 3 right, 4 and 5 the wheel."""
        self._xdotool("click", str(button))

    def wait_desktop_size(self, width, height, timeout):
        """Whether the virtual desktop's X window has that size within timeout
        seconds. Starts no Wine program: the way to follow a display mode
        change while it may still be under way (see the module's notes)."""
        return wait_until(lambda: self.desktop_size() == (width, height), timeout, interval=0.1)

    def desktop_size(self):
        """Width and height of the virtual desktop's X window."""
        result = self._xdotool("getwindowgeometry", str(self.desktop_window))
        for line in result.stdout.splitlines():
            if "Geometry:" in line:
                width, height = line.split("Geometry:")[1].strip().split("x")
                return int(width), int(height)
        raise HarnessError(f"no geometry in {result.stdout!r}")

    def screenshot(self, width, height):
        """The top-left width x height pixels of the X screen as RGB bytes."""
        result = subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+0+0", "+repage",
                                 "-depth", "8", "ppm:-"], env=self.env, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=60)
        if result.returncode != 0:
            raise HarnessError(f"import failed: {result.stderr.decode(errors='replace').strip()}")
        return parse_ppm(result.stdout)


class Watch:
    def __init__(self, session, duration_ms):
        self.program = session.start(session.probe_path, "watch", str(duration_ms))
        # Nothing counts before the hook is in place.
        if not wait_until(lambda: "ready" in self.program.output() or not self.program.running(), 60):
            raise HarnessError("the watching probe did not start within 60 s")
        if "ready" not in self.program.output():
            raise HarnessError(f"the watching probe ended: {self.program.output()!r}")

    def seen(self):
        return [item for item in parse_probe_lines(self.program.output()) if isinstance(item, WindowInfo)]

    def wait_for(self, predicate, timeout=30):
        """Whether a window that predicate accepts is reported within timeout
        seconds: events reach the watching probe as messages, in its own time."""
        return bool(wait_until(lambda: any(predicate(window) for window in self.seen()), timeout))

    def stop(self, settle=0.5):
        """Ends the watch after settle seconds (events still on their way) and returns what it saw."""
        time.sleep(settle)
        stop_process(self.program.process, grace=2)
        return self.seen()


def parse_ppm(data):
    """(width, height, RGB bytes) of a binary PPM (P6) with 8-bit samples."""
    fields, position = [], 0
    while len(fields) < 4:
        while position < len(data) and data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            position = data.index(b"\n", position) + 1
            continue
        end = position
        while end < len(data) and not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    magic, width, height, maximum = fields[0], int(fields[1]), int(fields[2]), int(fields[3])
    if magic != b"P6" or maximum != 255:
        raise HarnessError(f"unexpected screenshot format {magic!r} with maximum {maximum}")
    pixels = data[position + 1:position + 1 + 3 * width * height]
    if len(pixels) != 3 * width * height:
        raise HarnessError("screenshot is short")
    return width, height, pixels
