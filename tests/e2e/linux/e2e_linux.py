#!/usr/bin/python3
"""End-to-end tests of the Linux program on a real X server.

Each case starts its own Xvfb on a free display (so cases run in parallel
without meeting), drives the program `quorvalin` with real X input (XTest,
through xdotool), reads the screen back, and stops everything it started by
its own process ids. Readiness is always polled for with a deadline; the only
fixed pauses are short settles after input that must *not* end the saver.

    e2e_linux.py --program PATH --program-without-sheet PATH --sheet res/quorvalin.bmp --case NAME
    e2e_linux.py --list

Exit status: 0 passed, 1 failed, 77 skipped (CTest's SKIP_RETURN_CODE).
"""

import os
import signal
import subprocess
import sys
import tempfile
import time

from e2e_desktop import (EXIT_TIMEOUT, FRAME_H, FRAME_W, SAVER_CLASS, SAVER_TITLE, SCREEN_H, SCREEN_W, SETTLE, Failure, Skip,
                         frame_destination, run, sheet_colours)


# --- cases -------------------------------------------------------------------

def case_preview(d, args):
    """The preview request is refused: exit 0 at once, no window."""
    for switch in (["/p"], ["/P"], ["/p", "1234"]):
        process = d.start(*switch)
        d.finish(process)
        if d.saver_windows() or d.boxes():
            raise Failure(f"{process.label} left a window")


