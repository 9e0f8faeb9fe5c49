#!/usr/bin/python3
"""A drag source for files, as a GTK file manager offers them: a small window titled
"drag-source" at the screen's top left corner, whose button drags the given files as a
list of file addresses (text/uri-list) by the X drag-and-drop protocol. The test
presses the button, moves the pointer onto the target and lets go with xdotool.
Prints "ready" once the window is shown, "dragging" once the drag has begun, and
"accepted" once a target under the pointer has said it would take the files, so the
test moves on when each has happened; ends after the first drag: with status 0 when
the target took the files, 1 when it refused them or no drag came within SECONDS
(default 60).

Usage: drag_files.py [--seconds SECONDS] FILE..."""
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gio, Gtk  # noqa: E402


def main(arguments):
    seconds = 60
    if arguments[:1] == ["--seconds"]:
        seconds = int(arguments[1])
        arguments = arguments[2:]
    if not arguments:
        print(__doc__, file=sys.stderr)
        return 2
    uris = [Gio.File.new_for_path(path).get_uri() for path in arguments]

    window = Gtk.Window(title="drag-source")
    window.set_default_size(120, 120)
    window.move(0, 0)
    button = Gtk.Button(label="files")
    window.add(button)
    button.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
    button.drag_source_add_uri_targets()

    def give_uris(_widget, _context, data, _info, _time):
        data.set_uris(uris)

    # GTK reports a refused drop before the drag ends.
    outcome = {"ended": False, "refused": False}

    def refused(_widget, _context, result):
        print(f"the drop was refused: {result.value_nick}", file=sys.stderr)
        outcome["refused"] = True

    def ended(*_):
        outcome["ended"] = True
        Gtk.main_quit()

    def began(_widget, context):
        print("dragging", flush=True)

        def action_changed(_context, action):
            if action != 0:
                print("accepted", flush=True)

        context.connect("action-changed", action_changed)

    button.connect("drag-begin", began)
    button.connect("drag-data-get", give_uris)
    button.connect("drag-failed", refused)
    button.connect("drag-end", ended)
    window.connect("destroy", Gtk.main_quit)

    def announce():
        print("ready", flush=True)
        return False

    window.connect("map-event", lambda *_: GLib.idle_add(announce))

    def give_up():
        print(f"no drag came within {seconds} s", file=sys.stderr)
        Gtk.main_quit()

    GLib.timeout_add_seconds(seconds, give_up)
    window.show_all()
    Gtk.main()
    return 0 if outcome["ended"] and not outcome["refused"] else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
