"""End-to-end tests of quorvalin.scr on the real Win32 API and DirectDraw, as
Wine implements them: each class is one CTest test with a Wine session of its
own (a private X server, a copy of the run's template prefix, a 1024 x 768
virtual desktop); input is real X input; the probe program reads what the
Win32 side shows.

    e2e_scr.py CLASS...     (exit 77 when every test was skipped)

Environment: QUORVALIN_SCR, QUORVALIN_PROBE, QUORVALIN_WINE_TEMPLATE,
QUORVALIN_SHEET (res/quorvalin.bmp), QUORVALIN_ARTIFACTS (a directory for
screenshots of failed checks), QUORVALIN_CHECK_FRAMES (ON when the saver
draws its frames).

Wine's habits that the tests allow for: it sends the saver one mouse-move
message of its own shortly after the display mode changes, with no input at
all; a program that shows a window in the same desktop takes the activation;
F10 arrives as a system key; a Wine program that starts while the display
mode changes can undo the change, so from a saver's start until the desktop
has switched, and from its close until the desktop is back, the tests start
no Wine program and watch the desktop's X window instead (see wine_session).
"""

import contextlib
import os
import struct
import sys
import time
import unittest

import wine_session as ws

SCR = os.environ.get("QUORVALIN_SCR", "")
PROBE = os.environ.get("QUORVALIN_PROBE", "")
TEMPLATE = os.environ.get("QUORVALIN_WINE_TEMPLATE", "")
SHEET = os.environ.get("QUORVALIN_SHEET", "")
ARTIFACTS = os.environ.get("QUORVALIN_ARTIFACTS", "")
CHECK_FRAMES = os.environ.get("QUORVALIN_CHECK_FRAMES", "OFF").upper() in ("1", "ON", "TRUE", "YES")

SAVER_PROGRAM = "quorvalin.scr"
SAVER_TITLE = "DirectX Quorvalin"
INFO_CAPTION = "This screen saver has no options."
INFO_FIRST_LINE = "Quorvalin Screen Saver version.1.2"
# How long the next frame may take to reach the screen after the first is seen.
MOVE_TIMEOUT = 10.0
FAILURE_CAPTION = "DirectX Quorvalin"
FAILURE_TEXT = "DirectDraw Initializaition Failed!\nError Code is 3"
SAVER_SIZE = (640, 480)
DESKTOP_SIZE = (ws.DESKTOP_WIDTH, ws.DESKTOP_HEIGHT)

# Limits, not measurements: a start that decides without a window, or a
# saver told to close, ends well within these even on a loaded machine.
ENDS_WITHIN = 30
APPEARS_WITHIN = 60
# How long a saver must go on running to count as "left running".
STAYS_FOR = 1.5
# Time for Wine's own mouse move to arrive once the display mode has changed.
SETTLE = 0.5
SS_TYPEMASK, SS_ICON = 0x1F, 0x03


