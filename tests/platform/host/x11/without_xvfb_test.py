#!/usr/bin/python3
"""The X11 test programs on a machine where Xvfb cannot start: every test
that needs a server skips, with its reason, within seconds, and no process
of theirs is left.

Each program runs with a stand-in Xvfb first on its PATH, one that fails in
the way named:
  fails   ends at once with an error, as when /tmp/.X11-unix is not writable;
  hangs   ignores SIGTERM and never says a display.
The stand-in writes its pid to a file, so that the case can check that none
of them outlived the program.

    without_xvfb_test.py --program PATH [--program PATH...]

Exit status: 0 passed, 1 failed.
"""

import argparse
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

STAND_INS = {
    "fails": '#!/bin/sh\necho $$ >> "{pids}"\necho "_XSERVTransmkdir: Owner of /tmp/.X11-unix should be set to root" >&2\nexit 1\n',
    # exec keeps SIGTERM ignored in sleep, so only SIGKILL ends it.
    "hangs": '#!/bin/sh\necho $$ >> "{pids}"\ntrap "" TERM\nexec sleep 600\n',
}
# Liveness deadlines, not speeds: a program whose server never says its
# display waits for it once (15 s), then ends it (2 s of grace).
DEADLINE = {"fails": 60, "hangs": 120}
NEEDS_A_SERVER = re.compile(r"^(X11HostTest|MessageBoxOnX)\.")


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(") ")[-1][0] != "Z"
    except OSError:
        return False


def check(program, mode, work):
    folder = os.path.join(work, mode)
    os.mkdir(folder)
    pids = os.path.join(folder, "pids")
    fake = os.path.join(folder, "Xvfb")
    with open(fake, "w") as f:
        f.write(STAND_INS[mode].format(pids=pids))
    os.chmod(fake, 0o755)
    env = dict(os.environ, PATH=folder + os.pathsep + os.environ.get("PATH", ""))
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    name = f"{os.path.basename(program)} with an Xvfb that {mode}"
    began = time.monotonic()
    process = subprocess.Popen([program], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, start_new_session=True)
    try:
        out, _ = process.communicate(timeout=DEADLINE[mode])
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.communicate()
        return [f"{name}: still running after {DEADLINE[mode]} s"]
    took = time.monotonic() - began
    text = out.decode(errors="replace")
    faults = []
    if process.returncode != 0:
        faults.append(f"{name}: exited {process.returncode}")
    skipped = re.findall(r"^\[  SKIPPED \] (\S+)$", text, re.M)
    ran = set(re.findall(r"^\[ RUN      \] (\S+)$", text, re.M))
    unskipped = sorted(t for t in ran if NEEDS_A_SERVER.match(t) and t not in skipped)
    if not skipped:
        faults.append(f"{name}: no test skipped")
    if unskipped:
        faults.append(f"{name}: tests that need a server did not skip: {unskipped[:5]}")
    for test in skipped:
        # The line after [ RUN ] that says why.
        block = text.split(f"[ RUN      ] {test}\n", 1)[-1].split(f"[  SKIPPED ] {test}", 1)[0]
        if "Xvfb" not in block:
            faults.append(f"{name}: {test} skipped without saying it is for want of Xvfb: {block.strip()[:200]!r}")
            break
    started = []
    if os.path.exists(pids):
        with open(pids) as f:
            started = [int(line) for line in f if line.strip()]
    if not started:
        faults.append(f"{name}: the stand-in Xvfb never ran")
    left = [pid for pid in started if alive(pid)]
    try:
        os.killpg(process.pid, 0)
        faults.append(f"{name}: its process group still has members")
    except ProcessLookupError:
        pass
    if left:
        faults.append(f"{name}: stand-in servers left running: {left}")
        for pid in left:
            os.kill(pid, signal.SIGKILL)
    print(f"{name}: {len(skipped)} skipped, exit {process.returncode}, {took:.1f} s, "
          f"{len(started)} stand-in starts, {len(left)} left")
    if faults:
        print(text[-3000:])
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", action="append", required=True)
    args = parser.parse_args()
    faults = []
    with tempfile.TemporaryDirectory(prefix="quorvalin-no-xvfb-") as work:
        for index, program in enumerate(args.program):
            for mode in STAND_INS:
                os.makedirs(os.path.join(work, str(index)), exist_ok=True)
                faults += check(program, mode, os.path.join(work, str(index)))
    for fault in faults:
        print("FAIL:", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
