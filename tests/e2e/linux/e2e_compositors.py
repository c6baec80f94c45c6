#!/usr/bin/python3
"""End-to-end tests of the Linux program in real Wayland sessions: sway, cage,
weston, kwin and mutter (compositors.py runs them, as an unprivileged user),
the saver given WAYLAND_DISPLAY and, where Xwayland runs, DISPLAY too, as a
Wayland session gives its programs both. It must show itself above
everything (the picture on the first output, black on the others, no bar, no
terminal), end on a key or SIGTERM and leave the desktop as it was; a
keyboard appearing, a keyboard without a keymap and outputs coming and going
must not end it.

    e2e_compositors.py --program PATH --sheet res/quorvalin.bmp --case NAME
    e2e_compositors.py --list

Exit status: 0 passed, 1 failed, 77 skipped (a compositor or tool missing:
scripts/install-deps installs them all).
"""

import functools
import os
import re
import signal
import subprocess
import sys
import time

from compositors import Cage, Kwin, Mutter, Sway, Weston, process_state, shows_discs
from e2e_desktop import EXIT_TIMEOUT, SETTLE, Failure, run, sheet_colours

# The saver ends on SIGTERM at once (a few ms; bench/measure gives the
# figure, the case prints it). The bound is far above that, for a loaded
# machine, and below the program's backstop (it ends itself 500 ms after a
# close signal its host did not act on), so that a host deaf to the signal
# fails the case.
SIGTERM_BOUND = 0.4


def shown(session, saver, colours):
    """Waits until the first output shows the picture and every other output
    is black; returns the outputs' names, first first."""
    names = sorted(session.outputs())
    first, others = names[0], names[1:]

    def picture():
        shot = session.screenshot(first)
        pixels = list(shot.region(0, 0, shot.width, shot.height))
        return shows_discs(pixels, colours) and not session.desktop_colours.intersection(pixels)

    session.wait_for(f"the saver's picture on {first}, and nothing of the desktop there", picture, process=saver)
    for name in others:
        session.wait_for(f"{name} covered black", lambda: black(session, name), process=saver)
    return names


def black(session, name):
    shot = session.screenshot(name)
    return shot.region_is_black(0, 0, shot.width, shot.height)


def saver_environment(saver):
    with open(f"/proc/{saver.pid}/environ", "rb") as f:
        return dict(item.split("=", 1) for item in f.read().decode(errors="replace").split("\0") if "=" in item)


def expect_both_variables(session, saver):
    env = saver_environment(saver)
    for name in ("WAYLAND_DISPLAY", "DISPLAY"):
        if not env.get(name):
            raise Failure(f"the saver was started without {name} (its environment: {sorted(env)})")
    if env["DISPLAY"] != session.x_display:
        raise Failure(f"the saver's DISPLAY is {env['DISPLAY']}, the session's Xwayland {session.x_display}")


def expect_wayland_client(d, session, saver):
    """Waits until the saver holds a connection to the compositor and none to
    its Xwayland: a Wayland client, though it has DISPLAY too."""
    seen = []

    def wayland_only():
        compositor, xwayland = session.session_processes(session.command), session.session_processes("Xwayland")
        seen[:] = [d.connections_of(saver), compositor, xwayland]
        return any(end in compositor for end in seen[0]) and not any(end in xwayland for end in seen[0])

    try:
        session.wait_for(f"connection of the saver to {session.name} and none to Xwayland", wayland_only, process=saver)
    except Failure as failure:
        raise Failure(f"{failure}; its connections end at {seen[0]}, {session.name} is {seen[1]}, "
                      f"Xwayland {seen[2]}" if seen else str(failure))


def sway_desktop(d, outputs=2):
    """sway with a bar in the top layer and a focused full-screen terminal."""
    sway = Sway(d, outputs=outputs, xwayland=True)
    try:
        sway.add_bar()
        sway.add_terminal()
    except BaseException:
        sway.close()
        raise
    return sway


def placed(views):
    """Where each window is and whether it is full screen, focus left out."""
    return [(ident, fullscreen, workspace) for ident, fullscreen, _, workspace in views]


def desktop_as_before(sway, views, workspaces, what):
    """Waits until sway's windows and workspaces are as they were, and the
    bar and the terminal show again."""
    sway.wait_for(f"the windows as before {what} ({views})", lambda: sway.views() == views)
    if sway.workspaces() != workspaces:
        raise Failure(f"the workspaces {what} are {sway.workspaces()}, were {workspaces}")
    names = sorted(sway.outputs())
    sway.wait_for(f"the terminal shown again on {names[0]} {what}", lambda: sway.terminal_shown(names[0]))
    for name in names[1:]:
        sway.wait_for(f"the bar shown again on {name} {what}", lambda: sway.bar_shown(name))


