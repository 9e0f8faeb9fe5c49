#!/usr/bin/python3
"""Presses a push button of a running program through AT-SPI, as a screen reader's
user does: the first push button named NAME, by its "Press" action.

Usage: press_button.py APPLICATION_NAME NAME [SECONDS]
Waits up to SECONDS (default 60) for the button to appear."""
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# This version's Python binding marks the action calls deprecated but has no other way.
warnings.filterwarnings("ignore", category=DeprecationWarning)


def find_button(node, name):
    if node.get_role() == Atspi.Role.PUSH_BUTTON and node.get_name() == name:
        return node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        found = find_button(child, name) if child is not None else None
        if found is not None:
            return found
    return None


def find(application, name):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is not None and app.get_name() == application:
                found = find_button(app, name)
                if found is not None:
                    return found
        except GLib.Error:
            continue
    return None


def main():
    args = sys.argv[1:]
    if len(args) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    deadline = time.monotonic() + (float(args[2]) if len(args) == 3 else 60)
    while time.monotonic() < deadline:
        button = find(args[0], args[1])
        if button is not None:
            action = button.get_action_iface()
            for i in range(action.get_n_actions() if action is not None else 0):
                if action.get_action_name(i) == "Press":
                    return 0 if action.do_action(i) else 1
            print(f"{args[1]!r} has no Press action", file=sys.stderr)
            return 1
        time.sleep(0.2)
    print(f"no push button named {args[1]!r} in {args[0]!r}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
