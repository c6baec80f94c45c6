"""Reads frame_dump's files (format in dump_file.h), checks one against what
the saver's drawing rules and its sheet say it must hold, or compares two
record by record.

    compare_dumps.py check DUMP --sheet BMP
    compare_dumps.py compare LINUX_DUMP WINDOWS_DUMP [--sheet BMP]

check: every case page is 640 x 480, holds what the composition rules give
for its table over the dump's own sheet, and keeps column 639 and row 479 at
0; every palette is the sheet's colour table; both sheet surfaces hold the
bitmap's own indices; after the last flip the back buffer holds the page
of the case before the last; after the surfaces were lost and restored the
sheet holds the bitmap again and a frame of the last case's table is that
case's page. compare: the two dumps hold the same records, byte for
byte; for each record that differs, the first differing pixel or entry and
how many differ, and notes (result codes, matched colours) side by side.
Records listed in KNOWN_DIFFERENCES are shown when they differ, with the
reason, but do not fail the comparison: there Wine is known to part from
the platform's documented behaviour, or our layer refuses by design what
Wine accepts.
With --sheet, compare also checks each dump, to tell which side keeps to
the rules where they differ.

Exit status: 0 when everything holds, 1 when something does not, 2 when a
file cannot be read.
"""

import argparse
import re
import struct
import sys

MAGIC = b"QVFDUMP1"
SCREEN_WIDTH, SCREEN_HEIGHT = 640, 480
FRAME_WIDTH, FRAME_HEIGHT, FRAMES_PER_ROW = 114, 119, 6
KEY = 0  # the sheet's background index, black: its colour key


# Where the two implementations are known to differ and ours is kept as it
# is: (record name pattern, why).
KNOWN_DIFFERENCES = [
    (r"restore\.answers",
     "after a change of display mode the platform's documentation has every call on a surface whose memory is "
     "gone answer DDERR_SURFACELOST, as our layer does; Wine keeps the memory and only Flip tells of the loss"),
    (r"file\.refused-.*\.(bitmap|surface)",
     "our layer refuses malformed files by design (cut short, RLE data top-down, of the wrong depth or without its "
     "size, masks that overlap, a core header at 16 bits); Wine loads them, most as a blank picture"),
    (r"file\..*-topdown\.bmp\.(bitmap|surface)",
     "Wine's LoadImageA leaves every pixel of a top-down file (negative biHeight) black"),
    (r"file\.valid-((16|24|32)bit-.*|core-24bit)\.bmp\.surface",
     "Wine turns direct-colour pixels into palette indices through 5 bits a channel, so a colour can go to an "
     "entry that is not the nearest (black to (6, 3, 1) beside an exact black); GDI's documented matching, and "
     "ours, is the nearest entry"),
    (r"file\.valid-16bit-bitfields-(565|444|red-11-bits|blue-16-bits).*\.(bitmap|surface)",
     "Wine's LoadImageA makes every 16-bit file a 5-5-5 DIB section, so channels of other widths lose bits (the "
     "lowest of 5-6-5's green, all but the top 5 of a channel wider than 8 bits) or gain false ones (a 4-bit "
     "channel); the platform's DIB section keeps the file's masks, as ours does, and each channel widens exactly "
     "or keeps its top 8 bits"),
    (r"file\.crash-16bit-bitfields-red-11-bits\.bmp\.(bitmap|surface)",
     "a fuzzer's input kept to be survived: as a file its bfOffBits is 0, which our layer refuses (the pixels "
     "would start inside the file header); Wine reads the pixels after the masks"),
    (r"file\.valid-core-(1|4|8)bit.*\.(bitmap|surface)",
     "Wine's LoadImageA gets entries 1 and 2 of a core header's colour table (RGB triples) wrong, dropping some of "
     "their channels; the others, and the pixels, it reads right"),
]


def known_difference(name):
    """Why the record may differ, or None when it must not."""
    for pattern, reason in KNOWN_DIFFERENCES:
        if re.fullmatch(pattern, name):
            return reason
    return None


class DumpError(Exception):
    pass


class Record:
    def __init__(self, name, kind, width, height, data):
        self.name, self.kind, self.width, self.height, self.data = name, kind, width, height, data

    @property
    def text(self):
        return self.data.decode("ascii", errors="replace")


