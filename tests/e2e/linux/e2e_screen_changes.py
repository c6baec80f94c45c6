#!/usr/bin/python3
"""End-to-end tests of the stand-alone Linux saver while the X screen changes
under it, each case on its own Xvfb (e2e_desktop.Desktop): a new mode
(xrandr --output --mode), a CRTC's mode alone with the screen's size kept, a
monitor added and taken away (xrandr
--setmonitor, --delmonitor), and the server's own screen saver coming due
(xset s) or turned on at once (xset s activate).

    e2e_screen_changes.py --program PATH --sheet res/quorvalin.bmp --case NAME
    e2e_screen_changes.py --list
"""

import struct
import subprocess
import sys
import time

from e2e_desktop import EXIT_TIMEOUT, Failure, Screenshot, run, sheet_colours
from e2e_hosts import (DESKTOP_PATTERN, bars_of, helper, need, picture_faults, picture_rect, sharp_share,
                       wait_for_picture, window_rect)

# A mode Xvfb's one output can be given beside the one it starts with.
SMALLER_MODE = ("quorvalin-1280x720", ["74.50", "1280", "1344", "1472", "1664", "720", "723", "728", "748"])


def wait_for_fitted_picture(d, saver, window, screen, colours, when):
    """The saver's window over the screen (x, y, w, h) and the discs fitted
    into it, the bars beside them black."""
    d.wait_for(f"the saver's window over {screen} {when}", lambda: window_rect(d, window) == screen, process=saver)
    rect = picture_rect(screen)
    faults = [""]

    def fitted():
        shot = wait_for_picture(d, rect, colours, sharp_share(rect), process=saver, what=f"the discs {when}")
        lit_bars = [bar for bar in bars_of(rect, screen) if not shot.region_is_black(*bar)]
        faults[0] = f"lit pixels in the bars {lit_bars} beside {rect}" if lit_bars else ""
        return not lit_bars
    try:
        d.wait_for(f"the picture fitted into {screen} {when}", fitted, process=saver)
    except Failure as failure:
        raise Failure(f"{failure}; last seen: {faults[0]}")


def case_mode_change(d, args):
    """From 1920 x 1080 to 1280 x 720 while the saver runs: its window
    follows the screen and the picture is fitted again, centred, the bars
    black; a key still ends it with 0."""
    need("xrandr")
    colours = sheet_colours(args.sheet)
    name, timings = SMALLER_MODE
    d.tool("xrandr", "--newmode", name, *timings)
    d.tool("xrandr", "--addmode", "screen", name)
    saver = d.start()
    window = d.wait_for_saver_window(saver)
    d.wait_for_focus(saver, window)
    wait_for_fitted_picture(d, saver, window, (0, 0, 1920, 1080), colours, "before the change")
    d.tool("xrandr", "--output", "screen", "--mode", name)
    d.wait_for("the screen at 1280 x 720", lambda: d.screen_size() == (1280, 720), process=saver)
    wait_for_fitted_picture(d, saver, window, (0, 0, 1280, 720), colours, "after the change")
    d.xdotool("key", "a")
    d.finish(saver)


case_mode_change.desktop_size = (1920, 1080)

def case_crtc_change(d, args):
    """The output's CRTC alone changes while the screen keeps its size: to
    1280 x 720, off, and back to the whole screen (crtc_mode, since xrandr
    would set the screen's size too). No ConfigureNotify of the root window
    tells of it, only RandR. The saver's window follows the monitor each
    time (with no monitor, the whole screen), the picture fitted; a key
    still ends it with 0."""
    need("xrandr")
    crtc_mode = helper("QUORVALIN_E2E_CRTC_MODE")
    colours = sheet_colours(args.sheet)
    name, timings = SMALLER_MODE
    d.tool("xrandr", "--newmode", name, *timings)
    d.tool("xrandr", "--addmode", "screen", name)
    saver = d.start()
    window = d.wait_for_saver_window(saver)
    d.wait_for_focus(saver, window)
    whole = (0, 0, d.width, d.height)
    wait_for_fitted_picture(d, saver, window, whole, colours, "before the change")
    for mode, monitor in ((name, (0, 0, 1280, 720)), ("off", whole), (name, (0, 0, 1280, 720)),
                          ("1920x1080", whole)):
        d.tool(crtc_mode, mode)
        if d.screen_size() != (d.width, d.height):
            raise Failure(f"the screen's size changed to {d.screen_size()} with the CRTC's mode {mode}")
        wait_for_fitted_picture(d, saver, window, monitor, colours, f"after the CRTC's mode {mode}")
    d.xdotool("key", "a")
    d.finish(saver)


