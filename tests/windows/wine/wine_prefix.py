"""Creates or removes the template Wine prefix that the test run's sessions
copy (a CTest fixture: set-up once before the Wine tests, clean-up after).

    wine_prefix.py create <dir>
    wine_prefix.py remove <dir>
"""

import sys

import wine_session


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("create", "remove"):
        print(__doc__, file=sys.stderr)
        return 2
    action, prefix = sys.argv[1:]
    if action == "create":
        seconds = wine_session.make_template(prefix)
        print(f"template prefix ready in {seconds:.1f} s: {prefix}")
    else:
        wine_session.remove_prefix(prefix)
        print(f"removed {prefix}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
