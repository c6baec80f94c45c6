#!/usr/bin/python3
"""End-to-end tests of the Linux program on the displays people have beside
a 24-bit Xvfb: other colour depths and visual classes, two X screens, the
server reached through TCP, and a real Xorg (the dummy video driver) whose
monitor refreshes at 144 or 75 Hz.

    e2e_displays.py --program PATH --sheet res/quorvalin.bmp --case NAME
    e2e_displays.py --list

Exit status: 0 passed, 1 failed, 77 skipped (CTest's SKIP_RETURN_CODE).
"""

import ctypes
import ctypes.util
import os
import re
import select
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time

from e2e_desktop import (EXIT_TIMEOUT, FRAME_H, FRAME_W, READY_TIMEOUT, SAVER_CLASS, Failure, Skip, run,
                         sheet_colours, _display_number)

# A whole-number enlargement of the frame (2 x 2), where no pixel mixes two.
SHOT_W, SHOT_H = 2 * FRAME_W, 2 * FRAME_H


# --- colours at a depth --------------------------------------------------------

def level(value, bits):
    """An 8-bit channel value at a channel of `bits` bits, rounded."""
    top = (1 << bits) - 1
    return (value * top + 127) // 255


def at_depth(colour, widths):
    return tuple(level(c, w) for c, w in zip(colour, widths))


def window_pixels(d, window):
    """The window's pixels as the server holds them (xwd), each as its (r,
    g, b): a true-colour pixel's fields at the channels' own widths; a
    pseudo-colour pixel's colormap entry (the window's own), and a
    direct-colour pixel's fields through the colormap's ramps, at 8 bits. Read without any tool's conversion between depths."""
    result = subprocess.run(["xwd", "-silent", "-id", str(window)], env=d.env, stdin=subprocess.DEVNULL,
                            capture_output=True, timeout=EXIT_TIMEOUT)
    data = result.stdout
    if result.returncode != 0 or len(data) < 100:
        raise Failure(f"xwd of 0x{window:x} failed: {result.stderr.decode().strip()}")
    (header_size, _, pixmap_format, depth, width, height, _, byte_order, _, _, _, bits, row_bytes, visual_class,
     red_mask, green_mask, blue_mask, _, _, ncolors) = struct.unpack_from(">20I", data)
    if pixmap_format != 2 or bits not in (8, 16, 32):
        raise Failure(f"xwd of 0x{window:x}: format {pixmap_format}, {bits} bits a pixel")
    fields = [(m, (m & -m).bit_length() - 1) for m in (red_mask, green_mask, blue_mask)]
    colormap = {}
    ramps = ({}, {}, {})  # direct colour: each channel's value for each of its levels
    for i in range(ncolors):
        pixel, *wide = struct.unpack_from(">IHHH", data, header_size + 12 * i)
        colormap[pixel] = tuple(c >> 8 for c in wide)
        if visual_class == 5:
            for ramp, (m, shift), c in zip(ramps, fields, wide):
                ramp[(pixel & m) >> shift] = c >> 8
    start = header_size + 12 * ncolors
    code = {8: "B", 16: "H", 32: "I"}[bits]
    order = "<" if byte_order == 0 else ">"
    decoded = {}
    pixels = []
    for row in range(height):
        for value in struct.unpack_from(f"{order}{width}{code}", data, start + row * row_bytes):
            colour = decoded.get(value)
            if colour is None:
                if visual_class in (2, 3):  # StaticColor, PseudoColor: through the colormap
                    colour = colormap.get(value, (-1, -1, -1))
                elif visual_class == 5:  # DirectColor: each field through its channel's ramp
                    colour = tuple(ramp.get((value & m) >> shift, -1) for ramp, (m, shift) in zip(ramps, fields))
                else:
                    colour = tuple((value & m) >> shift for m, shift in fields)
                decoded[value] = colour
            pixels.append(colour)
    return pixels


def unsharp_square(pixels):
    """The first 2 x 2 square of the doubled frame whose four pixels differ
    (a frame pixel shown in pieces: pixels laid out wrongly), or None."""
    for y in range(0, SHOT_H, 2):
        top, bottom = y * SHOT_W, (y + 1) * SHOT_W
        for x in range(0, SHOT_W, 2):
            p = pixels[top + x]
            if pixels[top + x + 1] != p or pixels[bottom + x] != p or pixels[bottom + x + 1] != p:
                return x, y
    return None


