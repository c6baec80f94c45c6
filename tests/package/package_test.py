#!/usr/bin/python3
"""Checks of the Linux program as Linux users install it.

    package_test.py files --xml F --man F --changelog F --version V --program NAME
    package_test.py deb --cpack CPACK --config CPackConfig.cmake --work DIR --version V

`files`: the XScreenSaver description parses and says what xscreensaver-settings
needs, the manual page renders without a warning and names itself for whatis,
and the change log's latest entry is the project's version.

`deb`: CPack builds the .deb; its control fields and file list are the ones
intended, nothing more; it installs, dpkg knows its files, and it removes
without a trace. As root, and while no quorvalin package is installed already,
it is installed on the system itself (a throwaway CI machine); otherwise into
a private dpkg root in the work folder, so a user's own copy is never touched.

Exit status: 0 passed, 1 failed, 77 skipped (CTest's SKIP_RETURN_CODE).
"""

import argparse
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

SKIPPED = 77
PACKAGE = "quorvalin"
SAVER = "usr/libexec/xscreensaver/quorvalin"
CONFIG = "usr/share/xscreensaver/config/quorvalin.xml"
MANUAL = "usr/share/man/man6/quorvalin.6.gz"
ON_PATH = "usr/bin/quorvalin"
# Every file the package may hold (directories aside): the program (with both
# its hosts, X and Wayland, in it), its description, its manual page and its
# documents; no modules, tests, libraries of its own to link against, or
# headers.
PACKAGE_FILES = {
    ON_PATH, SAVER, CONFIG, MANUAL,
    "usr/share/doc/quorvalin/copyright",
    "usr/share/doc/quorvalin/changelog.gz",
    "usr/share/doc/quorvalin/README.md",
}
SUGGESTS = "xscreensaver | xsecurelock"
# dpkg refuses at once when another dpkg or apt holds its lock.
LOCK_WAIT = 120.0


class Failure(Exception):
    pass


class Skip(Exception):
    pass


def run(args, check=True, env=None):
    result = subprocess.run(args, capture_output=True, text=True, env=env)
    if check and result.returncode != 0:
        raise Failure(f"{' '.join(args)} exited {result.returncode}:\n{result.stdout}{result.stderr}")
    return result


def need(*tools):
    missing = [tool for tool in tools if shutil.which(tool) is None]
    if missing:
        raise Skip(f"not installed: {', '.join(missing)} (scripts/install-deps installs them)")


# --- the installed files' own checks ---------------------------------------

def check_description(text, program):
    """What xscreensaver-settings reads: the entry named after the program it
    runs, its label, one line of description, the argument that tells the
    program it runs under XScreenSaver, and no settings (the saver has none)."""
    try:
        root = ElementTree.fromstring(text)
    except ElementTree.ParseError as error:
        raise Failure(f"the XScreenSaver description does not parse: {error}")
    if root.tag != "screensaver":
        raise Failure(f"root element is <{root.tag}>, not <screensaver>")
    if root.get("name") != program:
        raise Failure(f"name={root.get('name')!r}, but the program is {program!r}: "
                      "xscreensaver-settings would not find the description")
    if root.get("_label") != "Quorvalin":
        raise Failure(f"_label={root.get('_label')!r}, not 'Quorvalin'")
    tags = [child.tag for child in root]
    extra = sorted(set(tags) - {"command", "_description"})
    if extra:
        raise Failure(f"elements beyond <command> and <_description>: {extra} (the saver has no settings)")
    commands = root.findall("command")
    if [c.get("arg") for c in commands] != ["--root"]:
        raise Failure(f"<command> arguments are {[c.get('arg') for c in commands]}, not ['--root']")
    descriptions = root.findall("_description")
    if len(descriptions) != 1:
        raise Failure(f"{len(descriptions)} <_description> elements, not one")
    lines = (descriptions[0].text or "").strip().splitlines()
    if len(lines) != 1 or not lines[0].strip():
        raise Failure(f"the description is {len(lines)} lines, not one: {lines!r}")


