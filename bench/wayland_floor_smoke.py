#!/usr/bin/env python3
"""bench/wayland_floor, briefly: the record bench/wayland_running.py makes
of a WAYLAND_DEBUG log holds the picture surface's commits alone; it ends with 2 and one line on records it
cannot replay, with 2 on a sway whose surface is not the record's size, and
replays a tiny record on sway headless for a number of commits (as it is
and writing the rectangles), then ends with 0 and says how many it
committed (its figures are bench/measure's).

  wayland_floor_smoke.py BUILD      exit 77: no sway, grim or setpriv
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import running  # noqa: E402
import wayland_running  # noqa: E402
import compositors  # noqa: E402  (wayland_running put its folder on the path)

SKIPPED = 77
RUN_TIMEOUT = 60  # s: far above the 30 commits at 60 a second it is asked for
BAD_RECORDS = {
    "empty": "",
    "no size": "commit 0 0 4 4\n",
    "no frame": "size 640 480\n",
    "size without height": "size 640\ncommit 0 0 4 4\n",
    "size zero": "size 0 480\ncommit 0 0 4 4\n",
    "rectangle cut short": "size 640 480\ncommit 0 0 4\n",
    "word in a rectangle": "size 640 480\ncommit 0 0 four 4\n",
    "unknown line": "size 640 480\nframe 0 0 4 4\n",
}

# A log as libwayland writes it: a cover (one buffer, one commit) and the
# picture, whose first commit is before the skip, one commit with no buffer
# and one of a buffer of another size.
LOG = """\
[ 1000.000]  -> wl_shm_pool@12.create_buffer(new id wl_buffer@13, 0, 640, 480, 2560, 1)
[ 1000.100]  -> wl_shm_pool@14.create_buffer(new id wl_buffer@15, 0, 1024, 768, 4096, 1)
[ 1000.200]  -> wl_surface@7.attach(wl_buffer@15, 0, 0)
[ 1000.300]  -> wl_surface@7.damage(0, 0, 1073741824, 1073741824)
[ 1000.400]  -> wl_surface@7.commit()
[ 1001.000]  -> wl_surface@3.attach(wl_buffer@13, 0, 0)
[ 1001.001]  -> wl_surface@3.damage_buffer(0, 0, 640, 480)
[ 1001.002]  -> wl_surface@3.commit()
[ 1001.010] wl_buffer@13.release()
[ 2100.000]  -> wl_surface@3.attach(wl_buffer@13, 0, 0)
[ 2100.001]  -> wl_surface@3.damage_buffer(1, 2, 3, 4)
[ 2100.002]  -> wl_surface@3.damage_buffer(-5, 6, 7, 8)
[ 2100.003]  -> wl_surface@3.frame(new id wl_callback@20)
[ 2100.004]  -> wl_surface@3.commit()
[ 2110.000]  -> wl_surface@3.damage_buffer(9, 9, 9, 9)
[ 2110.001]  -> wl_surface@3.commit()
[ 2120.000]  -> wl_surface@3.attach(wl_buffer@15, 0, 0)
[ 2120.001]  -> wl_surface@3.commit()
[ 2130.000]  -> wl_surface@3.attach(wl_buffer@13, 0, 0)
[ 2130.001]  -> wl_surface@3.commit()
"""
LOGGED = ((640, 480), [(2100.004, [(1, 2, 3, 4), (-5, 6, 7, 8)]), (2130.001, [])])


def fail(message):
    print(f"wayland_floor_smoke: {message}", file=sys.stderr)
    sys.exit(1)


def run(argv, sway=None):
    env = sway.client_env() if sway else {"PATH": "/usr/bin:/bin"}
    prefix = sway.account.prefix if sway else []
    try:
        return subprocess.run(prefix + argv, env=env, capture_output=True, text=True, timeout=RUN_TIMEOUT,
                              cwd=sway.runtime if sway else None, stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        fail(f"{argv} did not end within {RUN_TIMEOUT} s")


def main():
    floor = os.path.join(os.path.abspath(sys.argv[1]), "bench", "wayland_floor")
    logged = wayland_running.damage_of_log(LOG.splitlines())
    if logged != LOGGED:
        fail(f"the record of the log: {logged}, not {LOGGED}")
    with tempfile.TemporaryDirectory(prefix="quorvalin-floor-smoke-") as folder:
        for name, text in BAD_RECORDS.items():
            path = os.path.join(folder, "bad.txt")
            with open(path, "w") as f:
                f.write(text)
            result = run([floor, path])
            if result.returncode != 2 or len(result.stderr.strip().splitlines()) != 1:
                fail(f"record '{name}': exit {result.returncode}, said {result.stderr!r} (2 and one line expected)")
    if not wayland_running.available():
        print("wayland_floor_smoke: skipped, no sway, grim or setpriv", file=sys.stderr)
        sys.exit(SKIPPED)
    sway = wayland_running.Sway((640, 480))
    try:
        staged = compositors.stage_program(floor, os.path.join(sway.runtime, "stage"))
        # Rectangles reaching out of the buffer are the compositor's to
        # clip, and --touch writes only their part inside it.
        records = {"tiny": "size 640 480\ncommit 0 0 16 16\ncommit\ncommit 100 100 50 40 600 440 80 80 -8 -8 16 16\n",
                   "other size": "size 320 240\ncommit 0 0 16 16\n"}
        paths = {}
        for name, text in records.items():
            paths[name] = os.path.join(sway.runtime, "stage", f"{name.replace(' ', '_')}.txt")
            with open(paths[name], "w") as f:
                f.write(text)
            os.chmod(paths[name], 0o644)
        for touch in ([], ["--touch"]):
            result = run([staged, "--frames", "30"] + touch + [paths["tiny"]], sway)
            if result.returncode != 0 or "30 frames committed" not in result.stderr:
                fail(f"the tiny record {touch}: exit {result.returncode}, said {result.stderr!r}")
        result = run([staged, paths["other size"]], sway)
        if result.returncode != 2 or "320x240" not in result.stderr:
            fail(f"a record of another size: exit {result.returncode}, said {result.stderr!r}")
    except running.MeasureError as error:
        fail(str(error))
    finally:
        sway.close()


if __name__ == "__main__":
    main()
