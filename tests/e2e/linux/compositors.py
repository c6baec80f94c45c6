"""Real Wayland compositors for the end-to-end tests, run as a user runs them.

sway refuses to run as root, and CI runs as root: so as root every compositor,
the saver and each tool that speaks to them run as an unprivileged test user
(TEST_USER, made once without a home or a password), through setpriv; as
anyone else, as that user. Each session has a runtime folder of its own
(mode 0700, owned by the user that runs it), where the compositor puts its
socket, and a copy of the saver beside it (the build's folders need not be
open to that user).

The compositors, without a GPU (pixman, llvmpipe) and without input devices
of their own:
  - sway on wlroots' headless back end (WLR_BACKENDS=headless), outputs
    added with `swaymsg create_output`, or nested in another sway (its
    Wayland back end) where an output must also go away; keys through the
    virtual keyboard protocol (wtype); screenshots through screencopy
    (grim);
  - cage, weston, kwin_wayland and mutter on an X11 back end: each output a
    window on the case's Xvfb, keys sent to that window (XTest through
    xdotool) reaching the compositor's seat, and screenshots of the Xvfb's
    root. cage's wlroots has no virtual keyboard, weston's and kwin's
    headless or virtual back ends have no seat to send keys to, and
    mutter's headless screenshots need its own D-Bus interfaces.
With Xwayland, each session knows its X display, which it gives the saver
beside WAYLAND_DISPLAY, as a Wayland session gives its programs both.
"""

import fcntl
import functools
import glob
import json
import os
import pwd
import re
import shutil
import signal
import subprocess
import tempfile
import time

from e2e_desktop import EXIT_TIMEOUT, READY_TIMEOUT, Failure, Screenshot, Skip

TEST_USER = "quorvalin-e2e"
# Cases start in parallel; the first to need the user makes it, the others
# wait on this lock.
USER_LOCK = "/tmp/quorvalin-e2e-user.lock"
SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan_suppressions.txt")


def need(*tools):
    for tool in tools:
        if shutil.which(tool) is None and not os.path.exists(tool):
            raise Skip(f"{tool} is not installed (scripts/install-deps installs it)")


class Account:
    """The user the compositors run as: TEST_USER when running as root (made
    here if missing), else the current user."""

    def __init__(self):
        if os.geteuid() != 0:
            self.uid, self.gid, self.prefix = os.getuid(), os.getgid(), []
            return
        with open(USER_LOCK, "a") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            try:
                entry = pwd.getpwnam(TEST_USER)
            except KeyError:
                useradd = shutil.which("useradd") or "/usr/sbin/useradd"
                subprocess.run([useradd, "--system", "--no-create-home", "--home-dir", "/nonexistent",
                                "--shell", "/usr/sbin/nologin", "--comment", "Quorvalin end-to-end tests", TEST_USER],
                               check=True, capture_output=True, timeout=EXIT_TIMEOUT)
                entry = pwd.getpwnam(TEST_USER)
        self.uid, self.gid = entry.pw_uid, entry.pw_gid
        self.prefix = ["setpriv", f"--reuid={self.uid}", f"--regid={self.gid}", "--clear-groups"]

    def own(self, path):
        if os.geteuid() == 0:
            os.chown(path, self.uid, self.gid)


def parse_ppm(data):
    """A binary PPM (P6, 8 bits) as a Screenshot."""
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    if not m:
        raise Failure(f"not a PPM image: {data[:20]!r}")
    width, height = int(m.group(1)), int(m.group(2))
    rgb = data[m.end():m.end() + 3 * width * height]
    if len(rgb) != 3 * width * height:
        raise Failure(f"a PPM image of {width}x{height} cut short")
    return Screenshot(rgb, width, height)


def near_sheet(colour, colours, tolerance=24):
    """A colour of the sheet, or a mix of neighbouring ones close to it."""
    return colour in colours or any(max(abs(a - b) for a, b in zip(colour, c)) <= tolerance for c in colours)


def shows_discs(pixels, colours):
    """Whether these pixels are the saver's picture: many colours, lit over
    black, most of them the sheet's or close to them (nothing of a desktop,
    a bar or a terminal among them)."""
    pixels = list(pixels)
    seen = set(pixels)
    if len(seen) < 16:
        return False
    lit = [c for c in pixels if c != (0, 0, 0)]
    if not 0.02 * len(pixels) < len(lit) < 0.9 * len(pixels):
        return False
    close = {c for c in seen if near_sheet(c, colours)}
    return sum(1 for c in lit if c in close) >= 0.9 * len(lit)


