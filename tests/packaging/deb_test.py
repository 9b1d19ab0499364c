#!/usr/bin/env python3
"""The Debian package read back: its control fields and file list, lintian with no error, the
desktop entry and the AppStream metainfo valid; then the program of an unpacked copy runs under
an X server of its own, shows its window and ends with 0 when the window is closed.
"""

import argparse
import os
import subprocess
import sys
import tempfile

from testkit.checks import Failed, check
from testkit.program import Program, expect_clean_exit
from testkit.x11 import Xvfb, client_size, close_window, find_window


def run(*argv):
    return subprocess.run(argv, capture_output=True, text=True)


def check_control(deb, version, arch):
    fields = {}
    for name in ("Package", "Version", "Architecture", "Maintainer", "Depends", "Installed-Size",
                 "Section", "Priority", "Description"):
        fields[name] = run("dpkg-deb", "--field", deb, name).stdout.strip()
    check(fields["Package"] == "quorvel", f"Package: {fields['Package']}")
    check(fields["Version"] == version, f"Version: {fields['Version']}")
    check(fields["Architecture"] == arch, f"Architecture: {fields['Architecture']}")
    check(fields["Maintainer"].startswith("Quorvel Team <"), f"Maintainer: {fields['Maintainer']}")
    check(fields["Description"].startswith("A native desktop app for Quorvel\n"),
          f"Description: {fields['Description']}")
    # Computed from the program's libraries, so the engine and the toolkit are among them.
    depends = [d.strip().split(" ")[0] for d in fields["Depends"].split(",")]
    for library in ("libc6", "libgtk-3-0", "libwebkit2gtk-4.1-0"):
        check(library in depends, f"Depends lacks {library}: {fields['Depends']}")
    check(int(fields["Installed-Size"]) > 0, f"Installed-Size: {fields['Installed-Size']}")


def check_files(deb, app_id):
    listing = run("dpkg-deb", "--contents", deb).stdout.splitlines()
    files = sorted(line.split()[-1].lstrip(".") for line in listing if not line.startswith("d"))
    icons = [f"/usr/share/icons/hicolor/{s}x{s}/apps/quorvel.png" for s in (32, 128, 256)]
    expected = sorted([
        "/usr/bin/quorvel",
        f"/usr/share/applications/{app_id}.desktop",
        f"/usr/share/metainfo/{app_id}.metainfo.xml",
        "/usr/share/doc/quorvel/changelog.gz",
        "/usr/share/doc/quorvel/copyright",
        "/usr/share/man/man1/quorvel.1.gz",
        *icons,
    ])
    check(files == expected, f"package files {files}, expected {expected}")
    owners = {line.split()[1] for line in listing}
    check(owners == {"root/root"}, f"file owners {owners}")
    # Made under umask 022 whatever the builder's: every folder readable and searchable by all.
    folder_modes = {line.split()[-1]: line.split()[0] for line in listing if line.startswith("d")}
    check(set(folder_modes.values()) == {"drwxr-xr-x"}, f"folder modes {folder_modes}")
    file_modes = {line.split()[-1]: line.split()[0] for line in listing if not line.startswith("d")}
    check(file_modes.pop("./usr/bin/quorvel") == "-rwxr-xr-x" and
          set(file_modes.values()) == {"-rw-r--r--"}, f"file modes {file_modes}")


def check_validators(deb, unpacked, app_id):
    lintian = run("lintian", "--fail-on", "error", "--tag-display-limit", "0", deb)
    check(lintian.returncode == 0, f"lintian reports errors:\n{lintian.stdout}{lintian.stderr}")
    desktop = run("desktop-file-validate",
                  os.path.join(unpacked, f"usr/share/applications/{app_id}.desktop"))
    check(desktop.returncode == 0 and not desktop.stdout.strip(),
          f"desktop-file-validate:\n{desktop.stdout}{desktop.stderr}")
    metainfo = run("appstreamcli", "validate", "--no-net",
                   os.path.join(unpacked, f"usr/share/metainfo/{app_id}.metainfo.xml"))
    check(metainfo.returncode == 0, f"appstreamcli validate:\n{metainfo.stdout}{metainfo.stderr}")
    return lintian.stdout


def check_runs(unpacked, close_tool, home):
    program = Program(["unshare", "-n", os.path.join(unpacked, "usr/bin/quorvel")], home)
    try:
        window = find_window(program)
        size = client_size(window)
        check(size == (1200, 800), f"client area {size}, expected (1200, 800)")
        close_window(close_tool, window)
        expect_clean_exit(program)
    finally:
        program.kill()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--deb", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--app-id", required=True)
    parser.add_argument("--close-tool", required=True)
    args = parser.parse_args()
    arch = run("dpkg", "--print-architecture").stdout.strip()
    with tempfile.TemporaryDirectory(prefix="kestrav-deb-", ignore_cleanup_errors=True) as home:
        unpacked = os.path.join(home, "unpacked")
        try:
            check_control(args.deb, args.version, arch)
            check_files(args.deb, args.app_id)
            subprocess.run(["dpkg-deb", "--extract", args.deb, unpacked], check=True)
            remarks = check_validators(args.deb, unpacked, args.app_id)
            with Xvfb():
                check_runs(unpacked, args.close_tool, home)
        except Failed as failure:
            print(f"FAILED: {failure}", file=sys.stderr)
            return 1
    if remarks.strip():
        print(f"lintian's remarks (no errors):\n{remarks}")
    print("Debian package: fields, files, lintian, desktop entry, metainfo and a run as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