# --- cases -------------------------------------------------------------------

def case_sway_session(d, args):
    """In a sway session with two outputs and Xwayland, a bar in the top layer
    and a full-screen terminal focused on the first output, the saver started
    by sway (so with DISPLAY and WAYLAND_DISPLAY) shows its picture on the
    first output and black on the second (no bar, no terminal), touching no
    window; a keyboard connecting does not end it, a key does (exit 0,
    nothing said); then the terminal is full screen and focused as before."""
    colours = sheet_colours(args.sheet)
    sway = sway_desktop(d)
    try:
        views, workspaces = sway.views(), sway.workspaces()
        saver = sway.launch_saver()
        expect_both_variables(sway, saver)
        names = shown(sway, saver, colours)
        expect_wayland_client(d, sway, saver)
        # The keyboard focus is the saver's now; nothing else may change.
        if placed(sway.views()) != placed(views) or sway.workspaces() != workspaces:
            raise Failure(f"the saver changed sway's windows or workspaces: {sway.views()}, {sway.workspaces()}; "
                          f"were {views}, {workspaces}")
        # A keyboard connecting (wtype's virtual keyboard, nothing pressed)
        # is a device appearing, no switch to another application.
        inputs = sway.inputs()
        keyboard = sway.start_as_user(["wtype", "-s", "1000"], "wtype (a keyboard, no key)", sway.client_env())
        sway.wait_for("the new keyboard among sway's inputs", lambda: len(sway.inputs()) > len(inputs),
                      process=saver)
        sway.wait_for("the new keyboard gone", lambda: keyboard.poll() is not None, process=saver)
        time.sleep(SETTLE)
        d.expect_running(saver, "a keyboard connected and went")
        if keyboard.returncode != 0:
            raise Failure(f"wtype failed: {d.stderr_of(keyboard)!r}")
        if not shows_discs(sway.screenshot(names[0]).region(0, 0, Sway.OUTPUT_W, Sway.OUTPUT_H), colours):
            raise Failure("the picture is gone after a keyboard connected")
        sway.key("a")
        d.finish(saver)
        desktop_as_before(sway, views, workspaces, "after the key")
    finally:
        sway.close()


def case_sway_sigterm(d, args):
    """SIGTERM ends the saver on sway at once with 0 and nothing said, and
    sway shows the desktop again: the saver's surfaces are gone."""
    sway = sway_desktop(d)
    try:
        views, workspaces = sway.views(), sway.workspaces()
        saver = sway.launch_saver()
        shown(sway, saver, sheet_colours(args.sheet))
        time.sleep(SETTLE)
        sent = time.monotonic()
        os.kill(saver.pid, signal.SIGTERM)
        while os.path.exists(f"/proc/{saver.pid}") and process_state(saver.pid) != "Z":
            if time.monotonic() - sent > EXIT_TIMEOUT:
                raise Failure(f"the saver still runs {EXIT_TIMEOUT} s after SIGTERM")
            time.sleep(0.001)
        took = time.monotonic() - sent
        print(f"SIGTERM to the saver's end: {1000 * took:.0f} ms")
        if took > SIGTERM_BOUND:
            raise Failure(f"the saver took {took:.2f} s to end after SIGTERM")
        d.finish(saver)
        desktop_as_before(sway, views, workspaces, "after SIGTERM")
    finally:
        sway.close()


def case_sway_keyboard_without_keymap(d, args):
    """On sway, when the keyboard used last is unplugged while another stays,
    the seat's keyboard has no keymap: a saver started then shows and runs,
    and a key from a keyboard that has one ends it."""
    colours = sheet_colours(args.sheet)
    sway = Sway(d, outputs=1, xwayland=False, keyboard=False)
    try:
        staying = sway.start_as_user(["wtype", "-s", "60000"], "wtype (the keyboard that stays)", sway.client_env())
        sway.wait_for("the staying keyboard among sway's inputs", lambda: len(sway.inputs()) == 1, process=staying)
        sway.key("x")  # another keyboard, used, then unplugged as wtype ends
        sway.wait_for("the used keyboard unplugged", lambda: len(sway.inputs()) == 1, process=staying)
        saver = sway.launch_saver()
        shown(sway, saver, colours)
        time.sleep(SETTLE)
        d.expect_running(saver, "starting on a keyboard without a keymap")
        sway.key("a")
        d.finish(saver)
    finally:
        sway.close()