class LaunchedSaver:
    """The saver as the compositor started it (swaymsg exec): not our child,
    so a launcher script writes its pid, and its exit status once it ends.
    It answers as a Popen does, for the desktop's waits and checks."""

    def __init__(self, folder, label):
        self.folder, self.label = folder, label
        self.returncode = None
        self.err = open(os.path.join(folder, "saver.err"), "a+b")
        self._pid = None

    def script(self, argv, env_line=""):
        q = " ".join(shell_quote(a) for a in argv)
        return (f"{env_line}{q} 2>>{shell_quote(self.err.name)} </dev/null >/dev/null &\n"
                f"echo $! >{shell_quote(os.path.join(self.folder, 'saver.pid'))}.tmp\n"
                f"mv {shell_quote(os.path.join(self.folder, 'saver.pid'))}.tmp "
                f"{shell_quote(os.path.join(self.folder, 'saver.pid'))}\n"
                "wait $!\n"
                f"echo $? >{shell_quote(os.path.join(self.folder, 'saver.rc'))}.tmp\n"
                f"mv {shell_quote(os.path.join(self.folder, 'saver.rc'))}.tmp "
                f"{shell_quote(os.path.join(self.folder, 'saver.rc'))}\n")

    @property
    def pid(self):
        if self._pid is None:
            try:
                with open(os.path.join(self.folder, "saver.pid")) as f:
                    self._pid = int(f.read())
            except (OSError, ValueError):
                return -1
        return self._pid

    def poll(self):
        if self.returncode is None:
            try:
                with open(os.path.join(self.folder, "saver.rc")) as f:
                    self.returncode = int(f.read())
            except (OSError, ValueError):
                pass
        return self.returncode

    def wait(self, timeout=None):
        deadline = time.monotonic() + (timeout if timeout is not None else 1e9)
        while self.poll() is None:
            if time.monotonic() > deadline:
                raise subprocess.TimeoutExpired(self.label, timeout)
            time.sleep(0.002)
        return self.returncode

    def started(self):
        return self.pid > 0


def stage_program(program, stage):
    """A copy of the program (with its folder of modules, the build's
    <dir>/../quorvalin, and the leak checker's suppressions) in stage, which
    any user may read and run: the build's own folders need not be open to
    the user the compositor runs as."""
    os.makedirs(os.path.join(stage, "bin"))
    copy = os.path.join(stage, "bin", os.path.basename(program))
    shutil.copy2(program, copy)
    modules = os.path.join(os.path.dirname(program), "..", "quorvalin")
    if os.path.isdir(modules):
        shutil.copytree(modules, os.path.join(stage, "quorvalin"))
    shutil.copy(SUPPRESSIONS, os.path.join(stage, "lsan_suppressions.txt"))
    for root, dirs, files in os.walk(stage):
        os.chmod(root, 0o755)
        for name in files:
            path = os.path.join(root, name)
            os.chmod(path, os.stat(path).st_mode | (0o755 if os.access(path, os.X_OK) else 0o644))
    return copy


