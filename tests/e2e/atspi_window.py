#!/usr/bin/env python3
"""A small GTK window whose focus moves by itself, for the accessibility
events test: "Primeiro", then "Segundo", then the check box "Aceito"
(checked), one step every 0.5 s, round and round, so a listener that starts
late still sees every step. Ends by itself after 50 s."""
import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

win = Gtk.Window(title="Janela de teste")
box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
first = Gtk.Button(label="Primeiro")
second = Gtk.Button(label="Segundo")
check = Gtk.CheckButton(label="Aceito")
check.set_active(True)
for w in (first, second, check):
    box.pack_start(w, False, False, 4)
win.add(box)
win.move(40, 40)
win.connect("destroy", Gtk.main_quit)
win.show_all()
win.present()

steps = [first, second, check]
state = {"i": 0}


def tick():
    if state["i"] == 0:
        # No window manager hands out the focus here: take it.
        win.get_window().focus(0)
    steps[state["i"] % len(steps)].grab_focus()
    state["i"] += 1
    return True


GLib.timeout_add(500, tick)
GLib.timeout_add_seconds(50, Gtk.main_quit)
Gtk.main()