def check_manual(path, version):
    """Renders as man-db renders it, with warnings on; no warning may appear,
    and the NAME section must give whatis its line."""
    text = gzip.open(path, "rt").read() if path.endswith(".gz") else open(path).read()
    header = re.search(r'^\.TH\s+(\S+)\s+(\S+)\s+"[^"]*"\s+"([^"]*)"', text, re.MULTILINE)
    if not header:
        raise Failure(f"{path}: no .TH line")
    if header.group(2) != "6":
        raise Failure(f"{path}: section {header.group(2)}, not 6")
    if version not in header.group(3).split():
        raise Failure(f"{path}: .TH says {header.group(3)!r}, the project is {version}")

    env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80")
    if shutil.which("man"):
        result = run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", path], check=False, env=env)
    elif shutil.which("groff"):
        with tempfile.NamedTemporaryFile("w", suffix=".6") as plain:
            plain.write(text)
            plain.flush()
            result = run(["groff", "-man", "-Tutf8", "-ww", "-z", plain.name], check=False, env=env)
    else:
        raise Skip("neither man nor groff is installed")
    if result.returncode != 0 or result.stderr.strip():
        raise Failure(f"{path} renders with complaints (exit {result.returncode}):\n{result.stderr}")

    if shutil.which("lexgrog"):
        whatis = run(["lexgrog", path], check=False, env=env)
        if f'"{PACKAGE} - ' not in whatis.stdout:
            raise Failure(f"{path}: whatis finds no NAME line: {whatis.stdout}{whatis.stderr}")


def check_changelog(path, version):
    text = gzip.open(path, "rt").read() if path.endswith(".gz") else open(path).read()
    first = re.match(r"(\S+) \(([^)]+)\)", text)
    if not first:
        raise Failure(f"{path}: the first line is no change log entry")
    if first.group(1) != PACKAGE or first.group(2) != version:
        raise Failure(f"{path}: the latest entry is {first.group(1)} {first.group(2)}, "
                      f"the package is {PACKAGE} {version}: add an entry")


def files_case(args):
    check_description(open(args.xml, "rb").read(), args.program)
    check_manual(args.man, args.version)
    check_changelog(args.changelog, args.version)


# --- the .deb ----------------------------------------------------------------

def build_deb(args):
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    run([args.cpack, "--config", args.config, "-G", "DEB", "-B", work])
    debs = [name for name in os.listdir(work) if name.endswith(".deb")]
    if len(debs) != 1:
        raise Failure(f"cpack made {debs} in {work}, not one .deb")
    return work, os.path.join(work, debs[0])


def check_control(deb, version):
    def field(name):
        return run(["dpkg-deb", "-f", deb, name]).stdout.strip()

    expected = {"Package": PACKAGE, "Version": version, "Suggests": SUGGESTS}
    for name, value in expected.items():
        if field(name) != value:
            raise Failure(f"{name}: {field(name)!r}, not {value!r}")
    if not re.fullmatch(r".+ <[^@\s]+@[^>\s]+>", field("Maintainer")):
        raise Failure(f"Maintainer: {field('Maintainer')!r} is no 'name <address>'")
    description = field("Description").splitlines()
    if len(description) < 2 or not description[0].strip():
        raise Failure(f"Description lacks a summary and a long text: {description!r}")
    # dpkg-shlibdeps names the C library with a minimum version; a list typed
    # by hand or left empty would not. The Wayland host's libraries are
    # there; SDL2 is not.
    depends = field("Depends")
    for library in ("libc6 (>=", "libx11-6", "libwayland-client0", "libxkbcommon0"):
        if library not in depends:
            raise Failure(f"Depends: {depends!r} lacks {library}")
    if "sdl" in depends.lower():
        raise Failure(f"Depends: {depends!r} names SDL")


def package_entries(deb):
    """Path (without ./) -> (mode string, link target or None) from dpkg-deb -c."""
    entries = {}
    for line in run(["dpkg-deb", "-c", deb]).stdout.splitlines():
        fields = line.split(None, 5)
        mode, name = fields[0], fields[5]
        target = None
        if mode.startswith("l"):
            name, target = name.split(" -> ")
        entries[name.removeprefix("./").rstrip("/")] = (mode, target)
    entries.pop("", None)
    return entries