def process_name(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return None


def process_state(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return None


def shell_quote(text):
    return "'" + str(text).replace("'", "'\\''") + "'"


class Session:
    """One compositor run by the test user, its runtime folder, the saver
    staged for that user, and the clients started on it."""

    name = "compositor"

    def __init_subclass__(cls, **kwargs):
        """A session that fails to start ends what it had started already:
        the case's clean-up never sees a session it was not given."""
        super().__init_subclass__(**kwargs)
        start = cls.__dict__.get("__init__")
        if start is None:
            return

        @functools.wraps(start)
        def started(self, *args, **kwargs):
            try:
                start(self, *args, **kwargs)
            except BaseException:
                self.close()
                raise

        cls.__init__ = started

    # Colours of the desktop the saver must cover (a background, a panel, a
    # bar, a terminal), none of which it shows itself.
    desktop_colours = set()

    def __init__(self, d):
        self.d = d
        self.account = Account()
        self.runtime = tempfile.mkdtemp(prefix=f"quorvalin-e2e-{self.name}-")
        os.chmod(self.runtime, 0o700)
        self.account.own(self.runtime)
        self.socket = None
        self.x_display = None
        self.x_authority = None
        self.process = None
        self.program = self._stage(d.program)
        self._saver_count = 0

    def _stage(self, program):
        return stage_program(program, os.path.join(self.runtime, "stage"))

    # --- environments and processes -------------------------------------

    def base_env(self, **changes):
        """What the test user's programs get: no X display, the runtime
        folder, and the sanitizer's options of the desktop's environment."""
        env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": self.runtime, "XDG_RUNTIME_DIR": self.runtime,
               "LANG": "C.UTF-8", "SHELL": "/bin/sh"}
        for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
            if key in self.d.env:
                env[key] = self.d.env[key]
        env["LSAN_OPTIONS"] = "suppressions=" + os.path.join(self.runtime, "stage", "lsan_suppressions.txt") + \
            ":print_suppressions=0" + (":detect_leaks=1" if "detect_leaks=1" in self.d.env.get("ASAN_OPTIONS", "")
                                       else "")
        env.update({k: v for k, v in changes.items() if v is not None})
        for k in [k for k, v in changes.items() if v is None]:
            env.pop(k, None)
        return env

    def client_env(self, **changes):
        """A client's environment on this compositor: WAYLAND_DISPLAY, and
        DISPLAY where the session runs Xwayland."""
        env = self.base_env(WAYLAND_DISPLAY=self.socket)
        if self.x_display:
            env["DISPLAY"] = self.x_display
        if self.x_authority:
            env["XAUTHORITY"] = self.x_authority
        env.update(changes)
        return {k: v for k, v in env.items() if v is not None}

    def start_as_user(self, argv, label, env):
        index = len(self.d.started)
        err = open(os.path.join(self.d.log.name, f"{self.name}-{index}.log"), "w+b")
        process = subprocess.Popen(self.account.prefix + list(argv), env=env, stdin=subprocess.DEVNULL,
                                   stdout=err, stderr=err, cwd=self.runtime, start_new_session=True)
        process.err, process.label = err, label
        self.d.started.append(process)
        return process

    def run_as_user(self, argv, env=None, check=True, timeout=EXIT_TIMEOUT):
        result = subprocess.run(self.account.prefix + list(argv), env=env or self.client_env(),
                                stdin=subprocess.DEVNULL, capture_output=True, cwd=self.runtime, timeout=timeout)
        if check and result.returncode != 0:
            raise Failure(f"{' '.join(argv)} failed ({result.returncode}): "
                          f"{result.stderr.decode(errors='replace').strip()}; {self.describe()}")
        return result.stdout

    def start_saver(self, *args, env=None):
        """The saver started by the test, as a client of this compositor,
        with both variables where Xwayland runs."""
        index = len(self.d.started)
        err = open(os.path.join(self.d.log.name, f"saver-{index}.err"), "w+b")
        process = subprocess.Popen(self.account.prefix + [self.program, *(args or ("/s",))],
                                   env=env or self.client_env(), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=err, cwd=self.runtime, start_new_session=True)
        process.err, process.label = err, f"quorvalin on {self.name}"
        self.d.started.append(process)
        return process

    def log_text(self):
        if self.process is None:
            return ""
        return self.d.stderr_of(self.process)

    def describe(self):
        text = f"{self.name}"
        if self.process is not None and self.process.poll() is not None:
            text += f" ended ({self.process.returncode})"
        return text + f"; its log ends: {self.log_text()[-1500:]!r}"

    def show_desktop(self, output):
        """Something of the desktop on that output, once it shows: what a
        cover there must hide."""
        self.wait_for(f"the desktop on {output}", lambda: self.something_shown(output))

    def something_shown(self, output):
        shot = self.screenshot(output)
        return not shot.region_is_black(0, 0, shot.width, shot.height)

    def desktop_on_others(self):
        """The desktop showing on every output but the first, before the
        saver starts: there it must show nothing but black."""
        for name in sorted(self.outputs())[1:]:
            self.show_desktop(name)

    def wait_for(self, what, probe, process=None, timeout=READY_TIMEOUT):
        """Polls probe until it gives something; fails at the deadline, or
        as soon as the compositor (or the process given) ends."""
        deadline = time.monotonic() + timeout
        while True:
            value = probe()
            if value:
                return value
            if self.process is not None and self.process.poll() is not None:
                raise Failure(f"{self.name} ended ({self.process.returncode}) while waiting for {what}; "
                              f"{self.describe()}")
            if process is not None and process.poll() is not None:
                raise Failure(f"{process.label} ended ({process.returncode}) while waiting for {what}; "
                              f"stderr: {self.d.stderr_of(process)!r}")
            if time.monotonic() > deadline:
                said = f"; {process.label} stderr: {self.d.stderr_of(process)!r}" if process is not None else ""
                raise Failure(f"no {what} after {timeout} s; {self.describe()}{said}")
            time.sleep(0.05)

    def wayland_socket(self):
        found = [os.path.basename(p) for p in glob.glob(os.path.join(self.runtime, "wayland-*"))
                 if not p.endswith(".lock")]
        return found[0] if found else None

    def wait_for_socket(self, name=None):
        self.socket = self.wait_for(f"{self.name}'s Wayland socket",
                                    lambda: name if name and os.path.exists(os.path.join(self.runtime, name))
                                    else (None if name else self.wayland_socket()))

    # --- what the tests look at -----------------------------------------

    def outputs(self):
        """Each output's name and its rectangle in the screenshots."""
        raise NotImplementedError

    def screenshot(self, output):
        raise NotImplementedError

    def key(self, name="a"):
        raise NotImplementedError

    def session_processes(self, command):
        """The ids of this session's processes of that command name."""
        return [pid for pid in self._own_processes() if process_name(pid) == command]

    def _own_processes(self):
        mine = f"XDG_RUNTIME_DIR={self.runtime}".encode()
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit() or int(entry) == os.getpid():
                continue
            try:
                with open(f"/proc/{entry}/environ", "rb") as f:
                    if mine in f.read().split(b"\0"):
                        found.append(int(entry))
            except OSError:
                pass
        return found

    def close(self):
        """Ends every process of this session, by its id: those started here
        and those the compositor started (its Xwayland, what it ran), found
        by the runtime folder in their environment. First SIGTERM, so that
        an Xwayland takes its lock file away (one left behind keeps that
        display number from every later session), then SIGKILL for what is
        left, and the lock files of those removed."""
        if getattr(self, "runtime", None) is None:
            return
        ended = set()
        for sig, grace in ((signal.SIGTERM, 2.0), (signal.SIGKILL, 1.0)):
            found = self._own_processes()
            for pid in found:
                try:
                    os.kill(pid, sig)
                except (ProcessLookupError, PermissionError):
                    pass
            ended.update(found)
            deadline = time.monotonic() + grace
            while found and time.monotonic() < deadline:
                found = [pid for pid in found if os.path.exists(f"/proc/{pid}") and process_state(pid) != "Z"]
                time.sleep(0.02)
            if not found:
                break
        for lock in glob.glob("/tmp/.X*-lock"):
            try:
                with open(lock) as f:
                    owner = int(f.read().strip() or 0)
            except (OSError, ValueError):
                continue
            if owner in ended and not os.path.exists(f"/proc/{owner}"):
                number = lock[len("/tmp/.X"):-len("-lock")]
                for path in (lock, f"/tmp/.X11-unix/X{number}"):
                    try:
                        os.unlink(path)
                    except OSError:
                        pass
        shutil.rmtree(self.runtime, ignore_errors=True)


class Sway(Session):
    """sway on wlroots' headless back end (or its Wayland one, nested in
    another sway: each output a window there, which can be closed as an
    output unplugged), with outputs of OUTPUT_W x OUTPUT_H side by side, Xwayland on or off,
    and a keyboard (a virtual one that stays: a headless seat has none) or
    not; a bar in the top layer (waybar) on every output and a full-screen
    terminal (foot) focused on the first can be added."""

    name = "sway"
    command = "sway"
    OUTPUT_W, OUTPUT_H = 800, 600
    TERMINAL_APP_ID = "quorvalin-e2e-terminal"
    # Colours the saver never shows: a picture of them is the desktop.
    TERMINAL_COLOUR = (0x10, 0xa0, 0x10)
    BAR_COLOUR = (0xff, 0x00, 0xff)
    BAR_HEIGHT = 30
    desktop_colours = {TERMINAL_COLOUR, BAR_COLOUR}

    def __init__(self, d, outputs=2, xwayland=True, keyboard=True, backend="headless"):
        need("sway", "swaymsg", "grim", "wtype")
        super().__init__(d)
        self.backend = backend
        config = os.path.join(self.runtime, "sway.config")
        prefix = {"headless": "HEADLESS", "wayland": "WL"}[backend]
        lines = [f"output {prefix}-{i + 1} resolution {self.OUTPUT_W}x{self.OUTPUT_H} "
                 f"position {i * self.OUTPUT_W} 0" for i in range(outputs)]
        lines += [f"xwayland {'enable' if xwayland else 'disable'}",
                  f'for_window [app_id="{self.TERMINAL_APP_ID}"] fullscreen enable']
        with open(config, "w") as f:
            f.write("\n".join(lines) + "\n")
        os.chmod(config, 0o644)
        if backend == "headless":
            env = self.base_env(WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1",
                                WLR_HEADLESS_OUTPUTS=str(outputs), WLR_RENDERER="pixman")
        else:
            self.parent = Sway(d, outputs=1, xwayland=False, keyboard=False)
            env = self.base_env(WLR_BACKENDS="wayland", WLR_WL_OUTPUTS=str(outputs), WLR_RENDERER="pixman",
                                WAYLAND_DISPLAY=os.path.join(self.parent.runtime, self.parent.socket))
        self.process = self.start_as_user(["sway", "--config", config], "sway", env)
        self.wait_for_socket()
        self.swaysock = self.wait_for("sway's IPC socket", lambda: next(iter(
            glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock"))), None))
        self.wait_for(f"sway's {outputs} outputs", lambda: len(self.outputs()) == outputs)
        if xwayland:
            # What sway gives the programs it starts (it knows its Xwayland's
            # display before Xwayland runs: Xwayland starts when a client
            # first connects).
            probe = os.path.join(self.runtime, "exec-env")
            self.exec_script("exec-env.sh",
                             f"env >{shell_quote(probe)}.tmp\nmv {shell_quote(probe)}.tmp {shell_quote(probe)}\n")
            self.wait_for("the environment of a program sway starts", lambda: os.path.exists(probe))
            with open(probe) as f:
                found = re.search(r"^DISPLAY=(.+)$", f.read(), re.M)
            if not found:
                raise Failure("sway gives its programs no DISPLAY with Xwayland enabled")
            self.x_display = found.group(1)
        if keyboard:
            self.keyboard = self.start_as_user(["wtype", "-s", "3600000"], "wtype (the seat's keyboard)",
                                               self.client_env())
            self.wait_for("the seat's keyboard", self.keyboards, process=self.keyboard)

    def client_env(self, **changes):
        return super().client_env(SWAYSOCK=self.swaysock, **changes)

    def can_unplug(self):
        """Whether this sway unplugs a headless output when told to (sway
        1.7 has no such command: it answers that the subcommand is invalid,
        where one that has it says that no output has the name asked)."""
        reply = self.swaymsg("output", "quorvalin-no-such-output", "unplug", check=False) or [{}]
        return "subcommand" not in str(reply[0].get("error", ""))

    def unplug(self, output):
        """Takes an output away, as unplugging it does: on the headless back
        end sway's own command does it, where sway has one (can_unplug); on
        the Wayland back end, the parent sway closes the output's window."""
        if self.backend == "headless":
            self.swaymsg("output", output, "unplug")
            return
        windows = [node["id"] for node in self.parent.nodes() if node.get("name") == f"wlroots - {output}"]
        if len(windows) != 1:
            raise Failure(f"no window of {output} in the parent sway: {self.parent.views()}")
        self.parent.swaymsg(f"[con_id={windows[0]}]", "kill")

    def nodes(self):
        found = []

        def walk(node):
            found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)

        walk(self.get("get_tree"))
        return found

    def close(self):
        super().close()
        if getattr(self, "parent", None) is not None:
            self.parent.close()
            self.parent = None

    def exec_script(self, name, text):
        """Has sway start a shell script (sway's exec takes ';' for the end of
        its command, so a command of several steps goes in a file)."""
        script = os.path.join(self.runtime, name)
        with open(script, "w") as f:
            f.write("#!/bin/sh\n" + text)
        os.chmod(script, 0o755)
        self.swaymsg("exec", shell_quote(script))

    def swaymsg(self, *args, check=True):
        out = self.run_as_user(["swaymsg", "--raw", *args], check=check)
        return json.loads(out) if out.strip() else None

    def get(self, kind):
        return json.loads(self.run_as_user(["swaymsg", "--raw", "-t", kind]))

    def outputs(self):
        found = {}
        for output in self.get("get_outputs"):
            if output.get("active"):
                r = output["rect"]
                found[output["name"]] = (r["x"], r["y"], r["width"], r["height"])
        return found

    def screenshot(self, output):
        return parse_ppm(self.run_as_user(["grim", "-t", "ppm", "-o", output, "-"]))

    def key(self, name="a"):
        self.run_as_user(["wtype", name])

    def add_bar(self):
        """waybar in the top layer, across the top of every output, in a
        colour of its own; once it shows on the last output."""
        need("waybar", "dbus-run-session")
        config = os.path.join(self.runtime, "waybar.json")
        style = os.path.join(self.runtime, "waybar.css")
        with open(config, "w") as f:
            json.dump({"layer": "top", "position": "top", "height": self.BAR_HEIGHT, "modules-left": [],
                       "modules-center": [], "modules-right": []}, f)
        with open(style, "w") as f:
            f.write("window#waybar { background-color: #%02x%02x%02x; }\n" % self.BAR_COLOUR)
        for path in (config, style):
            os.chmod(path, 0o644)
        # A session bus of its own: a waybar that registers as an
        # application (Debian 13's) ends when it finds no bus, where it
        # would otherwise start one with dbus-launch.
        self.bar = self.start_as_user(["dbus-run-session", "--", "waybar", "--config", config, "--style", style],
                                      "waybar", self.client_env())
        last = sorted(self.outputs())[-1]
        self.wait_for(f"the bar on {last}", lambda: self.bar_shown(last), process=self.bar)

    def bar_shown(self, output):
        shot = self.screenshot(output)
        return all(c == self.BAR_COLOUR for c in shot.region(0, 0, shot.width, self.BAR_HEIGHT))

    def add_terminal(self):
        """foot, full screen and focused on the first output (sway's rule for
        its app id), in a colour of its own; once sway says so and it shows."""
        need("foot")
        colour = "%02x%02x%02x" % self.TERMINAL_COLOUR
        # A new window opens on the focused output, which at sway's start
        # is not always the first (sway 1.10 starts with the second focused).
        first = sorted(self.outputs())[0]
        self.swaymsg("focus", "output", first)
        self.terminal = self.start_as_user(
            ["foot", "--config=/dev/null", f"--app-id={self.TERMINAL_APP_ID}", "-o", f"colors.background={colour}",
             "sleep", "3600"], "foot", self.client_env())
        self.wait_for("the terminal full screen and focused", lambda: self.terminal_state() == (1, True),
                      process=self.terminal)
        self.wait_for(f"the terminal shown on {first}", lambda: self.terminal_shown(first), process=self.terminal)

    def terminal_shown(self, output):
        shot = self.screenshot(output)
        pixels = list(shot.region(0, 0, shot.width, shot.height))
        return sum(1 for c in pixels if c == self.TERMINAL_COLOUR) > 0.8 * len(pixels)

    def views(self):
        """Every window in sway's tree: (app_id or X class, fullscreen mode,
        focused, workspace)."""
        found = []

        def walk(node, workspace):
            if node.get("type") == "workspace":
                workspace = node.get("name")
            if node.get("type") in ("con", "floating_con") and node.get("pid"):
                ident = node.get("app_id") or (node.get("window_properties") or {}).get("class")
                found.append((ident, node.get("fullscreen_mode"), node.get("focused"), workspace))
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child, workspace)

        walk(self.get("get_tree"), None)
        return found

    def terminal_state(self):
        for ident, fullscreen, focused, _ in self.views():
            if ident == self.TERMINAL_APP_ID:
                return fullscreen, focused
        return None

    def workspaces(self):
        return sorted((w["name"], w["output"], w["visible"], w["focused"]) for w in self.get("get_workspaces"))

    def inputs(self):
        return [i["identifier"] for i in self.get("get_inputs")]

    def keyboards(self):
        return [i["identifier"] for i in self.get("get_inputs") if i.get("type") == "keyboard"]

    def launch_saver(self, *args, env_line=""):
        """The saver started by sway (`swaymsg exec`), so that it has what
        sway gives its programs: WAYLAND_DISPLAY and, with Xwayland, DISPLAY."""
        self._saver_count += 1
        folder = os.path.join(self.runtime, f"launch-{self._saver_count}")
        os.mkdir(folder)
        self.account.own(folder)
        saver = LaunchedSaver(folder, "quorvalin (swaymsg exec)")
        self.account.own(saver.err.name)
        self.exec_script(os.path.join(folder, "launch"), saver.script([self.program, *(args or ("/s",))], env_line))
        self.wait_for("the saver started by sway", saver.started)
        return saver


class X11Backend(Session):
    """A compositor on an X11 back end: each output a window on the case's
    Xvfb (output_windows, the output at the layout's origin first), read
    back by screenshots of the Xvfb's root, keys sent to the first window;
    with several outputs, windows side by side, GAP apart (a back end opens
    them all at the Xvfb's origin)."""

    GAP = 50
    output_prefix = "X"

    def outputs(self):
        """Each output's rectangle on the Xvfb, by a name that sorts in the
        layout's order."""
        found = {}
        for index, window in enumerate(self.output_windows):
            info = self.d.window_info(window)
            found[f"{self.output_prefix}{index + 1}"] = (info["x"], info["y"], info["width"], info["height"])
        return found

    def screenshot(self, output):
        return self.d.screenshot().crop(*self.outputs()[output])

    def key(self, name="a"):
        self.d.xdotool("windowfocus", "--sync", str(self.output_windows[0]))
        self.d.xdotool("key", name)

    def side_by_side(self, windows):
        x = 0
        for window in windows:
            self.d.xdotool("windowmove", "--sync", str(window), str(x), "0")
            x += self.d.window_info(window)["width"] + self.GAP
        return windows

    def desktop_on_others(self):
        """As the session's: then the pointer on the first output, where the
        picture goes (where it lies decides where some compositors place a
        new full-screen window)."""
        super().desktop_on_others()
        x, y, w, h = self.outputs()[sorted(self.outputs())[0]]
        self.d.xdotool("mousemove", str(x + w // 2), str(y + h // 2))


class Cage(X11Backend):
    """cage (a kiosk: one application, full screen) on the X11 back end, with
    Xwayland; its application a shell that tells its DISPLAY and waits."""

    name = "cage"
    command = "cage"

    def __init__(self, d, xwayland=True):
        need("cage")
        super().__init__(d)
        told = os.path.join(self.runtime, "app-env")
        env = self.base_env(DISPLAY=d.display, WLR_BACKENDS="x11", WLR_RENDERER="pixman", WLR_X11_OUTPUTS="1")
        app = f"env >{shell_quote(told)}.tmp; mv {shell_quote(told)}.tmp {shell_quote(told)}; exec sleep 3600"
        self.process = self.start_as_user(["cage", "--", "sh", "-c", app], "cage", env)
        self.wait_for("cage's application", lambda: os.path.exists(told))
        with open(told) as f:
            text = f.read()
        self.socket = re.search(r"^WAYLAND_DISPLAY=(.+)$", text, re.M).group(1)
        found = re.search(r"^DISPLAY=(.+)$", text, re.M)
        if xwayland:
            if not found:
                raise Failure("cage gives its application no DISPLAY")
            self.x_display = found.group(1)
        # Its one output's window, of wlroots' own size, which is the Xvfb's.
        self.output_windows = [self.wait_for("cage's output window", lambda: next(
            (w[0] for w in d.top_level_windows() if (w[2], w[3]) == d.screen_size()), None))]


class Weston(X11Backend):
    """weston on its X11 back end (each output a window on the case's Xvfb),
    with Xwayland or without."""

    name = "weston"
    command = "weston"
    OUTPUT_W, OUTPUT_H = 800, 600
    BACKGROUND, PANEL = (0xff, 0x00, 0xff), (0x00, 0xff, 0xff)
    desktop_colours = {BACKGROUND, PANEL}

    def __init__(self, d, xwayland=True, outputs=1):
        need("weston")
        super().__init__(d)
        # A desktop in a colour the saver never shows, with its panel: any of
        # it seen is the desktop uncovered.
        config = os.path.join(self.runtime, "weston.ini")
        with open(config, "w") as f:
            f.write("[core]\nidle-time=0\n[shell]\nbackground-color=0xff%02x%02x%02x\n"
                    "panel-color=0xff%02x%02x%02x\npanel-position=top\n" % (*self.BACKGROUND, *self.PANEL))
        os.chmod(config, 0o644)
        env = self.base_env(DISPLAY=d.display)
        self.process = self.start_as_user(
            ["weston", "--backend=x11-backend.so", "--socket=wayland-e2e", f"--config={config}", "--idle-time=0",
             f"--width={self.OUTPUT_W}", f"--height={self.OUTPUT_H}", f"--output-count={outputs}",
             *(["--xwayland"] if xwayland else [])], "weston", env)
        self.wait_for_socket("wayland-e2e")
        # Titled by output (X1, X2, ...), which sorts them in the layout's order.
        self.output_windows = self.side_by_side([window for _, window in sorted(self.wait_for(
            f"weston's {outputs} output window(s)", lambda: self.viewable_windows("Weston Compositor", outputs)))])
        if xwayland:
            self.x_display = self.wait_for("weston's Xwayland display", lambda: next(iter(
                re.findall(r"xserver listening on display (:\d+)", self.log_text())), None))

    def viewable_windows(self, title, count):
        """(title, id) of the top-level windows whose title starts so, once
        there are count of them and all are viewable."""
        found = [(w[1], w[0]) for w in self.d.top_level_windows() if w[1] and w[1].startswith(title)
                 and self.d.window_info(w[0])["map"] == "IsViewable"]
        return found if len(found) == count else None


class Kwin(Weston):
    """kwin_wayland on its windowed X11 back end (--x11-display) in a D-Bus
    session of its own, with Xwayland or without; or on its virtual one
    (--virtual), which has no input device to send keys through (kwin
    offers no virtual keyboard, and Xwayland's XTest reaches only X
    clients) and whose screen can be read only through kwin's own D-Bus
    interface: there a case can see the saver connect and stay, and end it
    by SIGTERM. Its binary carries a file capability that a container's
    bounding set may not hold (exec then fails): it runs from a plain copy.
    Its desktop is black: a window (weston-fullscreen, placed on the output
    under the pointer) is what the saver must cover on a second output."""

    name = "kwin"
    command = "kwin_wayland"
    desktop_colours = set()

    def __init__(self, d, xwayland=True, virtual=False, outputs=1):
        need("kwin_wayland", "dbus-run-session")
        Session.__init__(self, d)
        kwin = os.path.join(self.runtime, "stage", "kwin_wayland")
        shutil.copy(shutil.which("kwin_wayland"), kwin)
        os.chmod(kwin, 0o755)
        told = os.path.join(self.runtime, "app-env")
        app = f"env >{shell_quote(told)}.tmp; mv {shell_quote(told)}.tmp {shell_quote(told)}; exec sleep 3600"
        env = self.base_env(DISPLAY=d.display)
        self.process = self.start_as_user(
            ["dbus-run-session", "--", kwin, "--virtual" if virtual else f"--x11-display={d.display}",
             "--socket=wayland-e2e", f"--output-count={outputs}",
             f"--width={self.OUTPUT_W}", f"--height={self.OUTPUT_H}", *(["--xwayland"] if xwayland else []),
             "--exit-with-session", f"sh -c {shell_quote(app)}"], "kwin", env)
        self.wait_for_socket("wayland-e2e")
        self.wait_for("kwin's session program", lambda: os.path.exists(told))
        if xwayland:
            with open(told) as f:
                found = re.search(r"^DISPLAY=(.+)$", f.read(), re.M)
            if not found:
                raise Failure("kwin gives its programs no DISPLAY with Xwayland")
            self.x_display = found.group(1)
        if virtual:
            return
        # All titled alike; made in the outputs' order, so their ids sort so.
        self.output_windows = self.side_by_side(sorted(window for _, window in self.wait_for(
            f"kwin's {outputs} output window(s)", lambda: self.viewable_windows("KDE Wayland Compositor", outputs))))

    def show_desktop(self, output):
        need("weston-fullscreen")
        x, y, w, h = self.outputs()[output]
        self.d.xdotool("mousemove", str(x + w // 2), str(y + h // 2))
        window = self.start_as_user(["weston-fullscreen"], f"weston-fullscreen on {output}", self.client_env())
        self.wait_for(f"a window on {output}", lambda: self.something_shown(output), process=window)


class Mutter(Weston):
    """mutter nested (--nested: its output a window on the case's Xvfb, with
    several monitors side by side in it, of its nested back end's dummy
    monitors) in a D-Bus session of its own, with Xwayland or without; or
    headless (--headless, one virtual monitor), which has no input device
    and whose screen is read only through its own screen-cast D-Bus
    interfaces (and PipeWire): there a case can see the saver connect and
    stay, and end it by SIGTERM. Its desktop is a background of a colour of
    its own on each monitor."""

    name = "mutter"
    command = "mutter"
    desktop_colours = set()

    def __init__(self, d, xwayland=True, headless=False, outputs=1):
        need("mutter", "dbus-run-session")
        Session.__init__(self, d)
        self.monitors = outputs
        monitors = {} if outputs == 1 else {"MUTTER_DEBUG_NUM_DUMMY_MONITORS": str(outputs),
                                            "MUTTER_DEBUG_DUMMY_MODE_SPECS": f"{self.OUTPUT_W}x{self.OUTPUT_H}"}
        env = self.base_env(DISPLAY=d.display, **monitors)
        how = ["--headless", f"--virtual-monitor={self.OUTPUT_W}x{self.OUTPUT_H}"] if headless else ["--nested"]
        self.process = self.start_as_user(
            ["dbus-run-session", "--", "mutter", *how, "--wayland", "--wayland-display=wayland-e2e",
             *([] if xwayland else ["--no-x11"])], "mutter", env)
        self.wait_for_socket("wayland-e2e")
        if not headless:
            self.output_windows = [self.wait_for("mutter's output window", lambda: next(
                (w[0] for w in d.top_level_windows() if w[1] == "mutter"
                 and d.window_info(w[0])["map"] == "IsViewable"), None))]
        if xwayland:
            self.x_display = self.wait_for("mutter's Xwayland display", lambda: next(iter(
                re.findall(r"Using public X11 display (:\d+)", self.log_text())), None))
            # mutter's Xwayland asks for the cookie it gives its own programs.
            self.x_authority = self.wait_for("mutter's Xwayland cookie", lambda: next(iter(
                glob.glob(os.path.join(self.runtime, ".mutter-Xwaylandauth.*"))), None))

    def outputs(self):
        """The monitors, side by side in its one window."""
        x, y, w, h = super().outputs()["X1"]
        if self.monitors == 1:
            return {"X1": (x, y, w, h)}
        if (w, h) != (self.monitors * self.OUTPUT_W, self.OUTPUT_H):
            raise Failure(f"mutter's window is {w}x{h}, not {self.monitors} monitors of "
                          f"{self.OUTPUT_W}x{self.OUTPUT_H} side by side")
        return {f"X{i + 1}": (x + i * self.OUTPUT_W, y, self.OUTPUT_W, self.OUTPUT_H) for i in range(self.monitors)}