case_crtc_change.desktop_size = (1920, 1080)

PRIMARY = (0, 0, 1024, 768)
SECOND = (1024, 0, 800, 600)


def set_monitor(d, name, rect, output):
    x, y, w, h = rect
    d.tool("xrandr", "--setmonitor", name, f"{w}/{w * 254 // 960}x{h}/{h * 254 // 960}+{x}+{y}", output)


def case_monitor_added(d, args):
    """A monitor added while the saver runs gets a black cover; taken away,
    its cover goes and the desktop shows there again; the picture stays on
    the primary monitor, and a click on the added one ended the saver while
    it was there in another run."""
    need("xrandr", "xsetroot")
    colours = sheet_colours(args.sheet)
    d.tool(*DESKTOP_PATTERN)
    set_monitor(d, "primary", PRIMARY, "screen")
    before = d.screenshot()
    if before.region_is_black(*SECOND):
        raise Failure("the desktop's pattern does not show beside the primary monitor")
    for ending in ("a key", "a click on the added monitor"):
        saver = d.start()
        window = d.wait_for_saver_window(saver)
        d.wait_for_focus(saver, window)
        rect = picture_rect(PRIMARY)
        wait_for_picture(d, rect, colours, sharp_share(rect), process=saver)
        if d.screenshot().region_is_black(*SECOND):
            raise Failure(f"{SECOND} is black before any monitor is there")
        set_monitor(d, "second", SECOND, "none")
        d.wait_for(f"a black cover over the added monitor {SECOND}",
                   lambda: d.screenshot().region_is_black(*SECOND), process=saver)
        wait_for_picture(d, rect, colours, sharp_share(rect), process=saver, what="the discs beside the cover")
        if ending == "a key":
            d.tool("xrandr", "--delmonitor", "second")
            d.wait_for(f"the desktop again where the monitor {SECOND} was", lambda: not d.screenshot().region_is_black(
                *SECOND), process=saver)
            d.xdotool("key", "a")
        else:
            d.xdotool("mousemove", "--sync", str(SECOND[0] + 400), str(SECOND[1] + 300))
            d.xdotool("click", "1")
        d.finish(saver)
        d.tool("xrandr", "--delmonitor", "second", check=False)
        d.wait_for("the desktop as before the saver", lambda: d.screenshot().rgb == before.rgb, timeout=5.0)


case_monitor_added.desktop_size = (1824, 768)

SERVER_TIMEOUT = 2  # seconds, the least xset's timeout is in practice


def screenshot_without_grab(d):
    """The screen as xwd reads it. ImageMagick's import grabs the server
    while it reads, and while another client holds the server, the server's
    saver coming due cannot show the window a client named for it: it falls
    back on its own (which the saver then resets, restarting the idle time
    the case looks at). xwd reads without a grab. Only 24-bit TrueColor
    ZPixmaps of 32 bits a pixel, as Xvfb gives here."""
    result = subprocess.run(["xwd", "-root", "-silent"], env=d.env, stdin=subprocess.DEVNULL, capture_output=True,
                            timeout=EXIT_TIMEOUT)
    data = result.stdout
    if result.returncode != 0 or len(data) < 100:
        raise Failure(f"xwd failed: {result.stderr.decode().strip()}")
    header = struct.unpack_from(">25I", data, 0)
    size, fmt, depth, width, height, order, bpp, line = (header[0], header[2], header[3], header[4], header[5],
                                                         header[7], header[11], header[12])
    if (fmt, depth, bpp, order) != (2, 24, 32, 0) or line != 4 * width:
        raise Failure(f"xwd gave format {fmt}, depth {depth}, {bpp} bits, byte order {order}, {line} bytes a line")
    pixels = data[size + 12 * header[19]:][:4 * width * height]
    rgb = bytearray(3 * width * height)
    rgb[0::3], rgb[1::3], rgb[2::3] = pixels[2::4], pixels[1::4], pixels[0::4]
    return Screenshot(bytes(rgb), width, height)
