#!/usr/bin/python3
"""End-to-end tests of the stand-alone Linux saver over a focused full-screen
application under real window managers (fluxbox, i3, openbox, xfwm4 with the
tint2 panel or xfce4-panel), each case on its own Xvfb (e2e_desktop.Desktop).

In each round an xterm is made full screen (wmctrl) and activated; then the
saver starts. Its picture must show over the application and the panels, it
must end on a key (or a click, or mouse moves: the rounds take turns), and
afterwards the application must be full screen and focused again, its
window manager state as before. A window manager's stacking and focus rules
race the saver's start, so every case runs several rounds:
QUORVALIN_E2E_ROUNDS of them (6 by default: each ending twice).

    e2e_window_managers.py --program PATH --sheet res/quorvalin.bmp --case NAME
    e2e_window_managers.py --list

A case whose programs are not installed skips (exit 77) and says which.
"""

import os
import re
import sys
import time

from e2e_desktop import FRAME_H, FRAME_W, SETTLE, Failure, run, sheet_colours
from e2e_displays import at_depth, window_pixels
from e2e_hosts import Workplace, need, picture_rect, sharp_share, start_window_manager, wait_for_picture

APP_NAME = "quorvalin-e2e-app"
# At twice the frame's size every frame pixel is a square of sheet colours:
# any pixel of a panel or of the application left showing is seen.
SCREEN = (2 * FRAME_W, 2 * FRAME_H)
ENDINGS = ("a key", "a left click", "mouse moves")


def rounds():
    return max(1, int(os.environ.get("QUORVALIN_E2E_ROUNDS", "6")))


def window_state(d, window):
    """The _NET_WM_STATE atoms of a window, as a set of names."""
    out = d.tool("xprop", "-id", str(window), "_NET_WM_STATE", check=False)
    _, _, atoms = out.partition("=")
    return {a.strip() for a in atoms.split(",") if a.strip()}


def active_window(d):
    out = d.tool("xprop", "-root", "_NET_ACTIVE_WINDOW", check=False)
    _, _, value = out.partition("#")
    try:
        return int(value.split(",")[0].strip(), 16)
    except ValueError:
        return 0


def focus_window(d):
    return int(d.xdotool("getwindowfocus").strip() or 0)


def top_level_of(d, window):
    """The child of the root that holds the window: the window manager's
    frame around it (its own parent with some window managers, further up
    with others), or the window itself."""
    while True:
        tree = d.tool("xwininfo", "-id", str(window), "-tree")
        root = int(re.search(r"Root window id: (0x[0-9a-f]+)", tree).group(1), 16)
        parent = int(re.search(r"Parent window id: (0x[0-9a-f]+)", tree).group(1), 16)
        if parent in (0, root):
            return window
        window = parent


def application_faults(d, app):
    """What keeps the application from being full screen and focused; empty
    when it is."""
    faults = []
    if "_NET_WM_STATE_FULLSCREEN" not in window_state(d, app):
        faults.append(f"state {sorted(window_state(d, app))} without _NET_WM_STATE_FULLSCREEN")
    frame = d.window_info(top_level_of(d, app))
    outer = (frame["x"], frame["y"], frame["width"], frame["height"])
    if outer != (0, 0, d.width, d.height):
        faults.append(f"its frame at {outer}, not over the screen")
    if focus_window(d) != app:
        faults.append(f"the focus on {focus_window(d):#x}")
    if active_window(d) != app:
        faults.append(f"the active window {active_window(d):#x}")
    return "; ".join(faults)


def wait_full_screen_and_focused(d, app, when):
    faults = [""]

    def ready():
        faults[0] = application_faults(d, app)
        return not faults[0]
    try:
        d.wait_for(f"the application {app:#x} full screen and focused {when}", ready)
    except Failure as failure:
        raise Failure(f"{failure}; last seen: {faults[0]}")


def start_full_screen_application(d):
    """An xterm, made full screen and activated the way a user would with
    wmctrl; its window once the window manager shows it so."""
    need("xterm", "wmctrl")
    process = d.start_other(["xterm", "-name", APP_NAME, "-T", APP_NAME], "xterm")
    found = d.wait_for("the application's window", lambda: d.tool(
        "xdotool", "search", "--onlyvisible", "--classname", APP_NAME, check=False).split(), process=process)
    app = int(found[0])
    d.tool("wmctrl", "-i", "-r", hex(app), "-b", "add,fullscreen")
    d.tool("wmctrl", "-i", "-a", hex(app))
    wait_full_screen_and_focused(d, app, "before the saver")
    return app


def end_saver(d, saver, window, ending):
    if ending == "a key":
        d.xdotool("key", "a")
    elif ending == "a left click":
        d.xdotool("click", "1")
    else:
        for step in range(6):
            d.xdotool("mousemove", "--sync", str(100 + 40 * step), str(100 + 30 * step))
    d.finish(saver)