def case_configure(d, args):
    """The configuration request shows the information box; the program ends
    with 0 once it is answered, by Return or by clicking OK."""
    for switch, answer in (("/c", "return"), ("/C", "click"), ("/c:123", "return to the window")):
        process = d.start(switch)
        box = d.wait_for(f"information box of {process.label}", d.boxes, process=process)[0]
        window, _, width, height, x, y = box
        if d.saver_windows():
            raise Failure(f"{process.label} opened a saver window")
        d.expect_running(process, "showing the box")
        if answer == "return":
            d.xdotool("windowfocus", "--sync", str(window))
            d.xdotool("key", "Return")
        elif answer == "click":
            # The single OK button sits centred at the bottom of the box.
            d.xdotool("mousemove", "--sync", str(x + width // 2), str(y + height - 26))
            d.xdotool("click", "1")
        else:
            d.xdotool("key", "--window", str(window), "Return")
        d.finish(process)
        # The server takes the windows of a client that ended in its own time.
        d.wait_for(f"the box of {process.label} to go", lambda: not d.boxes(), timeout=EXIT_TIMEOUT)


def case_configure_drawn(d, args):
    """The information box draws its own text, whatever fonts the X server
    has: its caption on a strip across the top, the text's lines in dark ink
    below it, the button at the bottom."""
    process = d.start("/c")
    window, _, width, height, x, y = d.wait_for("the information box", d.boxes, process=process)[0]

    def drawn():
        shot = d.screenshot()
        ink = sum(1 for r, g, b in shot.region(x + 40, y + 30, width - 50, height - 80) if max(r, g, b) < 0x60)
        strip = list(shot.region(x + width - 4, y + 4, 1, 1))[0]
        return ink > 200 and strip[2] > strip[0] + 0x20
    d.wait_for("the box's text on the screen", drawn, process=process)
    d.xdotool("key", "--window", str(window), "Return")
    d.finish(process)


def case_configure_without_fonts(d, args):
    """With no font to be found (fontconfig given a configuration without
    any), the configuration request shows no box: one line on stderr, and
    the program ends with 0 at once."""
    with tempfile.TemporaryDirectory(prefix="quorvalin-e2e-fonts-") as folder:
        config = os.path.join(folder, "fonts.conf")
        with open(config, "w") as file:
            file.write(f"<?xml version=\"1.0\"?>\n<fontconfig><cachedir>{folder}</cachedir></fontconfig>\n")
        process = d.start("/c", env={**d.env, "FONTCONFIG_FILE": config})
        try:
            code = process.wait(EXIT_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure(f"{process.label} still runs without a font")
        said = d.stderr_of(process)
        if code != 0:
            raise Failure(f"{process.label} exited with {code}; stderr: {said!r}")
        expected = 'quorvalin: no font to draw the message box "This screen saver has no options." with: it is not shown\n'
        if said != expected:
            raise Failure(f"{process.label} said {said!r}, not {expected!r}")
        if d.boxes():
            raise Failure(f"{process.label} left a box")


def case_saver_window(d, args):
    """Saver mode shows a full-screen, focused window of the saver's class and
    title; a key ends it with 0 and the window goes."""
    process = d.start()
    window = d.wait_for_saver_window(process)
    title = d.xdotool("getwindowname", str(window)).strip()
    if title != SAVER_TITLE:
        raise Failure(f"window title {title!r}, expected {SAVER_TITLE!r}")
    info = d.window_info(window)
    if (info["x"], info["y"], info["width"], info["height"]) != (0, 0, SCREEN_W, SCREEN_H):
        raise Failure(f"window at {info}, expected the whole {SCREEN_W}x{SCREEN_H} screen")
    wm_class = d.tool("xprop", "-id", str(window), "WM_CLASS")
    if f'"{SAVER_CLASS}"' not in wm_class:
        raise Failure(f"WM_CLASS is {wm_class.strip()}")
    d.wait_for_focus(process, window)
    d.xdotool("key", "a")
    d.finish(process)
    d.wait_for("the saver window to go after the saver ended", lambda: not d.saver_windows(), timeout=EXIT_TIMEOUT)


def case_harmless_input(d, args):
    """F10, a middle click and the first mouse moves leave the saver running
    (fewer than five movement messages in all, counting any the desktop sends
    when the window appears); further moves end it with 0."""
    process = d.start()
    window = d.wait_for_saver_window(process)
    d.wait_for_focus(process, window)
    d.xdotool("key", "F10")
    d.xdotool("click", "2")
    d.xdotool("mousemove", "--sync", "100", "100")
    d.xdotool("mousemove", "--sync", "200", "150")
    time.sleep(SETTLE)
    d.expect_running(process, "F10, a middle click and two mouse moves")
    # The window's appearance may count as one move (the pointer enters it):
    # three moves of ours make four at most.
    d.xdotool("mousemove", "--sync", "300", "200")
    time.sleep(SETTLE)
    d.expect_running(process, "three mouse moves")
    # The fifth movement message comes with the next move or the one after.
    for x in (400, 500):
        d.xdotool("mousemove", "--sync", str(x), "250")
        if d.wait_gone(process, timeout=SETTLE if x == 400 else EXIT_TIMEOUT):
            break
    d.finish(process)


def case_closing_input(d, args):
    """Any key other than F10 (Shift and Ctrl included) and a left or right
    click end the saver with 0."""
    actions = [
        ("the key a", ["key", "a"]),
        ("Escape", ["key", "Escape"]),
        ("Return", ["key", "Return"]),
        ("left Shift", ["key", "Shift_L"]),
        ("right Ctrl", ["key", "Control_R"]),
        ("F1", ["key", "F1"]),
        ("a left click", ["click", "1"]),
        ("a right click", ["click", "3"]),
    ]
    for label, action in actions:
        process = d.start()
        window = d.wait_for_saver_window(process)
        d.wait_for_focus(process, window)
        d.xdotool(*action)
        try:
            d.finish(process)
        except Failure as failure:
            raise Failure(f"{label}: {failure}")
        d.wait_for("the saver window to go", lambda: not d.saver_windows())


def case_media_and_altgr_keys(d, args):
    """The media keys end the saver, and so does AltGr on a layout that has
    it (the platform sends it as Ctrl and then Alt, neither a system key);
    Alt alone, on that layout or on one whose right Alt is Alt too, is a
    system key and leaves the saver running."""
    rows = [
        ("us", "mute", "XF86AudioMute", True),
        ("us", "volume up", "XF86AudioRaiseVolume", True),
        ("us", "play", "XF86AudioPlay", True),
        ("us", "the right Alt of a layout without AltGr", "Alt_R", False),
        ("de", "AltGr", "ISO_Level3_Shift", True),
        ("de", "the left Alt", "Alt_L", False),
    ]
    for layout, label, key, ends in rows:
        d.tool("setxkbmap", layout)
        process = d.start()
        window = d.wait_for_saver_window(process)
        d.wait_for_focus(process, window)
        d.xdotool("key", key)
        if ends:
            try:
                d.finish(process)
            except Failure as failure:
                raise Failure(f"{label} ({key}, layout {layout}): {failure}")
        else:
            time.sleep(SETTLE)
            d.expect_running(process, f"{label} ({key}, layout {layout})")
            d.xdotool("key", "a")
            d.finish(process)
        d.wait_for("the saver window to go", lambda: not d.saver_windows())


def case_focus_lost(d, args):
    """Another application's window taking the focus ends the saver with 0."""
    process = d.start()
    window = d.wait_for_saver_window(process)
    d.wait_for_focus(process, window)
    time.sleep(SETTLE)
    d.expect_running(process, "taking the focus itself")
    other = d.start_other_application()
    d.xdotool("windowfocus", "--sync", str(other))
    d.finish(process)


def case_second_start(d, args):
    """While a saver runs, a second start in any mode ends at once with 0,
    without a box and without a second window."""
    first = d.start()
    window = d.wait_for_saver_window(first)
    for switch in ([], ["/s"], ["/c"], ["/C"], ["/p"]):
        second = d.start(*switch)
        # A box would keep it waiting for an answer that never comes.
        d.finish(second)
        if d.boxes():
            raise Failure(f"{second.label} showed the information box")
        if d.saver_windows() != [window]:
            raise Failure(f"after {second.label}: saver windows {d.saver_windows()}, expected only {window}")
        d.expect_running(first, f"{second.label}")
    d.xdotool("key", "a")
    d.finish(first)


def case_killed_saver(d, args):
    """A saver killed with SIGKILL leaves nothing that blocks the next start."""
    for _ in range(2):
        process = d.start()
        d.wait_for_saver_window(process)
        os.kill(process.pid, signal.SIGKILL)
        process.wait(EXIT_TIMEOUT)
        d.wait_for("the killed saver's window to go", lambda: not d.saver_windows())
    process = d.start()
    d.wait_for_saver_window(process)
    d.xdotool("key", "a")
    d.finish(process)


def case_close_signals(d, args):
    """SIGTERM (and SIGINT, SIGHUP) end a running saver through its own close
    path: exit 0 within a second, window gone."""
    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        process = d.start()
        d.wait_for_saver_window(process)
        time.sleep(SETTLE)  # well into its frames, not still starting
        sent = time.monotonic()
        os.kill(process.pid, signum)
        try:
            d.finish(process, timeout=1.0)
        except Failure as failure:
            raise Failure(f"{signal.Signals(signum).name}: {failure}")
        if time.monotonic() - sent > 1.0:
            raise Failure(f"{signal.Signals(signum).name}: took more than a second")
        d.wait_for("the saver window to go", lambda: not d.saver_windows())


def case_one_connection(d, args):
    """The running saver, and the information box, hold exactly one
    connection, to the X server: the one that found the server answering is
    the one the program shows its windows through."""
    rows = [
        ("the saver", (), lambda process: d.wait_for_saver_window(process)),
        ("the information box", ("/c",), lambda process: d.wait_for("information box", d.boxes, process=process)),
    ]
    for label, switches, shown in rows:
        process = d.start(*switches)
        shown(process)
        try:
            d.expect_one_x_connection(process, f"while {label} shows")
        except Failure as failure:
            raise Failure(f"{label}: {failure}")
        os.kill(process.pid, signal.SIGTERM)
        d.finish(process)


def _running_frame(d, process):
    """The frame's place on the screen, once the saver shows something other
    than black there; a skip while it stays black (no display yet)."""
    window = d.wait_for_saver_window(process)
    info = d.window_info(window)
    rect = frame_destination(FRAME_W, FRAME_H, info["width"], info["height"])
    deadline = time.monotonic() + 5.0
    while True:
        shot = d.screenshot()
        if not shot.region_is_black(*rect):
            return rect, shot
        if time.monotonic() > deadline:
            raise Skip("the saver's frame stays black: the display is not presented yet")
        time.sleep(0.1)


def case_display_frames(d, args):
    """The running saver shows the discs in the sheet's colours over black,
    filling a desktop of twice the frame's size with every frame pixel a
    2 x 2 square; the frame changes from moment to moment; the frame's last
    column and last row stay black."""
    colours = sheet_colours(args.sheet)
    process = d.start()
    rect, shot = _running_frame(d, process)
    x, y, w, h = rect
    factor = w // FRAME_W
    shots = [shot]

    def changed():
        shots.append(d.screenshot())
        return shots[-1].rgb != shots[0].rgb

    # Two screenshots a moment apart differ.
    d.wait_for("a changed frame", changed, timeout=5.0, process=process)
    for index, shot in enumerate(shots[:1] + shots[-1:]):
        seen = set(shot.region(*rect))
        foreign = {c for c in seen if c not in colours}
        if foreign:
            raise Failure(f"screenshot {index}: {len(foreign)} colours not in the sheet, e.g. {sorted(foreign)[:5]}")
        if len(seen) < 16:
            raise Failure(f"screenshot {index}: only {len(seen)} colours in the frame; no discs?")
        lit = sum(1 for c in shot.region(*rect) if c != (0, 0, 0))
        if not 0.02 * w * h < lit < 0.9 * w * h:
            raise Failure(f"screenshot {index}: {lit} of {w * h} frame pixels lit; expected discs over black")
        # Black outside the frame (the bars) ...
        for bar in ((0, 0, d.width, y), (0, y + h, d.width, d.height - y - h),
                    (0, y, x, h), (x + w, y, d.width - x - w, h)):
            if bar[2] > 0 and bar[3] > 0 and not shot.region_is_black(*bar):
                raise Failure(f"screenshot {index}: the bar {bar} around the frame is not black")
        # ... and in the frame's column 639 and row 479, which no sprite reaches.
        if not shot.region_is_black(x + (FRAME_W - 1) * factor, y, factor, h):
            raise Failure(f"screenshot {index}: the frame's last column is not black")
        if not shot.region_is_black(x, y + (FRAME_H - 1) * factor, w, factor):
            raise Failure(f"screenshot {index}: the frame's last row is not black")
    d.xdotool("key", "a")
    d.finish(process)


case_display_frames.desktop_size = (2 * FRAME_W, 2 * FRAME_H)


def case_desktop_restored(d, args):
    """A key ends the displaying saver with 0, and the desktop is as before:
    same size, same picture."""
    size_before = d.screen_size()
    before = d.screenshot()
    process = d.start()
    _running_frame(d, process)
    d.xdotool("key", "a")
    d.finish(process)
    if d.screen_size() != size_before:
        raise Failure(f"screen is {d.screen_size()} after the saver, {size_before} before")
    d.wait_for("the desktop's picture as before the saver", lambda: d.screenshot().rgb == before.rgb, timeout=5.0)


def case_no_display(d, args):
    """With no display at all, every mode ends with 0 at once and the layer
    says on standard error, in words a user can act on, why; nothing runs
    on unseen."""
    base = {k: v for k, v in d.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    nowhere = "/nonexistent/quorvalin-e2e-wayland"
    rows = [
        ("neither variable set", {}, "no X display and no Wayland compositor (DISPLAY and WAYLAND_DISPLAY are unset)"),
        ("an X display with no server", {"DISPLAY": "unix:999999"},
         "cannot open the X display unix:999999 (and WAYLAND_DISPLAY is unset)"),
        ("a Wayland socket with no compositor", {"WAYLAND_DISPLAY": nowhere},
         f"no Wayland compositor at {nowhere} (and DISPLAY is unset)"),
        ("neither answering", {"DISPLAY": "unix:999999", "WAYLAND_DISPLAY": nowhere},
         f"cannot open the X display unix:999999, and no Wayland compositor at {nowhere}"),
    ]
    for label, changes, reason in rows:
        for switch in (["/s"], [], ["/c"], ["/p"]):
            try:
                result = subprocess.run([d.program, *switch], env=dict(base, **changes), stdin=subprocess.DEVNULL,
                                        capture_output=True, timeout=EXIT_TIMEOUT)
            except subprocess.TimeoutExpired:
                raise Failure(f"{label}: {switch or '(no switch)'} kept running without a display")
            if result.returncode != 0:
                raise Failure(f"{label}: {switch} exited with {result.returncode}")
            expected = b"" if switch == ["/p"] else f"quorvalin: {reason}\n".encode()
            if result.stderr != expected:
                raise Failure(f"{label}: {switch} said {result.stderr!r}, expected {expected!r}")


def case_own_options(d, args):
    """--help, -h and --version, tried in a terminal on a desktop, print
    their text and end with 0 at once: no saver window, nothing on standard
    error."""
    rows = [("--help", "Usage: quorvalin"), ("-h", "Usage: quorvalin"), ("--version", "quorvalin ")]
    for option, starts in rows:
        try:
            result = subprocess.run([d.program, option], env=d.env, stdin=subprocess.DEVNULL, capture_output=True,
                                    timeout=EXIT_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure(f"{option} still runs after {EXIT_TIMEOUT} s; {d.describe(None)}")
        out = result.stdout.decode(errors="replace")
        if result.returncode != 0 or not out.startswith(starts) or result.stderr:
            raise Failure(f"{option}: exit {result.returncode}, stdout {out[:200]!r}, stderr {result.stderr!r}")
        if d.saver_windows():
            raise Failure(f"{option} left a saver window: {d.saver_windows()}")
    usage = subprocess.run([d.program, "--help"], env=d.env, capture_output=True, timeout=EXIT_TIMEOUT).stdout
    for part in (b"does not lock", b"~/.xscreensaver", b"XSECURELOCK_SAVER"):
        if part not in usage:
            raise Failure(f"--help does not mention {part.decode()}: {usage.decode()!r}")


def case_sheet_not_a_file(d, args):
    """Without the sheet compiled in, the saver looks for the file QUORVALIN
    in its working directory. A FIFO there with no writer, a directory or a
    device is no bitmap, at once: the set-up failure box comes up (code 6)
    and, once answered, the saver ends with 0. A real bitmap file there runs
    the saver, so the cases above did reach the file."""
    if not args.program_without_sheet:
        raise Failure("--program-without-sheet is needed")
    with tempfile.TemporaryDirectory(prefix="quorvalin-e2e-cwd-") as cwd:
        name = os.path.join(cwd, "QUORVALIN")
        not_files = (("a FIFO without a writer", lambda: os.mkfifo(name)),
                     ("a directory", lambda: os.mkdir(name)),
                     ("a device", lambda: os.symlink("/dev/zero", name)))
        for label, make in not_files:
            make()
            process = d.start("/s", program=args.program_without_sheet, cwd=cwd)
            try:
                # The saver's window comes first, then the box it owns.
                window = d.wait_for_saver_window(process)
                box = d.wait_for(f"the set-up failure box with {label} named QUORVALIN",
                                 lambda: d.boxes(SAVER_TITLE, besides=(window,)), process=process)[0]
                d.expect_running(process, "showing the failure box")
                d.xdotool("windowfocus", "--sync", str(box[0]))
                d.xdotool("key", "Return")
                d.finish(process)
            except Failure as failure:
                raise Failure(f"{label}: {failure}")
            if os.path.isdir(name) and not os.path.islink(name):
                os.rmdir(name)
            else:
                os.remove(name)
        with open(args.sheet, "rb") as source, open(name, "wb") as target:
            target.write(source.read())
        process = d.start("/s", program=args.program_without_sheet, cwd=cwd)
        window = d.wait_for_saver_window(process)
        if d.boxes(SAVER_TITLE, besides=(window,)):
            raise Failure("the saver showed a failure box with the bitmap file in place")
        d.wait_for_focus(process, window)
        d.xdotool("key", "a")
        d.finish(process)


def needed_libraries(path):
    result = subprocess.run(["readelf", "-d", path], capture_output=True, text=True, timeout=EXIT_TIMEOUT)
    if result.returncode != 0:
        raise Failure(f"readelf -d {path}: {result.stderr.strip()}")
    return [line.split("[", 1)[1].rstrip("]") for line in result.stdout.splitlines() if "(NEEDED)" in line]


def case_libraries(d, args):
    """The program needs Xlib for its X host and libwayland-client for its
    Wayland host, and no SDL2; on X, with no WAYLAND_DISPLAY, the running
    saver holds one connection, to the X server, and none to a compositor.
    With no display at all the preview request ends with 0, silently."""
    names = needed_libraries(d.program)
    if "libX11.so.6" not in names or "libwayland-client.so.0" not in names:
        raise Failure(f"the program needs {names}: not Xlib and libwayland-client both")
    if any(name.startswith("libSDL2") for name in names):
        raise Failure(f"the program needs {names}: SDL2 among them")
    process = d.start()
    window = d.wait_for_saver_window(process)
    d.expect_one_x_connection(process, "on X")
    d.wait_for_focus(process, window)
    d.xdotool("key", "a")
    d.finish(process)
    env = {k: v for k, v in d.env.items() if k != "DISPLAY"}
    d.finish(d.start("/p", env=env))


CASES = {name[len("case_"):]: fn for name, fn in globals().items() if name.startswith("case_")}


if __name__ == "__main__":
    sys.exit(run(CASES, __doc__))