class WineTestCase(unittest.TestCase):
    """One Wine session for all tests of a class."""

    virtual_desktop = True

    @classmethod
    def setUpClass(cls):
        for name, value in (("QUORVALIN_SCR", SCR), ("QUORVALIN_PROBE", PROBE),
                            ("QUORVALIN_WINE_TEMPLATE", TEMPLATE)):
            if not value or not os.path.exists(value):
                raise ws.HarnessError(f"{name} does not name an existing file: {value!r}")
        cls.session = ws.WineSession(TEMPLATE, PROBE, virtual_desktop=cls.virtual_desktop)
        cls.session.__enter__()
        print(f"\n[{cls.__name__}] session: " +
              ", ".join(f"{k} {v:.2f} s" for k, v in cls.session.timings.items()), flush=True)

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def setUp(self):
        self.started_at = time.monotonic()

    def tearDown(self):
        print(f"[{self.id().split('.', 1)[1]}] {time.monotonic() - self.started_at:.2f} s", flush=True)

    # -- helpers ------------------------------------------------------------

    def start_saver(self, *args):
        saver = self.session.start(SCR, *args)
        self.addCleanup(ws.stop_process, saver.process)
        return saver

    @contextlib.contextmanager
    def savers_ended_on_leaving(self):
        """Ends the programs started inside when the block is left, however
        it is left: a saver left over from a failed case would keep its window
        (every later start then ends at once) or its box for the next case.
        A saver ended that way leaves the display mode it set: that is put
        back too, so that one failed case does not fail the ones after it."""
        first = len(self.session.programs)
        try:
            yield
        finally:
            ended = [program for program in self.session.programs[first:] if program.running()]
            for program in ended:
                ws.stop_process(program.process)
            # Best effort, not to hide why the case failed: the next case
            # checks the desktop before it starts.
            try:
                if ended and self.session.desktop_window and self.session.desktop_size() != DESKTOP_SIZE:
                    self.session.restore_display()
                    self.session.wait_desktop_size(*DESKTOP_SIZE, timeout=ENDS_WITHIN)
            except ws.HarnessError:
                pass

    def start_running_saver(self):
        """A saver in saver mode with its display set up; returns (process, window).

        From the start until the desktop has switched, only the desktop's X
        window is watched: a probe started then could undo the switch."""
        self.assertEqual(self.session.desktop_size(), DESKTOP_SIZE, "the desktop before the saver starts")
        saver = self.start_saver("/s")
        if not self.session.wait_desktop_size(*SAVER_SIZE, timeout=APPEARS_WITHIN):
            # What the session shows, so that a failure says whether the
            # set-up failed (its box) or the mode change never came.
            self.fail(f"the virtual desktop did not change to {SAVER_SIZE}: {self.session.desktop_size()}; "
                      f"display mode: {self.session.display_mode()}; "
                      f"saver running: {saver.running()}, output: {saver.output()!r}; "
                      f"saver windows: {self.saver_windows()!r}; "
                      f"failure box: {self.session.dialog(FAILURE_CAPTION, timeout=0)!r}")
        self.assertTrue(self.session.wait_display_size(*SAVER_SIZE),
                        f"display mode once the desktop switched: {self.session.display_mode()}")
        window = self.session.wait_window(ws.SAVER_CLASS, timeout=APPEARS_WITHIN)
        self.assertIsNotNone(window, f"no saver window; saver output: {saver.output()!r}")
        time.sleep(SETTLE)
        self.assertTrue(saver.running(), "the saver ended on its own")
        return saver, window

    def assert_ends_with_0(self, saver, what):
        code = saver.wait(ENDS_WITHIN)
        self.assertIsNotNone(code, f"{saver.name} still runs {ENDS_WITHIN} s after {what}")
        self.assertEqual(code, 0, f"exit code of {saver.name} after {what}")

    def assert_still_running(self, saver, what):
        self.assertIsNone(saver.wait(STAYS_FOR), f"{saver.name} ended after {what}")
        self.assertIsNotNone(self.session.wait_window(ws.SAVER_CLASS, timeout=0),
                             f"the saver window is gone after {what}")

    def assert_display_given_back(self, what):
        """The desktop back at its size, on the X side first: until it is,
        the mode change may still be under way, and no probe may start."""
        self.assertTrue(self.session.wait_desktop_size(*DESKTOP_SIZE, timeout=ENDS_WITHIN),
                        f"virtual desktop after {what}: {self.session.desktop_size()}")
        self.assertTrue(self.session.wait_display_size(*DESKTOP_SIZE, timeout=ENDS_WITHIN),
                        f"display mode after {what}: {self.session.display_mode()}")

    def saver_windows(self):
        return [w for w in self.session.windows() if w.class_name == ws.SAVER_CLASS]


def static_texts(controls):
    return [c.text for c in controls if c.class_name.upper() == "STATIC" and c.text]


def buttons(controls):
    return [c.text.replace("&", "") for c in controls if c.class_name.upper() == "BUTTON" and c.visible]


def shown_icons(controls):
    return [c for c in controls if c.class_name.upper() == "STATIC" and c.visible
            and c.style & SS_TYPEMASK == SS_ICON and c.has_icon]


class PreviewRequest(WineTestCase):
    def test_preview_switches_end_at_once_without_a_window(self):
        for args in (("/p",), ("/P",), ("/p", "1234")):
            with self.subTest(command_line=" ".join(args)), self.savers_ended_on_leaving():
                watch = self.session.watch_created()
                saver = self.start_saver(*args)
                self.assert_ends_with_0(saver, "the preview request")
                created = [w for w in watch.stop() if w.program in (SAVER_PROGRAM, "?")]
                self.assertEqual(created, [], "windows the saver created")


class InformationBox(WineTestCase):
    def test_configuration_switches_show_the_box_until_it_is_answered(self):
        for args in (("/c",), ("/C",), ("/c:123",)):
            with self.subTest(command_line=" ".join(args)), self.savers_ended_on_leaving():
                saver = self.start_saver(*args)
                found = self.session.dialog(INFO_CAPTION, timeout=APPEARS_WITHIN)
                self.assertIsNotNone(found, f"no box captioned {INFO_CAPTION!r}; saver: {saver.output()!r}")
                box, owner, controls = found
                self.assertEqual(box.program, SAVER_PROGRAM)
                self.assertIsNone(owner, "the box has no owner window")
                texts = static_texts(controls)
                self.assertEqual(len(texts), 1, controls)
                lines = texts[0].split("\n")
                self.assertEqual(lines[0], INFO_FIRST_LINE)
                self.assertEqual(lines[1], "", "an empty line follows the first")
                self.assertTrue(lines[2], "a notice follows the empty line")
                self.assertEqual(lines[-1], "", "the text ends with a line feed")
                self.assertNotIn("\r", texts[0])
                self.assertEqual(buttons(controls), ["OK"])
                self.assertEqual(len(shown_icons(controls)), 1, f"the exclamation icon: {controls}")
                self.assertEqual(self.saver_windows(), [], "the configuration request opens no saver window")

                self.assertIsNone(saver.wait(STAYS_FOR), "the saver ended before the box was answered")
                self.assertTrue(self.session.answer(INFO_CAPTION))
                self.assert_ends_with_0(saver, "the box was answered")