def check_entries(entries):
    files = {path for path, (mode, _) in entries.items() if not mode.startswith("d")}
    if files != PACKAGE_FILES:
        raise Failure("the package's files differ from the intended ones:\n"
                      f"  missing: {sorted(PACKAGE_FILES - files)}\n"
                      f"  unexpected: {sorted(files - PACKAGE_FILES)}")
    outside = [path for path in entries if not path.startswith("usr")]
    if outside:
        raise Failure(f"entries outside /usr: {outside}")
    mode, _ = entries[SAVER]
    if mode != "-rwxr-xr-x":
        raise Failure(f"{SAVER} has mode {mode}, not -rwxr-xr-x")
    mode, target = entries[ON_PATH]
    if not mode.startswith("l") or os.path.normpath(os.path.join("usr/bin", target)) != SAVER:
        raise Failure(f"{ON_PATH} is {mode} -> {target}, not a link to /{SAVER}")


def check_unpacked(deb, work, version):
    """The files as shipped: the description and the manual page pass their own
    checks, the program is an executable ELF file."""
    tree = os.path.join(work, "unpacked")
    run(["dpkg-deb", "-x", deb, tree])
    check_description(open(os.path.join(tree, CONFIG), "rb").read(), os.path.basename(SAVER))
    check_manual(os.path.join(tree, MANUAL), version)
    check_changelog(os.path.join(tree, "usr/share/doc/quorvalin/changelog.gz"), version)
    with open(os.path.join(tree, SAVER), "rb") as program:
        if program.read(4) != b"\x7fELF":
            raise Failure(f"{SAVER} in the package is no ELF program")
    # Xlib for the X host, libwayland-client and xkbcommon for the Wayland
    # host, and no SDL2.
    program_needs = needed(os.path.join(tree, SAVER))
    for library in ("libX11.so.6", "libwayland-client.so.0", "libxkbcommon.so.0"):
        if library not in program_needs:
            raise Failure(f"{SAVER} needs {program_needs}, without {library}")
    if any(name.startswith("libSDL2") for name in program_needs):
        raise Failure(f"{SAVER} needs {program_needs}: SDL2 among them")
    return tree


def needed(elf):
    """The shared libraries an ELF file names as needed (readelf -d)."""
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", run(["readelf", "-d", elf]).stdout)


class Dpkg:
    """dpkg on the system itself, or on a private root under the work folder."""

    def __init__(self, work):
        self.private = os.geteuid() != 0 or self._installed_on_system()
        self.root = os.path.join(work, "root") if self.private else "/"
        if self.private:
            admin = os.path.join(self.root, "var/lib/dpkg")
            for sub in ("updates", "info", "triggers"):
                os.makedirs(os.path.join(admin, sub), exist_ok=True)
            for name in ("status", "available"):
                open(os.path.join(admin, name), "a").close()

    @staticmethod
    def _installed_on_system():
        status = run(["dpkg-query", "-W", "-f=${db:Status-Status}", PACKAGE], check=False)
        return status.returncode == 0 and status.stdout.strip() not in ("", "not-installed")

    def where(self):
        return f"a private dpkg root ({self.root})" if self.private else "the system"

    def options(self):
        if not self.private:
            return []
        # No dependencies exist in an empty database; the real install checks them.
        return [f"--root={self.root}", "--force-not-root", "--force-depends",
                "--log=/dev/null"]

    def __call__(self, *args, check=True):
        deadline = time.monotonic() + LOCK_WAIT
        while True:
            result = run(["dpkg", *self.options(), *args], check=False)
            if "by another process" in result.stderr and time.monotonic() < deadline:
                time.sleep(1.0)
                continue
            if check and result.returncode != 0:
                raise Failure(f"dpkg {' '.join(args)} exited {result.returncode}:\n{result.stdout}{result.stderr}")
            return result

    def path(self, entry):
        return os.path.join(self.root, entry)