def depth_case(depth, widths, visual_class=None):
    def case(d, args):
        """The saver on a screen of this depth shows the discs, every pixel
        one of the sheet's colours as this depth holds it, every frame pixel
        a square of 2 x 2."""
        palette = {at_depth(c, widths) for c in sheet_colours(args.sheet)}
        saver = d.start()
        window = d.wait_for_saver_window(saver)
        faults = []

        def right_picture():
            pixels = window_pixels(d, window)
            seen = set(pixels)
            foreign = seen - palette
            lit = sum(1 for p in pixels if p != (0, 0, 0))
            if foreign:
                faults[:] = [f"{len(foreign)} colours not in the sheet at depth {depth}, e.g. {sorted(foreign)[:4]}"]
            elif len(seen) < 16 or not 0.02 * len(pixels) < lit < 0.9 * len(pixels):
                faults[:] = [f"{len(seen)} colours, {lit} of {len(pixels)} pixels lit: no discs yet"]
            elif (broken := unsharp_square(pixels)) is not None:
                faults[:] = [f"the 2 x 2 square at {broken} of one frame pixel has several colours"]
            else:
                return True
            return False

        try:
            d.wait_for(f"the discs in the sheet's colours at depth {depth}", right_picture, process=saver)
        except Failure as failure:
            raise Failure(f"{failure}; last look: {faults[0] if faults else '-'}")
        d.xdotool("key", "a")
        d.finish(saver)

    case.xvfb_args = ["-screen", "0", f"{SHOT_W}x{SHOT_H}x{depth}"] + (["-cc", str(visual_class)] if visual_class else [])
    return case


def case_fixed_colours(d, args):
    """On an 8-bit screen whose colours are fixed (StaticColor), the palette
    cannot be had: one line on standard error, exit 0, no window left."""
    saver = d.start()
    try:
        code = saver.wait(READY_TIMEOUT)
    except subprocess.TimeoutExpired:
        raise Failure(f"still running on a fixed-colour screen; {d.describe(saver)}")
    said = d.stderr_of(saver)
    if code != 0 or len(said.strip().splitlines()) != 1 or "colour" not in said:
        raise Failure(f"exit {code}, stderr {said!r}: expected 0 and one line about the colours")
    d.wait_for("no saver window", lambda: not d.saver_windows())


case_fixed_colours.xvfb_args = ["-screen", "0", f"{SHOT_W}x{SHOT_H}x8", "-cc", "2"]


# --- several screens, several names ------------------------------------------

def screen_saver_windows(d, display):
    """Saver windows among the top-level windows of that display's screen."""
    out = d.tool("env", f"DISPLAY={display}", "xwininfo", "-root", "-children")
    found = []
    for line in out.splitlines():
        m = re.match(r'^\s*(0x[0-9a-f]+) "(.*)"', line)
        if m:
            classes = d.tool("env", f"DISPLAY={display}", "xprop", "-id", m.group(1), "WM_CLASS", check=False)
            if SAVER_CLASS in classes:
                found.append(int(m.group(1), 16))
    return found


def viewable(d, display, window):
    out = d.tool("env", f"DISPLAY={display}", "xwininfo", "-id", str(window), check=False)
    return "IsViewable" in out


def case_two_screens(d, args):
    """Savers on screen 0 and screen 1 of one server both run and show; a
    second start on either screen ends with 0 at once, leaving both."""
    screens = [d.display + ".0", d.display + ".1"]
    savers = []
    windows = []
    for screen in screens:
        saver = d.start(env=dict(d.env, DISPLAY=screen))
        savers.append(saver)
        found = d.wait_for(f"a shown saver window on {screen}",
                           lambda: [w for w in screen_saver_windows(d, screen) if viewable(d, screen, w)],
                           process=saver)
        windows.append(found)
    for screen, saver in zip(screens, savers):
        d.expect_running(saver, "the saver on the other screen started")
    for screen in screens + [d.display]:
        second = d.start(env=dict(d.env, DISPLAY=screen))
        d.finish(second)
    for screen, saver, shown in zip(screens, savers, windows):
        d.expect_running(saver, "second starts on both screens")
        if screen_saver_windows(d, screen) != shown:
            raise Failure(f"saver windows on {screen}: {screen_saver_windows(d, screen)}, expected {shown}")


case_two_screens.xvfb_args = ["-screen", "0", "1024x768x24", "-screen", "1", "800x600x24"]


