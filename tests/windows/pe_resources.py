"""Reads the resources of a 32-bit PE file: the resource directory tree, the
string tables and the version block.

Every read is bounds-checked: a malformed file raises PeFormatError with what
was wrong, never an IndexError from deep inside or a silently short result.
"""

import struct

RT_BITMAP = 2
RT_STRING = 6
RT_VERSION = 16

PE32_MAGIC = 0x10B
RESOURCE_DIRECTORY_INDEX = 2
VS_FIXEDFILEINFO_SIGNATURE = 0xFEEF04BD


class PeFormatError(Exception):
    pass


class _Reader:
    def __init__(self, data):
        self.data = data

    def unpack(self, fmt, offset, what):
        size = struct.calcsize(fmt)
        if offset < 0 or offset + size > len(self.data):
            raise PeFormatError(f"{what} at offset {offset:#x} lies outside the file ({len(self.data)} bytes)")
        return struct.unpack_from(fmt, self.data, offset)

    def bytes(self, offset, size, what):
        if offset < 0 or size < 0 or offset + size > len(self.data):
            raise PeFormatError(f"{what} ({size} bytes at {offset:#x}) lies outside the file")
        return self.data[offset:offset + size]


class PeFile:
    """The headers and section table of a PE32 image, enough to find data by RVA."""

    def __init__(self, data):
        self.reader = _Reader(data)
        if self.reader.bytes(0, 2, "DOS signature") != b"MZ":
            raise PeFormatError("no MZ signature")
        (pe_offset,) = self.reader.unpack("<I", 0x3C, "PE header offset")
        if self.reader.bytes(pe_offset, 4, "PE signature") != b"PE\0\0":
            raise PeFormatError("no PE signature")
        coff = pe_offset + 4
        self.machine, section_count, _, _, _, optional_size, self.characteristics = \
            self.reader.unpack("<HHIIIHH", coff, "COFF header")
        optional = coff + 20
        (self.magic,) = self.reader.unpack("<H", optional, "optional header magic")
        if self.magic != PE32_MAGIC:
            raise PeFormatError(f"optional header magic {self.magic:#x} is not PE32")
        (directory_count,) = self.reader.unpack("<I", optional + 92, "data directory count")
        if directory_count <= RESOURCE_DIRECTORY_INDEX:
            raise PeFormatError("no resource directory entry")
        self.resource_rva, self.resource_size = self.reader.unpack(
            "<II", optional + 96 + 8 * RESOURCE_DIRECTORY_INDEX, "resource data directory")
        self.sections = []
        table = optional + optional_size
        for index in range(section_count):
            name, virtual_size, rva, raw_size, raw_offset = self.reader.unpack(
                "<8sIIII", table + 40 * index, f"section header {index}")
            self.sections.append((name.rstrip(b"\0").decode("ascii", "replace"),
                                  rva, max(virtual_size, raw_size), raw_offset, raw_size))

    def offset_of(self, rva, size):
        """File offset of `size` bytes at `rva`, which must lie in one section's file data."""
        for _, start, span, raw_offset, raw_size in self.sections:
            if start <= rva and rva + size <= start + min(span, raw_size):
                return raw_offset + (rva - start)
        raise PeFormatError(f"{size} bytes at RVA {rva:#x} are not inside any section's file data")

    def data_at(self, rva, size, what):
        return self.reader.bytes(self.offset_of(rva, size), size, what)

    def resources(self):
        """Every resource as {(type, name, language): bytes}. Types and names
        are ints for numeric ids and upper-case strings for named ones."""
        if self.resource_rva == 0 or self.resource_size == 0:
            return {}
        root = self.offset_of(self.resource_rva, self.resource_size)
        tree = _ResourceTree(self, root, self.resource_size)
        found = {}
        for type_id, type_dir in tree.entries(0, "type"):
            names = tree.subdirectory(type_dir, f"names of type {type_id!r}")
            for name_id, name_dir in tree.entries(names, f"names of type {type_id!r}"):
                languages = tree.subdirectory(name_dir, f"languages of {type_id!r}/{name_id!r}")
                for language, data_entry in tree.entries(languages, f"languages of {type_id!r}/{name_id!r}"):
                    found[(type_id, name_id, language)] = tree.leaf(data_entry)
        return found


