"""X servers of their own, and the program's window seen from outside."""

import os
import subprocess

from testkit.checks import TIMEOUT, Failed, check, wait_for

TITLE = "Quorvel"


class Xvfb:
    """An X server on a display number it picks itself, so that parallel runs never collide."""

    def __enter__(self):
        read_end, write_end = os.pipe()
        # Without -noreset the server resets when its last client leaves, and a program that
        # connects meanwhile (while xdotool polls for its window) cannot open the display.
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24", "-noreset",
             "-nolisten", "tcp"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        # Xvfb writes the number once it accepts clients.
        with os.fdopen(read_end) as numbers:
            number = numbers.readline().strip()
        if not number:
            self.process.wait()
            raise Failed(f"Xvfb did not start (status {self.process.returncode})")
        os.environ["DISPLAY"] = ":" + number
        os.environ.pop("XAUTHORITY", None)
        return self

    def __exit__(self, *exception):
        self.process.terminate()
        self.process.wait()


def xdotool(*args):
    result = subprocess.run(["xdotool", *args], capture_output=True, text=True)
    return result.stdout.strip() if result.returncode == 0 else None


def visible(name):
    """The visible windows whose title matches the pattern `name`."""
    ids = xdotool("search", "--onlyvisible", "--name", name)
    return ids.split() if ids else []


def windows():
    """The visible windows titled TITLE."""
    return visible(f"^{TITLE}$")


def find_window(program, timeout=TIMEOUT, interval=0.02):
    """The first visible window titled TITLE. `program` (a Popen, or anything with poll() and
    returncode) must not end meanwhile; one with a stderr() method shows it in the failure."""
    def found():
        if program.poll() is not None:
            said = program.stderr() if callable(getattr(program, "stderr", None)) else ""
            raise Failed(f"the program ended early (status {program.returncode}):\n{said}")
        return next(iter(windows()), None)

    return wait_for(f"a window titled {TITLE!r}", found, timeout, interval)


def window_exists(window):
    return window in windows()


def client_size(window):
    # Without a window manager the X window is exactly the client area.
    shell = xdotool("getwindowgeometry", "--shell", window)
    check(shell is not None, f"cannot read the geometry of window {window}")
    values = dict(line.split("=", 1) for line in shell.splitlines())
    return int(values["WIDTH"]), int(values["HEIGHT"])


def close_window(close_tool, window):
    subprocess.run([close_tool, window], check=True)


def click(window, x, y):
    """A left click at (x, y) of `window`, as the user's: keys reach a page only after one."""
    subprocess.run(["xdotool", "mousemove", "--window", window, str(x), str(y), "click", "1"],
                   check=True)


def key(*keys):
    """Keys typed into whichever window has the focus."""
    subprocess.run(["xdotool", "key", *keys], check=True)


def focus(window):
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)


def press(window, *keys):
    """Keys typed into `window`, which gets the focus first."""
    focus(window)
    key(*keys)
