"""A case's page server and program, ended however the case ends."""

import contextlib

from testkit.checks import TIMEOUT
from testkit.program import Program, expect_clean_exit
from testkit.server import Server
from testkit.x11 import close_window, find_window


@contextlib.contextmanager
def shown(host, home, pages, path="/", extra=(), **options):
    """A server of `pages` and `host` showing its `path`, given `extra` arguments and the
    Program `options`: (server, program). The program is killed and the server closed when the
    block ends."""
    with Server(pages) as server, Program([host, server.origin + path, *extra], home,
                                          **options) as program:
        yield server, program


@contextlib.contextmanager
def closed_cleanly(close, program, timeout=TIMEOUT, interval=0.02):
    """The program's window, once it is up. When the block has passed, the window is closed by
    a real close request and the program must end with status 0 and no failure report. `close`
    is the tool that asks a window to close, or a function of the window that does."""
    window = find_window(program, timeout, interval)
    yield window
    if callable(close):
        close(window)
    else:
        close_window(close, window)
    expect_clean_exit(program)