class SaverWindow(WineTestCase):
    def test_full_screen_window_then_the_display_given_back(self):
        before = self.session.display_mode()
        self.assertEqual(before[:2], DESKTOP_SIZE)
        watch = self.session.watch_created()
        saver, window = self.start_running_saver()
        watch.wait_for(lambda w: w.class_name == ws.SAVER_CLASS)
        created = [w for w in watch.stop() if w.class_name == ws.SAVER_CLASS]

        self.assertEqual(window.program, SAVER_PROGRAM)
        self.assertEqual(window.title, SAVER_TITLE)
        self.assertTrue(window.visible)
        self.assertEqual(len(created), 1, created)
        self.assertEqual(created[0].rect, (0, 0) + DESKTOP_SIZE,
                         "created as large as the screen was before the mode change")
        self.assertEqual(len(self.saver_windows()), 1)
        now = self.session.wait_window(ws.SAVER_CLASS, timeout=0)
        self.assertEqual(now.rect, (0, 0) + SAVER_SIZE, "covers the 640 x 480 screen")
        self.assertEqual(self.session.desktop_size(), SAVER_SIZE)

        self.session.key("a")
        self.assert_ends_with_0(saver, "a key press")
        self.assert_display_given_back("the saver ended")
        self.assertTrue(self.session.wait_gone(ws.SAVER_CLASS), "the saver window outlives the saver")
        self.assertEqual(self.session.display_mode(), before)


class StaysRunning(WineTestCase):
    def test_f10_other_buttons_and_four_moves_then_the_fifth_move_ends_it(self):
        saver, _ = self.start_running_saver()
        # Wine's own move has arrived by now: movement message 1.
        self.session.key("F10")
        self.assert_still_running(saver, "F10")
        self.session.click(2)
        self.assert_still_running(saver, "a middle click")
        self.session.click(4)
        self.session.click(5)
        self.assert_still_running(saver, "the wheel")
        for n, (x, y) in enumerate(((100, 100), (150, 120), (200, 140)), start=2):
            self.session.move_pointer(x, y)
            self.assert_still_running(saver, f"movement message {n}")
        self.session.move_pointer(250, 160)
        self.assert_ends_with_0(saver, "movement message 5")
        self.assert_display_given_back("the saver ended")


CLOSING_INPUTS = (
    ("a letter key", lambda session: session.key("a")),
    ("Escape", lambda session: session.key("Escape")),
    ("Shift", lambda session: session.key("Shift_L")),
    ("Ctrl", lambda session: session.key("Control_L")),
    ("a left click", lambda session: session.click(1)),
    ("a right click", lambda session: session.click(3)),
    ("another program's window taking the activation", lambda session: session.take_activation()),
)


class EndsOnInput(WineTestCase):
    def test_each_closing_input_ends_it_with_0(self):
        for what, give in CLOSING_INPUTS:
            with self.subTest(input=what), self.savers_ended_on_leaving():
                saver, _ = self.start_running_saver()
                give(self.session)
                self.assert_ends_with_0(saver, what)
                self.assert_display_given_back(what)
                self.assertTrue(self.session.wait_gone(ws.SAVER_CLASS), "the saver window outlives the saver")


class SecondStart(WineTestCase):
    def test_every_later_start_ends_at_once_while_one_runs(self):
        first, _ = self.start_running_saver()
        for args in (("/s",), (), ("/c",), ("/C",), ("/c:123",), ("/p",), ("/P",)):
            with self.subTest(command_line=" ".join(args) or "(empty)"), self.savers_ended_on_leaving():
                second = self.start_saver(*args)
                # A box would hold the process until answered: it ends unanswered.
                self.assert_ends_with_0(second, "a second start")
                self.assertIsNone(self.session.dialog(INFO_CAPTION, timeout=0))
                self.assertTrue(first.running(), "the first saver ended")
                self.assertEqual(len(self.saver_windows()), 1)
        self.assert_still_running(first, "the later starts")
        self.session.key("a")
        self.assert_ends_with_0(first, "a key press")


