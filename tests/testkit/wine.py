"""Windows programs under Wine with the stand-in runtime: paths, their environment and the
stand-in's transcript."""

import json
import os
import time

from testkit.checks import TIMEOUT, check

WINE_FOLDER = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "wine")
# Runs a Windows program in the checks' prefix: ["bash", RUN_IN_WINE, program, arguments...].
RUN_IN_WINE = os.path.join(WINE_FOLDER, "run_in_wine.sh")


def wine_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def standin_environment(runtime, transcript, wine_timeout, **variables):
    """This process's environment for a program that finds the stand-in runtime in `runtime` and
    has it write its transcript to `transcript`; run_in_wine.sh ends it after `wine_timeout` s."""
    return dict(os.environ, KESTRAV_WINE_TIMEOUT=str(wine_timeout),
                WEBVIEW2_BROWSER_EXECUTABLE_FOLDER=wine_path(runtime),
                KESTRAV_STANDIN_TRANSCRIPT=wine_path(transcript), **variables)


class Transcript:
    """The stand-in's transcript, one JSON entry a line, read as it grows; waits on it last
    `timeout` seconds."""

    def __init__(self, path, timeout=TIMEOUT):
        self.path = path
        self.timeout = timeout
        self.entries = []
        self.offset = 0

    def read(self):
        if os.path.exists(self.path):
            with open(self.path, encoding="utf-8") as file:
                file.seek(self.offset)
                for line in file:
                    if not line.endswith("\n"):
                        break
                    self.offset += len(line.encode("utf-8"))
                    self.entries.append(json.loads(line))
        return self.entries

    def reports(self):
        return [e["body"] for e in self.read() if e.get("event") == "report"]

    def wait(self, what, predicate, program):
        deadline = time.monotonic() + self.timeout
        while True:
            for entry in self.read():
                if predicate(entry):
                    return entry
            if program is not None:
                check(program.poll() is None, f"the program ended (status {program.returncode}) "
                      f"before {what}")
            check(time.monotonic() < deadline, f"timed out waiting for {what}")
            time.sleep(0.05)

    def next_report(self, what, program, seen):
        """The first report after the `seen` ones."""
        entry = self.wait(what, lambda e: e.get("event") == "report" and id(e) not in seen,
                          program)
        seen.add(id(entry))
        return entry["body"]
