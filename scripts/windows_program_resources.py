#!/usr/bin/env python3
"""Reads a Windows program's own resources, as the installer's build takes them from the program it packs.

    windows_program_resources.py version PROGRAM      prints the file version of its version information
                                                      (major.minor.patch; a build number other than 0 is
                                                      printed as a fourth part)
    windows_program_resources.py icon PROGRAM OUTPUT  writes its first icon group as an .ico file and prints
                                                      the sizes it holds ("16 24 32 ... 256")

Exits 1 with one line naming what the program lacks (not a PE file, no resources, no version information, no
icon).
"""
import struct
import sys

RT_ICON = 3
RT_GROUP_ICON = 14
RT_VERSION = 16
FIXED_FILE_INFO_SIGNATURE = 0xFEEF04BD


class Missing(Exception):
    pass


class Program:
    def __init__(self, path):
        with open(path, "rb") as file:
            self.data = file.read()
        self.path = path
        if self.data[:2] != b"MZ" or len(self.data) < 0x40:
            raise Missing(f"{path} is not a Windows program")
        pe = self.u32(0x3C)
        if self.data[pe:pe + 4] != b"PE\0\0":
            raise Missing(f"{path} is not a Windows program")
        sections, optional_size = struct.unpack_from("<2xH12xH", self.data, pe + 4)
        optional = pe + 24
        magic = self.u16(optional)
        directories = optional + {0x10B: 96, 0x20B: 112}.get(magic, -1)
        if directories < optional:
            raise Missing(f"{path} has an optional header of an unknown kind")
        resource_rva, resource_size = struct.unpack_from("<II", self.data, directories + 2 * 8)
        self.sections = [struct.unpack_from("<8xIIII", self.data, optional + optional_size + 40 * i)
                         for i in range(sections)]
        if resource_size == 0:
            raise Missing(f"{path} holds no resources")
        self.resources = self.offset(resource_rva)

    def u16(self, at):
        return struct.unpack_from("<H", self.data, at)[0]

    def u32(self, at):
        return struct.unpack_from("<I", self.data, at)[0]

    def offset(self, rva):
        for virtual_size, virtual_address, raw_size, raw_offset in self.sections:
            if virtual_address <= rva < virtual_address + max(virtual_size, raw_size):
                return raw_offset + rva - virtual_address
        raise Missing(f"{self.path}: address {rva:#x} lies in no section")

    def entries(self, directory):
        """The (id, offset, is_directory) entries of a resource directory; named entries carry id None."""
        named, numbered = struct.unpack_from("<12xHH", self.data, self.resources + directory)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", self.data, self.resources + directory + 16 + 8 * i)
            yield (None if name & 0x80000000 else name), target & 0x7FFFFFFF, bool(target & 0x80000000)

    def first_leaf(self, directory):
        for _, target, is_directory in self.entries(directory):
            if not is_directory:
                rva, size = struct.unpack_from("<II", self.data, self.resources + target)
                start = self.offset(rva)
                return self.data[start:start + size]
            leaf = self.first_leaf(target)
            if leaf is not None:
                return leaf
        return None

    def resource(self, kind, number=None):
        """The data of the first resource of a kind (of a given numbered id when number is given)."""
        for type_id, type_dir, _ in self.entries(0):
            if type_id != kind:
                continue
            for name_id, name_dir, is_directory in self.entries(type_dir):
                if number is None or name_id == number:
                    return self.first_leaf(name_dir) if is_directory else None
        return None


def version(program):
    data = program.resource(RT_VERSION)
    at = -1 if data is None else data.find(struct.pack("<I", FIXED_FILE_INFO_SIGNATURE))
    if at < 0:
        raise Missing(f"{program.path} holds no version information")
    most, least = struct.unpack_from("<8xII", data, at)
    parts = [most >> 16, most & 0xFFFF, least >> 16, least & 0xFFFF]
    return ".".join(str(part) for part in (parts if parts[3] else parts[:3]))


def icon(program, output):
    group = program.resource(RT_GROUP_ICON)
    if group is None or len(group) < 6:
        raise Missing(f"{program.path} holds no icon")
    count = struct.unpack_from("<4xH", group)[0]
    entries, images, sizes = [], [], []
    offset = 6 + 16 * count
    for i in range(count):
        width, height, colours, planes, bits, _, number = struct.unpack_from("<BBBxHHIH", group, 6 + 14 * i)
        image = program.resource(RT_ICON, number)
        if image is None:
            raise Missing(f"{program.path}: its icon names an image ({number}) it does not hold")
        entries.append(struct.pack("<BBBxHHII", width, height, colours, planes, bits, len(image), offset))
        images.append(image)
        sizes.append(width or 256)
        offset += len(image)
    with open(output, "wb") as file:
        file.write(struct.pack("<HHH", 0, 1, count) + b"".join(entries) + b"".join(images))
    return " ".join(str(size) for size in sizes)


def main(arguments):
    if len(arguments) < 2 or (arguments[0], len(arguments)) not in (("version", 2), ("icon", 3)):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        program = Program(arguments[1])
        print(version(program) if arguments[0] == "version" else icon(program, arguments[2]))
    except (Missing, OSError, struct.error) as fault:
        print(f"windows_program_resources.py: {fault}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