def read_dump(path):
    """The records of a dump, in file order, by name."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as error:
        raise DumpError(f"cannot read {path}: {error}") from None
    if not data.startswith(MAGIC):
        raise DumpError(f"{path} is not a frame dump")
    records, position = {}, len(MAGIC)

    def number():
        nonlocal position
        if position + 4 > len(data):
            raise DumpError(f"{path} ends inside a record")
        (value,) = struct.unpack_from("<I", data, position)
        position += 4
        return value

    def take(count):
        nonlocal position
        if position + count > len(data):
            raise DumpError(f"{path} ends inside a record")
        chunk = data[position:position + count]
        position += count
        return chunk

    while position < len(data):
        name = take(number()).decode("ascii")
        kind = chr(number())
        width, height = number(), number()
        body = take(number())
        if kind not in "IPN":
            raise DumpError(f"{path}: record {name} of unknown kind {kind!r}")
        if kind == "I" and len(body) != width * height:
            raise DumpError(f"{path}: record {name} holds {len(body)} bytes for {width} x {height}")
        if kind == "P" and len(body) != 1024:
            raise DumpError(f"{path}: palette {name} holds {len(body)} bytes")
        if name in records:
            raise DumpError(f"{path}: record {name} twice")
        records[name] = Record(name, kind, width, height, body)
    return records


def read_sheet_bitmap(path):
    """(width, height, top-down indices, colour table as RGBQUADs) of an
    uncompressed 8-bit bitmap file."""
    with open(path, "rb") as f:
        data = f.read()
    offset, = struct.unpack_from("<I", data, 10)
    size, width, height, _, bits, compression = struct.unpack_from("<IiiHHI", data, 14)
    colours_used, = struct.unpack_from("<I", data, 46)
    if bits != 8 or compression != 0:
        raise DumpError(f"{path}: not an uncompressed 8-bit bitmap")
    count = colours_used or 256
    table = data[14 + size:14 + size + 4 * count]
    stride = (width + 3) // 4 * 4
    rows = [data[offset + r * stride:offset + r * stride + width] for r in range(abs(height))]
    if height > 0:
        rows.reverse()
    return width, abs(height), b"".join(rows), table


# -- what a page must hold --------------------------------------------------

def parse_table(text):
    return [tuple(int(v) for v in line.split(",")) for line in text.splitlines() if line]


def source_rectangle(x, y, frame):
    """The composition's clip arithmetic: the source rectangle (right and
    bottom exclusive) and the destination point of one sprite."""
    left = FRAME_WIDTH * (frame % FRAMES_PER_ROW)
    top = (frame // FRAMES_PER_ROW) * FRAME_HEIGHT
    right, bottom = left + FRAME_WIDTH - 1, top + FRAME_HEIGHT - 1
    point = (max(x, 0), max(y, 0))
    if x < 0:
        left -= x
    if y < 0:
        top -= y
    if x + FRAME_WIDTH >= SCREEN_WIDTH:
        right += SCREEN_WIDTH - FRAME_WIDTH - x
    if y + FRAME_HEIGHT >= SCREEN_HEIGHT:
        bottom += SCREEN_HEIGHT - FRAME_HEIGHT - y
    return (left, top, right, bottom), point


class Sheet:
    """A sheet's indices with, per row, the runs of pixels that are not the key."""

    def __init__(self, width, height, pixels):
        self.width, self.height, self.pixels = width, height, pixels
        self.runs = []
        for row in range(height):
            line = pixels[row * width:(row + 1) * width]
            runs, start = [], None
            for column, value in enumerate(line):
                if value != KEY and start is None:
                    start = column
                elif value == KEY and start is not None:
                    runs.append((start, column))
                    start = None
            if start is not None:
                runs.append((start, width))
            self.runs.append(runs)


def expected_page(sheet, table):
    """The page the composition rules give: cleared to 0, then each record's
    rectangle copied with the key, in table order; empty and inverted
    rectangles draw nothing."""
    page = bytearray(SCREEN_WIDTH * SCREEN_HEIGHT)
    for x, y, frame in table:
        (left, top, right, bottom), (px, py) = source_rectangle(x, y, frame)
        if right <= left or bottom <= top:
            continue
        for row in range(top, bottom):
            base = (py + row - top) * SCREEN_WIDTH + px - left
            line = row * sheet.width
            for start, end in sheet.runs[row]:
                start, end = max(start, left), min(end, right)
                if start < end:
                    page[base + start:base + end] = sheet.pixels[line + start:line + end]
    return bytes(page)