def check_installed(dpkg, entries, tree, version):
    status = dpkg("-s", PACKAGE).stdout
    if "Status: install ok installed" not in status or f"Version: {version}" not in status:
        raise Failure(f"dpkg -s after installing:\n{status}")
    listed = {line.strip().lstrip("/") for line in dpkg("-L", PACKAGE).stdout.splitlines()}
    unlisted = sorted(set(entries) - listed)
    if unlisted:
        raise Failure(f"dpkg -L does not list {unlisted}")
    for path, (mode, target) in entries.items():
        installed = dpkg.path(path)
        if mode.startswith("d"):
            if not os.path.isdir(installed):
                raise Failure(f"{installed}: no folder after installing")
        elif mode.startswith("l"):
            if os.readlink(installed) != target:
                raise Failure(f"{installed}: links to {os.readlink(installed)}, not {target}")
        else:
            with open(installed, "rb") as got, open(os.path.join(tree, path), "rb") as shipped:
                if got.read() != shipped.read():
                    raise Failure(f"{installed} differs from the package's copy")
    if not os.access(dpkg.path(SAVER), os.X_OK):
        raise Failure(f"{dpkg.path(SAVER)} is not executable")
    # The program as installed starts with every library it needs: the
    # preview request ends at once, with no display at all.
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET")}
    result = subprocess.run([dpkg.path(SAVER), "/p"], env=env, cwd="/", capture_output=True, text=True,
                            timeout=30)
    if result.returncode != 0 or result.stderr:
        raise Failure(f"the installed program: exit {result.returncode}, stderr {result.stderr!r}")
    if not dpkg.private:
        # What users then rely on: the name on the PATH, the manual page found.
        found = shutil.which(PACKAGE, path="/usr/bin")
        if not found or os.path.realpath(found) != "/" + SAVER:
            raise Failure(f"quorvalin on the PATH is {found}, not a way to /{SAVER}")
        if shutil.which("man"):
            page = run(["man", "-w", "6", PACKAGE], check=False).stdout.strip()
            if page != "/" + MANUAL:
                raise Failure(f"man -w 6 quorvalin gives {page!r}, not /{MANUAL}")


def check_removed(dpkg, entries, existed_before):
    result = dpkg("-s", PACKAGE, check=False)
    if result.returncode == 0 or "not installed" not in result.stderr:
        raise Failure(f"dpkg -s after removing (exit {result.returncode}):\n{result.stdout}{result.stderr}")
    left = []
    for path, (mode, _) in entries.items():
        installed = dpkg.path(path)
        if mode.startswith("d"):
            # Folders shared with other packages stay; the package's own go.
            if path not in existed_before and os.path.lexists(installed):
                left.append(installed)
        elif os.path.lexists(installed):
            left.append(installed)
    if left:
        raise Failure(f"left behind after dpkg -r: {left}")


def with_sbin_on_path():
    """dpkg wants ldconfig and start-stop-daemon, which are in sbin: a user's
    PATH on Debian has no sbin, root's has."""
    path = os.environ.get("PATH", "").split(os.pathsep)
    os.environ["PATH"] = os.pathsep.join(path + [d for d in ("/usr/sbin", "/sbin") if d not in path])


def deb_case(args):
    with_sbin_on_path()
    need("dpkg", "dpkg-deb", "dpkg-query", "dpkg-shlibdeps", "file", "readelf")
    if not os.path.exists(args.config):
        raise Failure(f"{args.config} is missing: the build made no CPack configuration")
    work, deb = build_deb(args)
    check_control(deb, args.version)
    entries = package_entries(deb)
    check_entries(entries)
    tree = check_unpacked(deb, work, args.version)

    dpkg = Dpkg(work)
    print(f"installing {os.path.basename(deb)} on {dpkg.where()}")
    existed_before = {path for path in entries if os.path.lexists(dpkg.path(path))}
    try:
        dpkg("-i", deb)
        check_installed(dpkg, entries, tree, args.version)
    finally:
        removed = dpkg("-r", PACKAGE, check=False)
    if removed.returncode != 0:
        raise Failure(f"dpkg -r exited {removed.returncode}:\n{removed.stdout}{removed.stderr}")
    check_removed(dpkg, entries, existed_before)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    cases = parser.add_subparsers(dest="case", required=True)
    files = cases.add_parser("files")
    files.add_argument("--xml", required=True)
    files.add_argument("--man", required=True)
    files.add_argument("--changelog", required=True)
    files.add_argument("--version", required=True)
    files.add_argument("--program", required=True)
    deb = cases.add_parser("deb")
    deb.add_argument("--cpack", required=True)
    deb.add_argument("--config", required=True)
    deb.add_argument("--work", required=True)
    deb.add_argument("--version", required=True)
    args = parser.parse_args()
    try:
        {"files": files_case, "deb": deb_case}[args.case](args)
    except Skip as reason:
        print(f"skipped: {reason}")
        return SKIPPED
    except Failure as failure:
        print(f"FAILED: {failure}")
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
