#!/usr/bin/python3
"""Reads the setup program's resources back: a 64-bit program whose icon is the product's logo
(the PNG kept whole) and whose version block names the product, its publisher and version.

Usage: check_setup_resources.py SETUP ICON_PNG VERSION PRODUCT_NAME PUBLISHER
"""
import sys

import pefile

RT_ICON = 3


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    setup, icon_png, version, product, publisher = sys.argv[1:]
    with open(icon_png, "rb") as f:
        png = f.read()
    pe = pefile.PE(setup)
    failures = []
    if pe.FILE_HEADER.Machine != pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"]:
        failures.append(f"machine {pe.FILE_HEADER.Machine:#x}, expected x86-64")

    icons = [
        pe.get_data(lang.data.struct.OffsetToData, lang.data.struct.Size)
        for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries if kind.id == RT_ICON
        for entry in kind.directory.entries for lang in entry.directory.entries
    ]
    if icons != [png]:
        failures.append(f"icons of {[len(i) for i in icons]} bytes, expected the logo only")

    strings = {}
    for info in getattr(pe, "FileInfo", [[]])[0]:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    expected = {"ProductName": product, "CompanyName": publisher,
                "FileDescription": f"{product} Setup", "ProductVersion": version,
                "FileVersion": version}
    for key, value in expected.items():
        if strings.get(key) != value:
            failures.append(f"version block {key} is {strings.get(key)!r}, expected {value!r}")

    for failure in failures:
        print(f"FAILED: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