def full_screen_application_case(manager, panel=None):
    def case(d, args):
        colours = sheet_colours(args.sheet)
        place = Workplace()
        try:
            start_window_manager(d, manager, place)
            if panel:
                need(panel)
                # xfce4-panel keeps its settings in xfconfd, found on a session bus.
                argv = ["dbus-run-session", "--", panel] if panel.startswith("xfce4") else [panel]
                shown = d.start_other(argv, panel, env=dict(d.env, HOME=place.path, XDG_CONFIG_HOME=place.path))
                d.wait_for(f"the {panel} panel", lambda: d.tool(
                    "xdotool", "search", "--onlyvisible", "--classname", panel, check=False).split(),
                    process=shown)
            app = start_full_screen_application(d)
            state = window_state(d, app)
            rect = picture_rect((0, 0, d.width, d.height))
            for index in range(rounds()):
                ending = ENDINGS[index % len(ENDINGS)]
                where = f"round {index + 1} of {rounds()} (ended by {ending})"
                try:
                    saver = d.start()
                    window = d.wait_for_saver_window(saver)
                    wait_for_picture(d, rect, colours, sharp_share(rect), process=saver,
                                     what="the discs over the application")
                    d.wait_for_focus(saver, window)
                    end_saver(d, saver, window, ending)
                    wait_full_screen_and_focused(d, app, "after the saver")
                    if window_state(d, app) != state:
                        raise Failure(f"the application's state went from {sorted(state)} to "
                                      f"{sorted(window_state(d, app))}")
                except Failure as failure:
                    raise Failure(f"{where}: {failure}")
        finally:
            place.close()
    case.__doc__ = (f"Under {manager}{' with ' + panel if panel else ''}, over a focused full-screen "
                    f"application: the discs show over it, the saver ends, the application is full screen "
                    f"and focused again.")
    case.desktop_size = SCREEN
    return case


# Starts at 8 bits: the window manager's own colormap work races the
# saver's, so many of them.
EIGHT_BIT_STARTS = 18


def colormap_faults(d, window, palette):
    """What keeps the screen from showing the saver's picture in its own
    colours at 8 bits (pseudo colour): its colormap not the one installed,
    or its pixels, through that colormap, not the sheet's; empty when it
    shows them."""
    info = d.tool("xwininfo", "-id", str(window), "-all")
    m = re.search(r"Colormap: (0x[0-9a-f]+) \((installed|not installed)\)", info)
    if m is None:
        return "xwininfo names no colormap"
    if m.group(2) != "installed":
        return f"its colormap {m.group(1)} is not installed: the screen shows the picture in other colours"
    pixels = window_pixels(d, window)
    foreign = set(pixels) - palette
    if foreign:
        return f"{len(foreign)} colours not in the sheet, e.g. {sorted(foreign)[:4]}"
    lit = sum(1 for p in pixels if p != (0, 0, 0))
    if not 0.02 * len(pixels) < lit < 0.9 * len(pixels):
        return f"{lit} of {len(pixels)} pixels lit: no discs yet"
    return ""


def case_openbox_8_bits(d, args):
    """On an 8-bit pseudo-colour screen under openbox, over a focused
    application's window: once the saver holds the screen (the focus
    taken), the screen shows its colormap, and so the picture in the sheet's
    colours, in every one of many starts; the window manager installing the
    application's when the focus moves does not leave it so."""
    palette = {at_depth(c, (8, 8, 8)) for c in sheet_colours(args.sheet)}
    place = Workplace()
    try:
        start_window_manager(d, "openbox", place)
        app = d.start_other_application()
        d.xdotool("windowactivate", "--sync", str(app))
        for index in range(EIGHT_BIT_STARTS):
            where = f"start {index + 1} of {EIGHT_BIT_STARTS}"
            saver = d.start()
            window = d.wait_for_saver_window(saver)
            d.wait_for_focus(saver, window)
            # What the window manager does on the focus change comes after it.
            time.sleep(SETTLE)
            faults = [""]

            def shows():
                faults[0] = colormap_faults(d, window, palette)
                return not faults[0]
            try:
                d.wait_for("the picture in the sheet's colours", shows, process=saver)
            except Failure as failure:
                raise Failure(f"{where}: {failure}; last seen: {faults[0]}")
            end_saver(d, saver, window, "a key")
            d.wait_for(f"the application focused again after {where}", lambda: focus_window(d) == app)
    finally:
        place.close()


case_openbox_8_bits.xvfb_args = ["-screen", "0", f"{2 * FRAME_W}x{2 * FRAME_H}x8"]
case_openbox_8_bits.desktop_size = SCREEN

CASES = {
    "fluxbox": full_screen_application_case("fluxbox"),
    "i3": full_screen_application_case("i3"),
    "openbox": full_screen_application_case("openbox"),
    "openbox_8_bits": case_openbox_8_bits,
    "xfwm4_tint2": full_screen_application_case("xfwm4", "tint2"),
    "xfwm4_xfce4_panel": full_screen_application_case("xfwm4", "xfce4-panel"),
}


if __name__ == "__main__":
    sys.exit(run(CASES, __doc__))
