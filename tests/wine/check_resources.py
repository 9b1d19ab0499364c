#!/usr/bin/python3
"""Reads the Windows resources and imports back from the built executable.

Wine runs a program without looking at its manifest, so this is the only guard of the manifest,
the version block and the icon entries: every field is compared exactly.

Usage: check_resources.py EXE ICON_PNG VERSION PRODUCT_NAME COMPANY_NAME
"""
import os
import struct
import sys

import pefile

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
LANG_EN_US = 1033

MANIFEST = (
    '<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0"><dependency>'
    '<dependentAssembly><assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" '
    'version="6.0.0.0" processorArchitecture="*" publicKeyToken="6595b64144ccf1df" '
    'language="*"/></dependentAssembly></dependency></assembly>'
)

# What the user downloads, stripped as it is built: 1.2 MiB at most.
MAX_BYTES = 1_258_291

# DLLs every supported Windows installation carries; anything else would have to be shipped.
SYSTEM_DLLS = {
    "advapi32.dll", "bcrypt.dll", "comctl32.dll", "dwmapi.dll", "gdi32.dll", "kernel32.dll",
    "msvcrt.dll",
    "normaliz.dll", "ole32.dll", "oleaut32.dll", "shell32.dll", "shlwapi.dll", "user32.dll",
}

failures = []


def expect(what, actual, expected):
    if actual != expected:
        failures.append(f"{what}: expected {expected!r}, got {actual!r}")


def resources(pe):
    """Maps (type, id) to (language id, code page, bytes)."""
    found = {}
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return found
    for type_entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for id_entry in type_entry.directory.entries:
            for lang_entry in id_entry.directory.entries:
                data = lang_entry.data.struct
                key = (type_entry.id, id_entry.id)
                if key in found:
                    failures.append(f"resource {key} exists in more than one language")
                found[key] = (
                    lang_entry.id,
                    data.CodePage,
                    pe.get_data(data.OffsetToData, data.Size),
                )
    return found


def check_version_block(pe, version, product, company):
    major, minor, patch = (int(part) for part in version.split("."))
    if not getattr(pe, "VS_FIXEDFILEINFO", None) or not getattr(pe, "FileInfo", None):
        failures.append("the version resource could not be read")
        return
    fixed = pe.VS_FIXEDFILEINFO[0]
    expect("version signature", fixed.Signature, 0xFEEF04BD)
    expect("version structure version", fixed.StrucVersion, 0x00010000)
    for kind in ("File", "Product"):
        expect(f"{kind} version (high)", getattr(fixed, kind + "VersionMS"), major << 16 | minor)
        expect(f"{kind} version (low)", getattr(fixed, kind + "VersionLS"), patch << 16)
    expect("version flags mask", fixed.FileFlagsMask, 0x3F)
    expect("version flags", fixed.FileFlags, 0)
    expect("version operating system", fixed.FileOS, 0x00040004)
    expect("version file type", fixed.FileType, 1)
    expect("version file subtype", fixed.FileSubtype, 0)
    expect("version file date", (fixed.FileDateMS, fixed.FileDateLS), (0, 0))

    tables, translations = [], []
    for info in pe.FileInfo[0]:
        if info.Key == b"StringFileInfo":
            tables += [(t.LangID, list(t.entries.items())) for t in info.StringTable]
        elif info.Key == b"VarFileInfo":
            translations += [v.entry for v in info.Var]
        else:
            failures.append(f"unexpected version block child {info.Key!r}")
    text = version.encode()
    expect("version string tables", tables, [(b"000004b0", [
        (b"CompanyName", company.encode()),
        (b"FileDescription", product.encode()),
        (b"FileVersion", text),
        (b"ProductName", product.encode()),
        (b"ProductVersion", text),
    ])])
    expect("version translations", translations, [{b"Translation": "0x0000 0x04b0"}])


def check_imports(pe):
    pe.parse_data_directories(directories=[
        pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IMPORT"],
        pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT"],
    ])
    dlls = [e.dll.decode().lower() for e in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])]
    dlls += [e.dll.decode().lower() for e in getattr(pe, "DIRECTORY_ENTRY_DELAY_IMPORT", [])]
    if not dlls:
        failures.append("no imports found")
    for dll in dlls:
        if dll not in SYSTEM_DLLS:
            failures.append(f"imports {dll}, which is not a system DLL")


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    exe, icon_png, version, product, company = sys.argv[1:]
    with open(icon_png, "rb") as f:
        png = f.read()
    pe = pefile.PE(exe)

    expect("machine", pe.FILE_HEADER.Machine, pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"])
    expect("subsystem", pe.OPTIONAL_HEADER.Subsystem,
           pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"])
    # The main thread's stack: the usual 1 MiB reservation (the context is built on a thread of
    # its own with 8 MiB).
    expect("main thread's stack reservation", pe.OPTIONAL_HEADER.SizeOfStackReserve, 1 << 20)
    size = os.path.getsize(exe)
    print(f"{exe}: {size} bytes")
    if size > MAX_BYTES:
        failures.append(f"{size} bytes, over the bound of {MAX_BYTES}")

    found = resources(pe)
    expect("resource types and ids", sorted(found),
           [(RT_ICON, 1), (RT_GROUP_ICON, 32512), (RT_VERSION, 1), (RT_MANIFEST, 1)])
    for key, (language, code_page, _) in found.items():
        expect(f"language of resource {key}", language, LANG_EN_US)
        expect(f"code page of resource {key}", code_page, 0)

    if (RT_ICON, 1) in found:
        icon = found[(RT_ICON, 1)][2]
        if icon != png:
            failures.append(f"icon 1 ({len(icon)} bytes) is not {icon_png} ({len(png)} bytes)")
    if (RT_GROUP_ICON, 32512) in found:
        group = found[(RT_GROUP_ICON, 32512)][2]
        expect("icon group size", len(group), 20)
        if len(group) == 20:
            expect("icon group", struct.unpack("<HHHBBBBHHIH", group),
                   (0, 1, 1, 0, 0, 0, 0, 1, 32, len(png), 1))
    if (RT_MANIFEST, 1) in found:
        expect("manifest", found[(RT_MANIFEST, 1)][2].decode("utf-8", "replace"), MANIFEST)
    if (RT_VERSION, 1) in found:
        check_version_block(pe, version, product, company)

    check_imports(pe)

    for failure in failures:
        print(failure)
    if failures:
        sys.exit(1)
    print(f"{exe}: resources and imports as expected")


if __name__ == "__main__":
    main()