# -- reporting --------------------------------------------------------------

def first_difference(a, b, width):
    """(index, x, y, count) of the first differing byte and how many differ, or None."""
    count, first = 0, None
    for i, (u, v) in enumerate(zip(a, b)):
        if u != v:
            count += 1
            if first is None:
                first = i
    if first is None:
        return None
    return first, first % width, first // width, count


def describe_difference(record_a, record_b, label_a, label_b):
    """One line on how two records of the same name differ, or None when they are equal."""
    a, b = record_a, record_b
    if a.kind != b.kind or a.width != b.width or a.height != b.height:
        return f"{label_a} {a.kind} {a.width}x{a.height}, {label_b} {b.kind} {b.width}x{b.height}"
    if a.data == b.data:
        return None
    if a.kind == "P":
        entries = [i for i in range(256) if a.data[4 * i:4 * i + 4] != b.data[4 * i:4 * i + 4]]
        i = entries[0]
        return (f"{len(entries)} entr{'ies' if len(entries) != 1 else 'y'} differ; first: entry {i}, {label_a} {tuple(a.data[4 * i:4 * i + 4])}, "
                f"{label_b} {tuple(b.data[4 * i:4 * i + 4])}")
    if a.kind == "I":
        index, x, y, count = first_difference(a.data, b.data, a.width)
        return (f"{count} pixel{'s' if count != 1 else ''} differ; first at ({x}, {y}): {label_a} {a.data[index]}, {label_b} {b.data[index]}")
    return f"{label_a}: {a.text!r}; {label_b}: {b.text!r}"


def check(records, sheet_path, label):
    """The failures of one dump against the rules, one line each."""
    failures = []

    def need(name, kind):
        record = records.get(name)
        if record is None or record.kind != kind:
            failures.append(f"{label}: no {kind} record {name}")
            return None
        return record

    width, height, bitmap_pixels, table = read_sheet_bitmap(sheet_path)
    palette_bytes = b"".join(bytes((table[i + 2], table[i + 1], table[i], 0)) for i in range(0, len(table), 4))
    for name in ("loader.palette-from-bitmap", "display.palette"):
        record = need(name, "P")
        if record and record.data[:len(palette_bytes)] != palette_bytes:
            failures.append(f"{label}: {name} is not the sheet's colour table: " +
                            describe_difference(record, Record(name, "P", 256, 1, palette_bytes + record.data[len(palette_bytes):]),
                                                "dump", "colour table"))
    bitmap = Record("bitmap", "I", width, height, bitmap_pixels)
    for name in ("loader.sheet-from-bitmap", "display.sheet", "restore.sheet"):
        record = need(name, "I")
        if record:
            difference = describe_difference(record, bitmap, "surface", "bitmap")
            if difference:
                failures.append(f"{label}: {name} does not hold the bitmap's indices: {difference}")
    display_palette = records.get("display.palette")
    display_sheet = records.get("display.sheet")

    cases = [name[len("case."):-len(".page")] for name in records if name.startswith("case.") and name.endswith(".page")]
    if not cases:
        failures.append(f"{label}: no case pages")
    for case in cases:
        page = records[f"case.{case}.page"]
        if (page.width, page.height) != (SCREEN_WIDTH, SCREEN_HEIGHT):
            failures.append(f"{label}: case {case}: page is {page.width} x {page.height}")
            continue
        palette = need(f"case.{case}.palette", "P")
        if palette and display_palette and palette.data != display_palette.data:
            failures.append(f"{label}: case {case}: palette changed: " +
                            describe_difference(palette, display_palette, "case", "set-up"))
        edge = [page.data[y * SCREEN_WIDTH + SCREEN_WIDTH - 1] for y in range(SCREEN_HEIGHT)]
        edge += list(page.data[(SCREEN_HEIGHT - 1) * SCREEN_WIDTH:])
        if any(edge):
            failures.append(f"{label}: case {case}: column 639 or row 479 was drawn on")
        table_record = need(f"case.{case}.table", "N")
        if table_record and display_sheet:
            sheet = Sheet(display_sheet.width, display_sheet.height, display_sheet.data)
            want = Record("expected", "I", SCREEN_WIDTH, SCREEN_HEIGHT, expected_page(sheet, parse_table(table_record.text)))
            difference = describe_difference(page, want, "page", "rules")
            if difference:
                failures.append(f"{label}: case {case}: {difference}")
    back = records.get("flip.back-buffer-after-last-case")
    if len(cases) >= 2 and need("flip.back-buffer-after-last-case", "I"):
        difference = describe_difference(back, records[f"case.{cases[-2]}.page"], "back buffer", "page before")
        if difference:
            failures.append(f"{label}: after the last flip the back buffer is not the page before: {difference}")
    restored = need("restore.page-of-the-last-case", "I")
    if restored and cases:
        difference = describe_difference(restored, records[f"case.{cases[-1]}.page"], "after the restore", "before")
        if difference:
            failures.append(f"{label}: the frame after the restore is not the last case's page: {difference}")
    return failures