WATCH = 3 * SERVER_TIMEOUT


def case_server_blanking(d, args):
    """With the server's own screen saver on (`xset s noblank`, `xset s 2`:
    its pattern after 2 s without input), the discs show on every screenshot
    for three times as long; the server's idle time goes on counting all
    the while, so its power saving (DPMS) comes when the system has it
    come."""
    need("xset", "xprintidle")
    colours = sheet_colours(args.sheet)
    d.tool("xset", "s", "noblank")
    d.tool("xset", "s", str(SERVER_TIMEOUT))
    saver = d.start()
    window = d.wait_for_saver_window(saver)
    rect = picture_rect((0, 0, d.width, d.height))
    d.wait_for("the discs", lambda: not picture_faults(screenshot_without_grab(d), rect, colours, sharp_share(rect)),
               process=saver)
    start = time.monotonic()
    shots = 0
    while time.monotonic() - start < WATCH:
        fault = picture_faults(screenshot_without_grab(d), rect, colours, sharp_share(rect))
        shots += 1
        if fault:
            raise Failure(f"screenshot {shots}, {time.monotonic() - start:.1f} s after the discs first showed "
                          f"(the server's saver is due after {SERVER_TIMEOUT} s): {fault}; {d.describe(saver)}")
        d.expect_running(saver, "showing its discs")
    idle = int(d.tool("xprintidle").strip())
    if idle < 1000 * WATCH:
        raise Failure(f"the server counts {idle} ms without input after {WATCH} s of none: its idle time was reset")
    d.wait_for_focus(saver, window)
    d.xdotool("key", "a")
    d.finish(saver)


def case_server_saver_activated(d, args):
    """The server's own saver turned on at once (`xset s activate`) while the
    saver shows: it stays on, showing the saver's stand-in window (which
    draws nothing), and the discs show on every screenshot meanwhile. Then
    the server's saver is turned on where it must show its own pattern over
    every window (another client holds the server, so the stand-in cannot
    show): the saver turns it off and its discs show again. A key still
    ends it with 0."""
    need("xset", "xwd")
    server_saver = helper("QUORVALIN_E2E_SERVER_SAVER")
    colours = sheet_colours(args.sheet)
    d.tool("xset", "s", "noblank")  # the server's own saver draws its pattern
    saver = d.start()
    window = d.wait_for_saver_window(saver)
    d.wait_for_focus(saver, window)
    rect = picture_rect((0, 0, d.width, d.height))

    def discs_faults():
        return picture_faults(screenshot_without_grab(d), rect, colours, sharp_share(rect))
    d.wait_for("the discs", lambda: not discs_faults(), process=saver)
    d.tool("xset", "s", "activate")
    start = time.monotonic()
    shots = 0
    while time.monotonic() - start < WATCH / 2:
        state = d.tool(server_saver, "state").strip()
        fault = discs_faults()
        shots += 1
        if state != "on" or fault:
            raise Failure(f"check {shots}, {time.monotonic() - start:.1f} s after `xset s activate`: the server's "
                          f"saver is {state}; {fault or 'the discs show'}; {d.describe(saver)}")
        d.expect_running(saver, "the server's saver turned on")
    d.tool("xset", "s", "reset")
    d.wait_for("end of the server's saver after `xset s reset`", lambda: d.tool(server_saver, "state").strip() == "off", process=saver)
    said = d.tool(server_saver, "own").strip()
    d.wait_for("end of the server's own saver by the saver",
               lambda: d.tool(server_saver, "state").strip() == "off", process=saver)
    d.wait_for("discs after the server's own saver", lambda: not discs_faults(), process=saver)
    if said != "on":
        raise Failure(f"the server's own saver was {said} once turned on, not on: the case shows nothing")
    d.xdotool("key", "a")
    d.finish(saver)


CASES = {name[len("case_"):]: fn for name, fn in globals().items() if name.startswith("case_")}


if __name__ == "__main__":
    sys.exit(run(CASES, __doc__))
