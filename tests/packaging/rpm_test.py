#!/usr/bin/env python3
"""The RPM package read back: its header fields, file list and modes, requirements, and the
desktop entry it installs, unpacked with rpm2cpio and validated. rpmlint: a copy signed by
sign_rpm.sh with a throw-away OpenPGP key has no error, and the package as made, unsigned, has
only the missing signature.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

from testkit.checks import Failed, check


SIGN_RPM = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging", "linux",
                        "sign_rpm.sh")


def run(*argv, **kwargs):
    return subprocess.run(argv, capture_output=True, text=True, **kwargs)


def query(rpm, form):
    result = run("rpm", "-qp", "--nosignature", "--queryformat", form, rpm)
    check(result.returncode == 0, f"rpm -qp {form}: {result.stderr}")
    return result.stdout


def check_header(rpm, version, arch):
    fields = dict(zip(["name", "version", "release", "arch", "summary", "license"],
                      query(rpm, "%{NAME}\n%{VERSION}\n%{RELEASE}\n%{ARCH}\n%{SUMMARY}\n"
                                 "%{LICENSE}\n").splitlines()))
    expected = {"name": "quorvel", "version": version, "release": "1", "arch": arch,
                "summary": "A native desktop app for Quorvel",
                "license": "LicenseRef-Proprietary AND MIT"}
    check(fields == expected, f"header {fields}, expected {expected}")


def check_files(rpm, app_id):
    modes = {}
    for line in query(rpm, "[%{FILEMODES:perms} %{FILEUSERNAME}:%{FILEGROUPNAME} %{FILENAMES}\n]") \
            .splitlines():
        perms, owner, name = line.split(" ", 2)
        modes[name] = (perms, owner)
    icons = [f"/usr/share/icons/hicolor/{s}x{s}/apps/quorvel.png" for s in (32, 128, 256)]
    expected = {
        "/usr/bin/quorvel": ("-rwxr-xr-x", "root:root"),
        **{path: ("-rw-r--r--", "root:root") for path in [
            f"/usr/share/applications/{app_id}.desktop",
            f"/usr/share/metainfo/{app_id}.metainfo.xml",
            "/usr/share/licenses/quorvel/copyright",
            "/usr/share/man/man1/quorvel.1.gz",
            *icons]},
    }
    check(modes == expected, f"files {modes}, expected {expected}")


def check_requirements(rpm):
    requires = set(query(rpm, "[%{REQUIRENAME}\n]").splitlines())
    # RPM's names for the libraries the program links, read from the program by rpmbuild.
    for library in ("libc.so.6()(64bit)", "libgtk-3.so.0()(64bit)",
                    "libwebkit2gtk-4.1.so.0()(64bit)", "libjavascriptcoregtk-4.1.so.0()(64bit)"):
        check(library in requires, f"requirements lack {library}: {sorted(requires)}")
    debian_names = {r for r in requires if r.startswith(("libgtk-3-0", "libwebkit2gtk-4.1-0"))}
    check(not debian_names, f"Debian package names among the requirements: {debian_names}")


def rpmlint_errors(rpm, home):
    lint = run("rpmlint", rpm, env={**os.environ, "HOME": home})
    errors = [line for line in lint.stdout.splitlines() if ": E: " in line]
    check(lint.stdout.strip(), f"rpmlint said nothing: {lint.stderr}")
    return errors, lint.stdout


def check_rpmlint(rpm, folder):
    # A throw-away key, known to gpg and to an RPM database of the check's own, which rpmlint
    # reads through the macros in its HOME.
    home = os.path.join(folder, "home")
    gnupg = os.path.join(folder, "gnupg")
    database = os.path.join(folder, "rpmdb")
    os.makedirs(home)
    os.makedirs(gnupg, mode=0o700)
    with open(os.path.join(home, ".rpmmacros"), "w", encoding="utf-8") as f:
        f.write(f"%_dbpath {database}\n")
    env = {**os.environ, "GNUPGHOME": gnupg, "HOME": home}
    name = "Kestrav Test Packager"
    made = run("gpg", "--batch", "--passphrase", "", "--quick-gen-key",
               f"{name} <packages@example.invalid>", "rsa2048", "sign", "never", env=env)
    check(made.returncode == 0, f"gpg could not make a key: {made.stderr}")
    public_key = os.path.join(folder, "key.asc")
    with open(public_key, "w", encoding="utf-8") as f:
        subprocess.run(["gpg", "--armor", "--export", name], stdout=f, env=env, check=True)
    imported = run("rpm", "--dbpath", database, "--import", public_key)
    check(imported.returncode == 0, f"rpm --import: {imported.stderr}")

    signed = os.path.join(folder, os.path.basename(rpm))
    shutil.copy(rpm, signed)
    sign = run("bash", SIGN_RPM, signed, env={**env, "QUORVEL_RPM_SIGNING_KEY": name})
    check(sign.returncode == 0, f"sign_rpm.sh: {sign.stderr}")
    verified = run("rpm", "--dbpath", database, "-K", signed)
    check(verified.returncode == 0 and "signatures OK" in verified.stdout,
          f"rpm -K of the signed package: {verified.stdout}{verified.stderr}")

    subprocess.run(["gpgconf", "--kill", "gpg-agent"], env=env, check=False)

    errors, remarks = rpmlint_errors(signed, home)
    check(not errors, f"rpmlint reports errors on the signed package:\n{remarks}")
    errors, _ = rpmlint_errors(rpm, home)
    check([e.split(": E: ")[1] for e in errors] == ["no-signature"],
          f"rpmlint's errors on the unsigned package: {errors}")
    return remarks


def check_desktop_entry(rpm, app_id, folder):
    unpack = subprocess.run(f"rpm2cpio '{rpm}' | cpio -idm --quiet", shell=True, cwd=folder,
                            capture_output=True, text=True)
    check(unpack.returncode == 0, f"rpm2cpio: {unpack.stderr}")
    desktop = os.path.join(folder, f"usr/share/applications/{app_id}.desktop")
    validate = run("desktop-file-validate", desktop)
    check(validate.returncode == 0 and not validate.stdout.strip(),
          f"desktop-file-validate:\n{validate.stdout}{validate.stderr}")
    with open(desktop, encoding="utf-8") as f:
        entry = dict(line.split("=", 1) for line in f.read().splitlines() if "=" in line)
    for key, value in {"Name": "Quorvel", "Exec": "quorvel", "Icon": "quorvel",
                       "Type": "Application"}.items():
        check(entry.get(key) == value, f"desktop entry {key}={entry.get(key)}, expected {value}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rpm", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--app-id", required=True)
    args = parser.parse_args()
    arch = run("uname", "-m").stdout.strip()
    with tempfile.TemporaryDirectory(prefix="kestrav-rpm-", ignore_cleanup_errors=True) as folder:
        try:
            check_header(args.rpm, args.version, arch)
            check_files(args.rpm, args.app_id)
            check_requirements(args.rpm)
            remarks = check_rpmlint(args.rpm, folder)
            check_desktop_entry(args.rpm, args.app_id, folder)
        except Failed as failure:
            print(f"FAILED: {failure}", file=sys.stderr)
            return 1
    print(f"rpmlint's remarks on the signed package (no errors):\n{remarks}")
    print("RPM package: header, files, requirements, rpmlint and desktop entry as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