def compare(linux, windows):
    """(failures, known, notes): the differing records that must not differ,
    those that are known to (with the reason), and the texts of the
    differing notes."""
    failures, known, notes = [], [], []
    for name in sorted(set(linux) ^ set(windows)):
        side = "Linux" if name in linux else "Windows"
        failures.append(f"{name}: only in the {side} dump")
    for name in linux:
        if name not in windows:
            continue
        difference = describe_difference(linux[name], windows[name], "Linux", "Windows")
        if difference is None:
            continue
        if linux[name].kind == "N" and windows[name].kind == "N":
            notes.append((name, linux[name].text, windows[name].text))
            difference = "the texts differ (below)"
        reason = known_difference(name)
        if reason:
            known.append(f"{name}: {difference} (known: {reason})")
        else:
            failures.append(f"{name}: {difference}")
    return failures, known, notes


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    check_parser = sub.add_parser("check")
    check_parser.add_argument("dump")
    check_parser.add_argument("--sheet", required=True)
    compare_parser = sub.add_parser("compare")
    compare_parser.add_argument("linux_dump")
    compare_parser.add_argument("windows_dump")
    compare_parser.add_argument("--sheet")
    args = parser.parse_args()
    try:
        if args.command == "check":
            failures = check(read_dump(args.dump), args.sheet, args.dump)
            for line in failures:
                print(line)
            print(f"{args.dump}: {'every check holds' if not failures else f'{len(failures)} failed checks'}")
            return 1 if failures else 0
        return report_comparison(args.linux_dump, args.windows_dump, args.sheet)
    except DumpError as error:
        print(error, file=sys.stderr)
        return 2


def report_comparison(linux_path, windows_path, sheet_path):
    linux, windows = read_dump(linux_path), read_dump(windows_path)
    failures, known, notes = compare(linux, windows)
    cases = [name for name in linux if name.startswith("case.") and name.endswith(".page")]
    differing = {line.split(":", 1)[0] for line in failures}
    known_names = {line.split(":", 1)[0] for line in known}
    for name in linux:
        if not name.endswith(".table"):
            state = "DIFFERS" if name in differing else "known  " if name in known_names else "same   "
            print(f"{state} {name}")
    for line in failures:
        print(f"difference: {line}")
    for line in known:
        print(f"known difference: {line}")
    for name, linux_text, windows_text in notes:
        print(f"note {name}, the lines that differ:")
        linux_lines, windows_lines = linux_text.splitlines(), windows_text.splitlines()
        shown = 0
        for i in range(max(len(linux_lines), len(windows_lines))):
            a = linux_lines[i] if i < len(linux_lines) else "(none)"
            b = windows_lines[i] if i < len(windows_lines) else "(none)"
            if a != b and shown < 12:
                print(f"  line {i + 1}: Linux {a!r}; Windows {b!r}")
                shown += 1
    if sheet_path:
        for label, records in (("Linux", linux), ("Windows", windows)):
            for line in check(records, sheet_path, label):
                print(f"rules: {line}")
    print(f"{len(cases)} cases; {len(failures)} differing records, {len(known)} known differences")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
