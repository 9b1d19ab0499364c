"""Failures, checks and waiting."""

import time

TIMEOUT = 30.0


class Failed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failed(message)


def wait_for(what, predicate, timeout=TIMEOUT, interval=0.02):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failed(f"timed out waiting for {what}")
        time.sleep(interval)


def quiet_until(next_item, marker, what):
    """What arrived before `marker`, which the page sends after the last thing that could still
    come: a check that something did not happen then rests on their order, never on a wait that
    a slow machine outlasts. `next_item(what)` gives the next report or line."""
    before = []
    while (item := next_item(what)) != marker:
        before.append(item)
    return before