class _ResourceTree:
    """The three-level resource directory; offsets inside it are relative to
    its root and the flag bit 0x80000000 marks subdirectories and names."""

    def __init__(self, pe, root, size):
        self.pe = pe
        self.root = root
        self.size = size

    def _at(self, relative, length, what):
        if relative < 0 or relative + length > self.size:
            raise PeFormatError(f"{what} at resource offset {relative:#x} lies outside the resource section")
        return self.root + relative

    def _name(self, relative):
        at = self._at(relative, 2, "resource name length")
        (length,) = self.pe.reader.unpack("<H", at, "resource name length")
        raw = self.pe.reader.bytes(self._at(relative + 2, 2 * length, "resource name"), 2 * length, "resource name")
        return raw.decode("utf-16-le").upper()

    def entries(self, directory, what):
        at = self._at(directory, 16, f"directory of {what}")
        named, numbered = self.pe.reader.unpack("<HH", at + 12, f"directory of {what}")
        for index in range(named + numbered):
            entry_at = self._at(directory + 16 + 8 * index, 8, f"entry {index} of {what}")
            name_field, target = self.pe.reader.unpack("<II", entry_at, f"entry {index} of {what}")
            key = self._name(name_field & 0x7FFFFFFF) if name_field & 0x80000000 else name_field
            yield key, target

    @staticmethod
    def subdirectory(target, what):
        if not target & 0x80000000:
            raise PeFormatError(f"the entry for {what} points to data instead of a directory")
        return target & 0x7FFFFFFF

    def leaf(self, target):
        if target & 0x80000000:
            raise PeFormatError("a language entry points to a directory instead of data")
        at = self._at(target, 16, "resource data entry")
        rva, size, _, _ = self.pe.reader.unpack("<IIII", at, "resource data entry")
        return self.pe.data_at(rva, size, "resource data")


def string_table_block(data):
    """The 16 strings of one RT_STRING block: each a count of UTF-16 units and
    the units, with no terminator."""
    reader = _Reader(data)
    strings = []
    offset = 0
    for _ in range(16):
        (length,) = reader.unpack("<H", offset, "string length")
        strings.append(reader.bytes(offset + 2, 2 * length, "string").decode("utf-16-le"))
        offset += 2 + 2 * length
    return strings


def string_resource(resources, string_id):
    """String `string_id` of the module: block id // 16 + 1 holds it, at
    position id % 16. Returns {language: text} of every block found."""
    block = string_id // 16 + 1
    return {language: string_table_block(data)[string_id % 16]
            for (kind, name, language), data in resources.items()
            if kind == RT_STRING and name == block}


def _align4(value):
    return (value + 3) & ~3


def _version_node(reader, offset, end):
    """One node of a version block: length, value length, type (1 text, 0
    binary), a NUL-terminated UTF-16 key, then the value and the children,
    each starting on a 32-bit boundary."""
    length, value_length, value_type = reader.unpack("<HHH", offset, "version node header")
    if length < 6 or offset + length > end:
        raise PeFormatError(f"version node at {offset:#x} has an impossible length {length}")
    node_end = offset + length
    key_at = offset + 6
    key_units = []
    position = key_at
    while True:
        (unit,) = reader.unpack("<H", position, "version node key")
        position += 2
        if unit == 0:
            break
        key_units.append(unit)
        if position >= node_end:
            raise PeFormatError("version node key runs past its node")
    key = struct.pack(f"<{len(key_units)}H", *key_units).decode("utf-16-le")
    value_at = _align4(position)
    value_size = 2 * value_length if value_type == 1 else value_length
    if value_at + value_size > node_end:
        raise PeFormatError(f"value of version node {key!r} runs past its node")
    value = reader.bytes(value_at, value_size, f"value of {key!r}")
    children = []
    child = _align4(value_at + value_size)
    while child < node_end:
        node = _version_node(reader, child, node_end)
        children.append(node)
        child = _align4(child + node["length"])
    return {"key": key, "type": value_type, "value": value, "children": children, "length": length}


def version_info(data):
    """The version block as {"fixed": {...}, "strings": {language: {name: text}},
    "translations": [(language, codepage), ...]}."""
    reader = _Reader(data)
    root = _version_node(reader, 0, len(data))
    if root["key"] != "VS_VERSION_INFO":
        raise PeFormatError(f"version block starts with {root['key']!r}")
    fixed_fields = struct.unpack_from("<13I", root["value"]) if len(root["value"]) >= 52 else None
    if fixed_fields is None or fixed_fields[0] != VS_FIXEDFILEINFO_SIGNATURE:
        raise PeFormatError("no VS_FIXEDFILEINFO in the version block")
    (_, _, file_ms, file_ls, product_ms, product_ls, flags_mask, flags, file_os, file_type,
     file_subtype, _, _) = fixed_fields

    def split(ms, ls):
        return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    result = {
        "fixed": {
            "file_version": split(file_ms, file_ls),
            "product_version": split(product_ms, product_ls),
            "flags_mask": flags_mask,
            "flags": flags,
            "file_os": file_os,
            "file_type": file_type,
            "file_subtype": file_subtype,
        },
        "strings": {},
        "translations": [],
    }
    for child in root["children"]:
        if child["key"] == "StringFileInfo":
            for table in child["children"]:
                result["strings"][table["key"]] = {
                    entry["key"]: entry["value"].decode("utf-16-le").rstrip("\0")
                    for entry in table["children"]}
        elif child["key"] == "VarFileInfo":
            for var in child["children"]:
                if var["key"] == "Translation":
                    words = var["value"]
                    result["translations"] += [struct.unpack_from("<HH", words, i)
                                               for i in range(0, len(words) - 3, 4)]
    return result