def case_sway_outputs_change(d, args):
    """Outputs added while the saver runs on sway are covered black; an output
    taken away (unplugged by sway's command, or where sway has none its
    window closed, sway nested in another) loses its cover
    (the saver destroys the surface it had there); the saver keeps its
    picture on the first output and still ends on a key."""
    colours = sheet_colours(args.sheet)
    sway = Sway(d, outputs=2, xwayland=True)
    if not sway.can_unplug():
        # Nested in another sway instead, whose window an output is.
        sway.close()
        sway = Sway(d, outputs=2, xwayland=True, backend="wayland")
    try:
        saver = sway.launch_saver(env_line="WAYLAND_DEBUG=client ")
        names = shown(sway, saver, colours)
        sway.swaymsg("create_output")
        added = sway.wait_for("a third output", lambda: next(iter(set(sway.outputs()) - set(names)), None),
                              process=saver)
        sway.wait_for(f"the added output {added} covered black", lambda: black(sway, added), process=saver)
        removed = names[1]
        sway.unplug(removed)
        sway.wait_for(f"{removed} gone", lambda: removed not in sway.outputs(), process=saver)
        sway.wait_for(f"the cover on {removed} destroyed", lambda: cover_destroyed(d.stderr_of(saver)),
                      process=saver)
        again = sway.swaymsg("create_output") and sway.wait_for(
            "another output", lambda: next(iter(set(sway.outputs()) - {names[0], added}), None), process=saver)
        sway.wait_for(f"the output added after a removal, {again}, covered black", lambda: black(sway, again),
                      process=saver)
        if not shows_discs(sway.screenshot(names[0]).region(0, 0, Sway.OUTPUT_W, Sway.OUTPUT_H), colours):
            raise Failure(f"the picture is gone from {names[0]} after the outputs changed")
        d.expect_running(saver, "outputs were added and removed")
        sway.key("a")
        try:
            code = saver.wait(EXIT_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure(f"a key did not end the saver in {EXIT_TIMEOUT} s after the outputs changed")
        if code != 0:
            raise Failure(f"the saver exited with {code}; stderr ends: {d.stderr_of(saver)[-3000:]!r}")
        said = [line for line in d.stderr_of(saver).splitlines() if line and not line.startswith("[")]
        if said:
            raise Failure(f"the saver wrote to stderr: {said}")
    finally:
        sway.close()


def cover_destroyed(log):
    """From the saver's protocol log (WAYLAND_DEBUG=client): whether, after the
    first wl_output removed from the registry, the layer surface it had made
    on that output was destroyed. The library names an object interface@id
    or (Debian 13's) interface#id: either is taken."""
    lines = log.splitlines()
    bound = {}
    removal = None
    for index, line in enumerate(lines):
        m = re.search(r'-> wl_registry[@#]\d+\.bind\((\d+), "wl_output", \d+, '
                      r'new id (?:wl_output|\[unknown\])[@#](\d+)\)', line)
        if m:
            bound[m.group(1)] = m.group(2)
        m = re.search(r"wl_registry[@#]\d+\.global_remove\((\d+)\)", line)
        if m and m.group(1) in bound and removal is None:
            removal = index, bound[m.group(1)]
    if removal is None:
        return False
    index, output = removal
    surfaces = [m.group(1) for m in (re.search(
        rf"-> zwlr_layer_shell_v1[@#]\d+\.get_layer_surface\(new id zwlr_layer_surface_v1[@#](\d+), "
        rf"wl_surface[@#]\d+, wl_output[@#]{output},", line) for line in lines[:index]) if m]
    if not surfaces:
        raise Failure(f"the saver made no layer surface on the removed output wl_output@{output}")
    return any(re.search(rf"-> zwlr_layer_surface_v1[@#]{surfaces[-1]}\.destroy\(\)", line) for line in lines[index:])


def case_sway_seat_without_keyboard(d, args):
    """On a sway seat with no keyboard and no pointer (headless, nothing
    plugged in) the saver says so on one line, shows and runs on; a keyboard
    plugged in then ends it with a key, exit 0."""
    sway = Sway(d, outputs=1, xwayland=False, keyboard=False)
    try:
        saver = sway.launch_saver()
        shown(sway, saver, sheet_colours(args.sheet))
        time.sleep(SETTLE)
        d.expect_running(saver, "starting on a seat without a keyboard")
        # A keyboard plugged in, and time for the saver to take it; then a
        # key (from another keyboard on the same seat).
        plugged = sway.start_as_user(["wtype", "-s", "60000"], "wtype (a keyboard plugged in)", sway.client_env())
        sway.wait_for("the keyboard plugged in", lambda: len(sway.inputs()) == 1, process=plugged)
        time.sleep(SETTLE)
        d.expect_running(saver, "a keyboard was plugged in")
        sway.key("a")
        try:
            code = saver.wait(EXIT_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure(f"a key on the keyboard plugged in did not end the saver in {EXIT_TIMEOUT} s; "
                          f"stderr: {d.stderr_of(saver)!r}")
        said = d.stderr_of(saver).splitlines()
        if code != 0 or len(said) != 1 or not said[0].startswith("quorvalin: ") or "keyboard" not in said[0]:
            raise Failure(f"the saver exited with {code} and said {said}; expected 0 and one line about the "
                          "missing keyboard")
    finally:
        sway.close()


def shown_and_ended(make_session, outputs=1):
    """The saver started on the session (with both variables where it runs
    Xwayland) shows its picture on the first output and black on any other,
    where the desktop showed before, keeps running, and a key on the
    compositor's seat ends it with 0 and nothing said."""
    def case(d, args):
        session = make_session(d)
        try:
            session.desktop_on_others()
            saver = session.start_saver()
            shown(session, saver, sheet_colours(args.sheet))
            expect_wayland_client(d, session, saver)
            time.sleep(SETTLE)
            d.expect_running(saver, "showing its picture")
            session.key("a")
            d.finish(saver)
        finally:
            session.close()
    case.__doc__ = shown_and_ended.__doc__
    if outputs > 1:
        # Output windows side by side on the Xvfb, GAP apart.
        case.desktop_size = (outputs * (Weston.OUTPUT_W + Weston.GAP), Weston.OUTPUT_H + Weston.GAP)
    return case


def runs_until_sigterm(make_session):
    """On a compositor whose screen and seat a case cannot reach, the saver
    started with both variables is a client of the compositor, not of its
    Xwayland, and keeps running; SIGTERM ends it at once with 0 (what it
    says, on a seat without a keyboard, is the one line about that)."""
    def case(d, args):
        session = make_session(d)
        try:
            saver = session.start_saver()
            expect_wayland_client(d, session, saver)
            time.sleep(SETTLE)
            d.expect_running(saver, "connecting")
            sent = time.monotonic()
            os.kill(saver.pid, signal.SIGTERM)
            try:
                code = saver.wait(EXIT_TIMEOUT)
            except subprocess.TimeoutExpired:
                raise Failure(f"the saver still runs {EXIT_TIMEOUT} s after SIGTERM")
            took = time.monotonic() - sent
            said = [line for line in d.stderr_of(saver).splitlines() if "keyboard" not in line]
            if code != 0 or said or took > SIGTERM_BOUND:
                raise Failure(f"SIGTERM ended the saver after {took:.2f} s with {code}, saying {said}")
        finally:
            session.close()
    case.__doc__ = runs_until_sigterm.__doc__
    return case


case_kwin_virtual = runs_until_sigterm(lambda d: Kwin(d, xwayland=True, virtual=True))
case_mutter_headless = runs_until_sigterm(lambda d: Mutter(d, xwayland=True, headless=True))
# Each compositor with Xwayland and without, on one output and two; but
# cage on two, a kiosk that lays every window across all its outputs, the
# picture's too. The rest is elsewhere: sway with Xwayland on two outputs is
# sway_session, sway without it on two e2e_sway.py's cases, weston without
# it e2e_wayland.py's.
SHOWN_AND_ENDED = {
    "sway_one_output_xwayland": (Sway, dict(outputs=1, xwayland=True)),
    "sway_one_output_without_xwayland": (Sway, dict(outputs=1, xwayland=False)),
    "cage_xwayland": (Cage, dict(xwayland=True)),
    "cage_without_xwayland": (Cage, dict(xwayland=False)),
    "weston_xwayland": (Weston, dict(xwayland=True)),
    "weston_two_outputs_xwayland": (Weston, dict(xwayland=True, outputs=2)),
    "kwin_xwayland": (Kwin, dict(xwayland=True)),
    "kwin_without_xwayland": (Kwin, dict(xwayland=False)),
    "kwin_two_outputs_xwayland": (Kwin, dict(xwayland=True, outputs=2)),
    "kwin_two_outputs_without_xwayland": (Kwin, dict(xwayland=False, outputs=2)),
    "mutter_xwayland": (Mutter, dict(xwayland=True)),
    "mutter_without_xwayland": (Mutter, dict(xwayland=False)),
    "mutter_two_outputs_xwayland": (Mutter, dict(xwayland=True, outputs=2)),
    "mutter_two_outputs_without_xwayland": (Mutter, dict(xwayland=False, outputs=2)),
}
for _name, (_kind, _options) in SHOWN_AND_ENDED.items():
    globals()["case_" + _name] = shown_and_ended(functools.partial(_kind, **_options), _options.get("outputs", 1))

CASES = {name[len("case_"):]: fn for name, fn in globals().items() if name.startswith("case_")}


if __name__ == "__main__":
    sys.exit(run(CASES, __doc__))