def case_tcp_names(d, args):
    """The server reached through TCP under a name of this machine is the
    same display: a saver started as 127.0.0.1:N shows its picture (sent in
    plain requests: shared memory is for local connections), and a second
    start as :N, localhost:N, tcp/localhost:N, inet6/[::1]:N, unix/:N or this
    host's name:N ends with 0 at once."""
    number = d.display.lstrip(":")
    first = d.start(env=dict(d.env, DISPLAY=f"127.0.0.1:{number}"))
    window = d.wait_for_saver_window(first)

    def lit():
        pixels = window_pixels(d, window)
        return sum(1 for p in pixels if p != (0, 0, 0)) > 1000

    d.wait_for("the picture through TCP", lit, process=first)
    names = [f":{number}", f"localhost:{number}", f"127.0.0.1:{number}.0", f"tcp/localhost:{number}",
             f"inet/127.0.0.1:{number}", f"unix/:{number}"]
    try:
        with socket.create_connection(("::1", 6000 + int(number)), timeout=EXIT_TIMEOUT):
            names.append(f"inet6/[::1]:{number}")
    except OSError:
        print("the server does not answer on the IPv6 loopback: inet6/[::1] not tried")
    try:
        # This machine's own name, where the resolver knows it (Xlib needs it to connect).
        socket.getaddrinfo(socket.gethostname(), 6000 + int(number), type=socket.SOCK_STREAM)
        names.append(f"{socket.gethostname()}:{number}")
    except OSError:
        print(f"this machine's name {socket.gethostname()!r} does not resolve: not tried")
    for name in names:
        second = d.start(env=dict(d.env, DISPLAY=name))
        d.finish(second)
        d.expect_running(first, f"a second start as {name}")
        if d.saver_windows() != [window]:
            raise Failure(f"after a start as {name}: saver windows {d.saver_windows()}, expected only {window}")


case_tcp_names.xvfb_args = ["-screen", "0", "1024x768x24", "-listen", "tcp"]


# --- a real Xorg at a high refresh rate --------------------------------------

XORG_CONFIG = """
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 64000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
  Modeline "1280x720_144" 197.00 1280 1384 1520 1760 720 723 728 778 -hsync +vsync
  Modeline "1280x720_75" 95.75 1280 1360 1488 1696 720 723 728 754 -hsync +vsync
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1280x720_144" "1280x720_75"
    Virtual 1280 720
  EndSubSection
EndSection
Section "ServerLayout"
  Identifier "layout"
  Screen "screen"
EndSection
"""


