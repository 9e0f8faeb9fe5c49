#!/usr/bin/python3
"""Prints what assistive tools see of a running program through AT-SPI: one line per
object that has a name or a description, as role|name|description|actions.

Usage: accessible_tree.py APPLICATION_NAME [SECONDS]
Waits up to SECONDS (default 30) for the application to appear on the bus."""
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def find_application(name, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == name and app.get_child_count() > 0:
                return app
        time.sleep(0.2)
    return None


# This version's Python binding marks the action calls deprecated but has no other way.
warnings.filterwarnings("ignore", category=DeprecationWarning)


def actions(node):
    action = node.get_action_iface()
    if action is None:
        return ""
    return ",".join(action.get_action_name(i) for i in range(action.get_n_actions()))


def walk(node, out):
    name = node.get_name() or ""
    description = node.get_description() or ""
    if name or description:
        out.append("|".join([node.get_role_name(), name, description, actions(node)]))
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            walk(child, out)


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    seconds = float(sys.argv[2]) if len(sys.argv) == 3 else 30
    app = find_application(sys.argv[1], seconds)
    if app is None:
        print(f"no application named {sys.argv[1]!r} on the accessibility bus", file=sys.stderr)
        return 1
    lines = []
    walk(app, lines)
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
