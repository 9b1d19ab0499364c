"""The program under test: its environment, its output and its exit."""

import argparse
import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from testkit.checks import TIMEOUT, Failed, check
from testkit.x11 import Xvfb


def home_environment(home, **environment):
    """This process's environment with the program's data, cache and settings in `home`; a
    variable given as None is left out."""
    env = dict(os.environ)
    env["NO_AT_BRIDGE"] = "1"
    env["XDG_CACHE_HOME"] = os.path.join(home, "cache")
    env["XDG_DATA_HOME"] = os.path.join(home, "data")
    env["XDG_CONFIG_HOME"] = os.path.join(home, "config")
    for name, value in environment.items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    return env


# Every program started by this process, for the record of a failed case.
STARTED = []


class Program:
    def __init__(self, argv, home, working_folder=None, **environment):
        STARTED.append(self)
        self.argv = argv
        env = home_environment(home, **environment)
        self.data_home = env["XDG_DATA_HOME"]
        self.stderr_file = tempfile.TemporaryFile()
        self.lines = queue.Queue()
        self.process = subprocess.Popen(argv, env=env, cwd=working_folder, stdout=subprocess.PIPE,
                                        stderr=self.stderr_file, text=True)
        threading.Thread(target=self._read_lines, daemon=True).start()

    def _read_lines(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))

    def next_line(self, what, timeout=TIMEOUT):
        try:
            return self.lines.get(timeout=timeout)
        except queue.Empty:
            raise Failed(f"the program printed nothing more while waiting for {what}") from None

    def wait_line(self, wanted, timeout=TIMEOUT):
        """Skips printed lines until one equals `wanted`; returns the lines skipped."""
        deadline = time.monotonic() + timeout
        seen = []
        while True:
            try:
                line = self.lines.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                raise Failed(f"the program never printed {wanted!r}; it printed {seen}") from None
            if line == wanted:
                return seen
            seen.append(line)

    def poll(self):
        return self.process.poll()

    @property
    def returncode(self):
        return self.process.returncode

    def running(self):
        return self.process.poll() is None

    def wait_exit(self, timeout=TIMEOUT):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failed("the program did not end after its window was closed") from None

    def stderr(self):
        self.stderr_file.seek(0)
        return self.stderr_file.read().decode(errors="replace")

    def kill(self):
        if self.running():
            self.process.kill()
            self.process.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.kill()


def expect_failure_report(program, location_pattern, message):
    """Status 101 and nothing on standard error but the start-up failure report of thread main."""
    code = program.wait_exit()
    report = program.stderr()
    check(code == 101, f"exit status {code}, expected 101; standard error:\n{report}")
    pattern = (rf"\nthread 'main' \(\d+\) panicked at {location_pattern}:\n"
               rf"{re.escape(message)}\nnote: [^\n]*\n")
    check(re.fullmatch(pattern, report), f"standard error was:\n{report!r}")


def expect_clean_exit(program):
    code = program.wait_exit()
    check(code == 0, f"exit status {code}, expected 0; standard error:\n{program.stderr()}")
    check("panicked" not in program.stderr(), f"failure report:\n{program.stderr()}")


def keep_failed(folder, home):
    """Copies `home` into `folder` and writes each program's standard error beside it."""
    shutil.copytree(home, os.path.join(folder, "home"), symlinks=True,
                    ignore=shutil.ignore_patterns("*.sock", "SingletonSocket"),
                    dirs_exist_ok=True, ignore_dangling_symlinks=True)
    for number, program in enumerate(STARTED, 1):
        with open(os.path.join(folder, f"stderr-{number}.txt"), "w") as out:
            out.write(" ".join(program.argv) + "\n\n" + program.stderr())


def run_case(cases, args):
    """Runs cases[args.case] on an X server of its own with a fresh home; the exit status. A
    failed case leaves its home and each program's standard error in failed-<case>/ of the
    working folder (under CTest the test's build folder, build/linux/tests/e2e/)."""
    kept = os.path.abspath(f"failed-{args.case}")
    shutil.rmtree(kept, ignore_errors=True)
    # The engine's helper processes may still be writing there for a moment after the program.
    with tempfile.TemporaryDirectory(prefix="kestrav-e2e-", ignore_cleanup_errors=True) as home:
        try:
            with Xvfb():
                cases[args.case](args, home)
        except Exception as failure:
            try:
                keep_failed(kept, home)
            except (OSError, shutil.Error) as error:
                print(f"could not keep all of the failed case: {error}", file=sys.stderr)
            if not isinstance(failure, Failed):
                raise
            print(f"FAILED {args.case}: {failure}\n(its home and standard error: {kept})",
                  file=sys.stderr)
            return 1
    print(f"passed {args.case}")
    return 0


def case_main(cases, required=(), optional=None):
    """The exit status of run_case for the case --case names. Every case is given --host and
    --close-tool, and the options named in `required`; `optional` maps each option it may be given
    to its help."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--case", choices=cases, required=True)
    for name in ("host", "close-tool", *required):
        parser.add_argument("--" + name, required=True)
    for name, text in (optional or {}).items():
        parser.add_argument("--" + name, help=text)
    return run_case(cases, parser.parse_args())
