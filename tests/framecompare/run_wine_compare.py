"""Runs frame_dump on both implementations and compares the two dumps: the
Linux build's program on our own layer, and the Windows build's program
under Wine (a real DirectDraw), in a Wine session of the tests/windows
harness (a private X server, a copy of the run's template prefix, its
virtual desktop).

    run_wine_compare.py --windows-dump-program EXE --linux-dump-program PROGRAM
                        --wine-harness DIR --template PREFIX --probe EXE
                        --sheet BMP --output-dir DIR [--bitmaps BMP...]

Both dumps stay in the output directory (frames-linux.bin,
frames-windows.bin) for a closer look. Both programs are given the same
bitmap files for the loaders' file path, each under its own platform's
spelling of the path. Exit status: 0 when the dumps are
identical, 1 when they differ or a run failed, 77 (skipped) when the Linux
build's program is not there.
"""

import argparse
import os
import subprocess
import sys
import time

import compare_dumps

SKIPPED = 77
# Limits, not measurements: the dump takes about a second under Wine once
# the session is up.
DUMP_WITHIN = 120
SETUP_FAILURE_CAPTION = "DirectX Quorvalin"


def windows_path(path):
    """The path as a Windows program in the prefix names it: drive Z: is the root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run_linux_dump(program, output, bitmaps):
    started = time.monotonic()
    result = subprocess.run([program, output, *bitmaps], stdin=subprocess.DEVNULL, capture_output=True, text=True,
                            timeout=DUMP_WITHIN)
    if result.returncode != 0:
        raise RuntimeError(f"the Linux dump failed with {result.returncode}: {result.stderr.strip()}")
    return time.monotonic() - started


def run_windows_dump(wine_session, template, probe, program, output, bitmaps):
    with wine_session.WineSession(template, probe) as session:
        print("session: " + ", ".join(f"{k} {v:.2f} s" for k, v in session.timings.items()), flush=True)
        started = time.monotonic()
        dump = session.start(program, windows_path(output), *(windows_path(b) for b in bitmaps))
        # A fault in the program starts Wine's debugger, which waits: tell it
        # by the program's output rather than by the time limit.
        faulted = lambda: "Unhandled" in dump.output()
        wine_session.wait_until(lambda: not dump.running() or faulted(), DUMP_WITHIN, interval=0.1)
        took = time.monotonic() - started
        if faulted():
            raise RuntimeError(f"the Windows dump faulted: {dump.output().strip()!r}")
        code = dump.wait(0)
        if code is None:
            # A failed set-up waits for its message to be answered.
            box = session.dialog(SETUP_FAILURE_CAPTION, timeout=1)
            texts = [control.text for control in box[2] if control.text] if box else []
            raise RuntimeError(f"the Windows dump still runs after {DUMP_WITHIN} s; "
                               f"message box: {texts or 'none'}; output: {dump.output()!r}")
        if code != 0:
            raise RuntimeError(f"the Windows dump failed with {code}: {dump.output().strip()!r}")
        return took


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    for option in ("windows-dump-program", "linux-dump-program", "wine-harness", "template", "probe", "sheet",
                   "output-dir"):
        parser.add_argument(f"--{option}", required=True)
    parser.add_argument("--bitmaps", nargs="*", default=[])
    args = parser.parse_args()

    if not os.path.isfile(args.linux_dump_program) or not os.access(args.linux_dump_program, os.X_OK):
        print(f"SKIPPED: no Linux frame_dump at {args.linux_dump_program}; build the Linux preset first "
              f"(scripts/test-all does), or point QUORVALIN_LINUX_BUILD_DIR at a Linux build")
        return SKIPPED
    sys.path.insert(0, args.wine_harness)
    import wine_session

    os.makedirs(args.output_dir, exist_ok=True)
    linux_dump = os.path.join(args.output_dir, "frames-linux.bin")
    windows_dump = os.path.join(args.output_dir, "frames-windows.bin")
    for stale in (linux_dump, windows_dump):
        if os.path.exists(stale):
            os.remove(stale)
    try:
        print(f"Linux dump: {run_linux_dump(args.linux_dump_program, linux_dump, args.bitmaps):.2f} s", flush=True)
        took = run_windows_dump(wine_session, args.template, args.probe, args.windows_dump_program, windows_dump,
                                args.bitmaps)
        print(f"Windows dump under Wine: {took:.2f} s", flush=True)
    except (RuntimeError, wine_session.HarnessError, subprocess.TimeoutExpired) as error:
        print(f"FAILED: {error}")
        return 1
    print(f"comparing {linux_dump} with {windows_dump}", flush=True)
    try:
        return compare_dumps.report_comparison(linux_dump, windows_dump, args.sheet)
    except compare_dumps.DumpError as error:
        print(f"FAILED: {error}")
        return 1


if __name__ == "__main__":
    sys.exit(main())