class Xorg:
    """A private Xorg with the dummy video driver; skips the case when it
    cannot run here."""

    def __init__(self, d):
        if shutil.which("Xorg") is None:
            raise Skip("Xorg is not installed (scripts/install-deps installs it)")
        if os.geteuid() != 0:
            raise Skip("Xorg with the dummy driver needs root here (it opens the console)")
        self.dir = tempfile.mkdtemp(prefix="quorvalin-xorg-")
        config = os.path.join(self.dir, "xorg.conf")
        with open(config, "w") as f:
            f.write(XORG_CONFIG)
        # No configuration snippets of the system's: only this file.
        snippets = os.path.join(self.dir, "xorg.conf.d")
        os.mkdir(snippets)
        read_end, write_end = os.pipe()
        self.log = os.path.join(self.dir, "xorg.log")
        self.out = open(os.path.join(self.dir, "xorg.out"), "wb")
        self.process = subprocess.Popen(
            ["Xorg", "-config", config, "-configdir", snippets, "-noreset", "-nolisten", "tcp", "-logfile", self.log,
             "-displayfd", str(write_end), "-novtswitch", "-sharevts"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=self.out, stderr=self.out,
            start_new_session=True)
        os.close(write_end)
        number = _display_number(read_end)
        if not number:
            output = self.output()
            self.close()
            raise Skip("Xorg with the dummy driver did not start here: " + output.strip().splitlines()[-1]
                       if output.strip() else "Xorg with the dummy driver did not start here")
        self.display = ":" + number

    def output(self):
        self.out.flush()
        text = ""
        for path in (self.out.name, self.log):
            try:
                with open(path, "rb") as f:
                    text += f.read().decode(errors="replace")[-1500:]
            except OSError:
                pass
        return text

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.out.close()
        shutil.rmtree(self.dir, ignore_errors=True)


class XDamageNotify(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("drawable", ctypes.c_ulong), ("damage", ctypes.c_ulong),
                ("level", ctypes.c_int), ("more", ctypes.c_int), ("timestamp", ctypes.c_ulong),
                ("area", ctypes.c_short * 4), ("geometry", ctypes.c_short * 4), ("pad", ctypes.c_long * 24)]


def frames_per_second(display, seconds):
    """How often the screen changes: the server's damage reports on the root
    window for `seconds`, grouped into frames (a frame's requests reach the
    server at once; frames are milliseconds apart)."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    damage = ctypes.CDLL(ctypes.util.find_library("Xdamage"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    damage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                             ctypes.POINTER(ctypes.c_int)]
    damage.XDamageCreate.restype = ctypes.c_ulong
    damage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise Failure(f"cannot open {display} to watch it")
    try:
        event_base, error_base = ctypes.c_int(), ctypes.c_int()
        if not damage.XDamageQueryExtension(connection, ctypes.byref(event_base), ctypes.byref(error_base)):
            raise Skip("the server has no DAMAGE extension to watch its changes with")
        damage.XDamageCreate(connection, x11.XDefaultRootWindow(connection), 0)  # every rectangle drawn
        stamps = []
        event = XDamageNotify()
        deadline = time.monotonic() + seconds
        fd = x11.XConnectionNumber(connection)
        while time.monotonic() < deadline:
            while x11.XPending(connection):
                x11.XNextEvent(connection, ctypes.byref(event))
                if event.type == event_base.value:
                    stamps.append(event.timestamp)
            select.select([fd], [], [], max(0.0, min(0.05, deadline - time.monotonic())))
    finally:
        x11.XCloseDisplay(connection)
    if len(stamps) < 2:
        return 0.0, len(stamps)
    frames = 1 + sum(1 for a, b in zip(stamps, stamps[1:]) if b - a >= 3)
    return frames / ((stamps[-1] - stamps[0]) / 1000.0 or 1.0), len(stamps)


def xorg_rate_case(mode, reported):
    def case(d, args):
        """On a real X server whose monitor refreshes at this rate, the
        saver's picture changes about 60 times a second, not at the rate."""
        xorg = Xorg(d)
        try:
            env = dict(d.env, DISPLAY=xorg.display)
            d.tool("env", f"DISPLAY={xorg.display}", "xrandr", "--output", "DUMMY0", "--mode", mode)
            listing = d.tool("env", f"DISPLAY={xorg.display}", "xrandr")
            current = re.search(rf"^\s*{re.escape(mode)}\s.*?(\d+\.\d+)\*", listing, re.M)
            if not current or abs(float(current.group(1)) - reported) > 0.1:
                raise Failure(f"the server does not run {mode} at {reported} Hz: {listing!r}")
            saver = d.start(env=env)
            # The window shows and the picture moves before the count.
            d.wait_for("the saver's picture", lambda: frames_per_second(xorg.display, 0.3)[1] > 10, process=saver)
            rate, reports = frames_per_second(xorg.display, 3.0)
            d.expect_running(saver, "being watched")
            # Too many changes is the fault this case is for (following the
            # refresh). Too few is only slowness: a frame more than a frame
            # late is dropped by design, and a sanitizer build runs several
            # times slower, so there the floor only says the picture moves.
            lowest = 20 if "ASAN_OPTIONS" in os.environ else 50
            if not lowest <= rate <= 66:
                raise Failure(f"the screen changed {rate:.1f} times a second ({reports} damage reports) at "
                              f"{reported} Hz; expected about 60")
            print(f"{mode}: the screen changed {rate:.1f} times a second ({reports} damage reports)")
            saver.kill()
            saver.wait()
        finally:
            xorg.close()
    return case


CASES = {
    "depth_8": depth_case(8, (8, 8, 8)),
    "depth_15": depth_case(15, (5, 5, 5)),
    "depth_16": depth_case(16, (5, 6, 5)),
    "depth_24": depth_case(24, (8, 8, 8)),
    "depth_24_direct_colour": depth_case(24, (8, 8, 8), visual_class=5),
    "depth_30": depth_case(30, (10, 10, 10)),
    "fixed_colours": case_fixed_colours,
    "two_screens": case_two_screens,
    "tcp_names": case_tcp_names,
    "xorg_144hz": xorg_rate_case("1280x720_144", 143.87),
    "xorg_75hz": xorg_rate_case("1280x720_75", 74.88),
}

if __name__ == "__main__":
    sys.exit(run(CASES, __doc__))