class SetUpFailure(WineTestCase):
    """Without a virtual desktop, Wine under Xvfb refuses the mode change."""

    virtual_desktop = False

    def test_code_3_is_shown_and_the_saver_ends_with_0_once_answered(self):
        before = self.session.display_mode()
        saver = self.start_saver("/s")
        found = self.session.dialog(FAILURE_CAPTION, timeout=APPEARS_WITHIN)
        self.assertIsNotNone(found, f"no box captioned {FAILURE_CAPTION!r}; saver: {saver.output()!r}")
        box, owner, controls = found
        self.assertEqual(box.program, SAVER_PROGRAM)
        self.assertIsNotNone(owner, "the box belongs to the saver window")
        self.assertEqual(owner.class_name, ws.SAVER_CLASS)
        self.assertEqual(static_texts(controls), [FAILURE_TEXT])
        self.assertEqual(buttons(controls), ["OK"])
        self.assertEqual(shown_icons(controls), [], "MB_OK alone: no icon")
        self.assertEqual(self.session.display_mode(), before)

        self.assertIsNone(saver.wait(STAYS_FOR), "the saver ended before the box was answered")
        self.assertTrue(self.session.answer(FAILURE_CAPTION))
        self.assert_ends_with_0(saver, "the failure box was answered")
        self.assertEqual(self.saver_windows(), [])
        self.assertEqual(self.session.display_mode(), before)


def sheet_colours(path):
    """The (red, green, blue) of every colour-table entry of a bitmap file."""
    with open(path, "rb") as f:
        data = f.read()
    header_size, = struct.unpack_from("<I", data, 14)
    bits, = struct.unpack_from("<H", data, 14 + 14)
    used, = struct.unpack_from("<I", data, 14 + 32)
    count = used or (1 << bits)
    table = 14 + header_size
    return {(data[i + 2], data[i + 1], data[i]) for i in range(table, table + 4 * count, 4)}


@unittest.skipUnless(CHECK_FRAMES, "frame checks are off (QUORVALIN_WINE_FRAME_CHECKS)")
class Frames(WineTestCase):
    def save(self, name, width, height, pixels):
        if ARTIFACTS:
            os.makedirs(ARTIFACTS, exist_ok=True)
            path = os.path.join(ARTIFACTS, name + ".ppm")
            with open(path, "wb") as f:
                f.write(b"P6 %d %d 255\n" % (width, height) + pixels)
            print(f"saved {path}")

    def test_discs_in_the_sheets_colours_move_over_black(self):
        colours = sheet_colours(SHEET)
        saver, _ = self.start_running_saver()
        self.assertEqual(self.session.desktop_size(), SAVER_SIZE)
        width, height = SAVER_SIZE
        _, _, first = self.session.screenshot(width, height)
        # The discs move every frame, but how soon the next one reaches the
        # screen is Wine's and the machine's business: look again until it
        # has, up to a deadline.
        deadline = time.monotonic() + MOVE_TIMEOUT
        while True:
            time.sleep(0.25)
            _, _, second = self.session.screenshot(width, height)
            if second != first or time.monotonic() > deadline:
                break
        try:
            for label, shot in (("first", first), ("second", second)):
                with self.subTest(screenshot=label):
                    pixels = [shot[i:i + 3] for i in range(0, len(shot), 3)]
                    strays = {tuple(p) for p in pixels} - colours
                    self.assertEqual(sorted(strays)[:10], [], f"{len(strays)} colours not in the sheet")
                    drawn = sum(1 for p in pixels if p != b"\0\0\0")
                    self.assertGreater(drawn, width * height // 20, "too little drawn to be thirty discs")
                    last_column = [pixels[y * width + width - 1] for y in range(height)]
                    last_row = pixels[(height - 1) * width:]
                    self.assertTrue(all(p == b"\0\0\0" for p in last_column), "column 639 is not black")
                    self.assertTrue(all(p == b"\0\0\0" for p in last_row), "row 479 is not black")
            self.assertNotEqual(first, second, "two frames a moment apart are the same")
        except AssertionError:
            self.save(self.id().rsplit(".", 1)[1] + "-first", width, height, first)
            self.save(self.id().rsplit(".", 1)[1] + "-second", width, height, second)
            raise
        self.session.key("a")
        self.assert_ends_with_0(saver, "a key press")


def main():
    loader = unittest.TestLoader()
    suite = unittest.TestSuite()
    for name in sys.argv[1:] or ["__main__"]:
        suite.addTests(loader.loadTestsFromName(name, sys.modules[__name__]) if name != "__main__"
                       else loader.loadTestsFromModule(sys.modules[__name__]))
    result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
    if not result.wasSuccessful():
        return 1
    if result.testsRun and len(result.skipped) == result.testsRun:
        return 77
    return 0


if __name__ == "__main__":
    sys.exit(main())
