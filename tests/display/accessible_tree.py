#!/usr/bin/python3
"""Prints what assistive tools see of a running program through AT-SPI: one line per
object that has a name or a description, as

    role|name|description|actions|states|labelled by|label for|text|value

where states lists "selectable-text", "editable", "read-only" and "focusable" when the
object has them, the two relations list the names of their targets (joined by ","),
text is what the object's text interface holds (line breaks as "\\n"), and value
is "current/maximum" of an object with a value interface, such as a progress bar,
which is listed even when it has no name.

Usage: accessible_tree.py [--select NAME] APPLICATION_NAME [SECONDS]
       accessible_tree.py --focus
Waits up to SECONDS (default 60) for the application to appear on the bus. With
--select, selects the whole text of the text object named NAME through its text
interface, as an assistive tool would, and prints what it then holds as selected
instead of the tree. With --focus, prints the object that has the keyboard focus in
every application on the bus (a file chooser of GTK's is one of its own), as

    window|role|name|text

where window is the name of the window that holds it; nothing when none has it."""
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402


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


STATES = [
    (Atspi.StateType.SELECTABLE_TEXT, "selectable-text"),
    (Atspi.StateType.EDITABLE, "editable"),
    (Atspi.StateType.READ_ONLY, "read-only"),
    (Atspi.StateType.FOCUSABLE, "focusable"),
]


def states(node):
    state_set = node.get_state_set()
    return ",".join(word for state, word in STATES if state_set.contains(state))


def related(node, kind):
    names = []
    for relation in node.get_relation_set() or []:
        if relation.get_relation_type() == kind:
            for i in range(relation.get_n_targets()):
                target = relation.get_target(i)
                names.append(target.get_name() if target is not None else "?")
    return ",".join(names)


def text(node):
    if node.get_text_iface() is None:
        return ""
    count = Atspi.Text.get_character_count(node)
    return Atspi.Text.get_text(node, 0, count).replace("\n", "\\n")


def value(node):
    if node.get_value_iface() is None:
        return ""
    return f"{Atspi.Value.get_current_value(node):g}/{Atspi.Value.get_maximum_value(node):g}"


def walk(node, out):
    name = node.get_name() or ""
    description = node.get_description() or ""
    amount = value(node)
    if name or description or amount:
        out.append("|".join([node.get_role_name(), name, description, actions(node), states(node),
                             related(node, Atspi.RelationType.LABELLED_BY),
                             related(node, Atspi.RelationType.LABEL_FOR), text(node), amount]))
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            walk(child, out)


def find_text(node, name):
    if node.get_name() == name and node.get_text_iface() is not None:
        return node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        found = find_text(child, name) if child is not None else None
        if found is not None:
            return found
    return None


def select_all(app, name):
    node = find_text(app, name)
    if node is None:
        print(f"no text object named {name!r}", file=sys.stderr)
        return 1
    count = Atspi.Text.get_character_count(node)
    if not Atspi.Text.add_selection(node, 0, count):
        print(f"{name!r} refused the selection", file=sys.stderr)
        return 1
    if Atspi.Text.get_n_selections(node) != 1:
        print(f"{name!r} holds no selection", file=sys.stderr)
        return 1
    selected = Atspi.Text.get_selection(node, 0)
    print(Atspi.Text.get_text(node, selected.start_offset, selected.end_offset))
    return 0


def focused(node, window, out):
    if node.get_state_set().contains(Atspi.StateType.FOCUSED):
        out.append("|".join([window, node.get_role_name(), node.get_name() or "", text(node)]))
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            focused(child, window, out)


def print_focus():
    lines = []
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        # An application may leave the bus while it is read.
        try:
            for j in range(app.get_child_count() if app is not None else 0):
                window = app.get_child_at_index(j)
                if window is not None:
                    focused(window, window.get_name() or "", lines)
        except GLib.Error:
            continue
    print("\n".join(lines))
    return 0


def main():
    args = sys.argv[1:]
    if args == ["--focus"]:
        return print_focus()
    select = None
    if len(args) >= 2 and args[0] == "--select":
        select = args[1]
        args = args[2:]
    if len(args) not in (1, 2):
        print(__doc__, file=sys.stderr)
        return 2
    seconds = float(args[1]) if len(args) == 2 else 60
    app = find_application(args[0], seconds)
    if app is None:
        print(f"no application named {args[0]!r} on the accessibility bus", file=sys.stderr)
        return 1
    if select is not None:
        return select_all(app, select)
    lines = []
    walk(app, lines)
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
