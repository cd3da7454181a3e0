#!/usr/bin/python3
"""What a screen reader gets from the data editor through the desktop's
accessibility bus (AT-SPI).

Run inside a display and a private session bus, e.g.
    xvfb-run -a dbus-run-session -- /usr/bin/python3 atspi_grid_test.py VELMORA FORM

Starts a window manager (so that the editor's window takes the keyboard
focus, as on a desktop), then the data editor on the example form, and
checks that:
  - the editor's grid is found on the bus as a table of the sheet's size;
  - the keyboard focus lands on the active cell, whose description is the
    name of the form's first field;
  - typing a value and Tab move to the next field, whose name is read, and
    the previous cell reads the typed value.
Exits 0 on success, 1 with a message otherwise. Every wait has a deadline;
the whole run is cut off after a minute.
"""

import os
import signal
import subprocess
import sys
import tempfile
import time

FIRST_FIELD = "Организация"
NEXT_FIELD = "ИНН"
TYPED = "4217"


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


try:
    import pyatspi
    from gi.repository import GLib
except ImportError as error:   # the packages are part of the build's dependencies
    fail("python3-pyatspi is missing (scripts/install-deps.sh installs it): %s" % error)


def on_alarm(_signum, _frame):
    fail("timed out")


class Run:
    def __init__(self, velmora, form):
        self.velmora = velmora
        self.form = form
        self.focused = []   # cells that took the focus, in order
        self.children = []
        self.scratch = None

    # --- processes ---------------------------------------------------------

    def start(self):
        wm = None
        for candidate in ("openbox", "/usr/bin/openbox"):
            try:
                wm = subprocess.Popen([candidate, "--sm-disable"], stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
                break
            except OSError:
                continue
        if wm is None:
            fail("openbox is missing (scripts/install-deps.sh installs it)")
        self.children.append(wm)
        time.sleep(1.0)   # the window manager is up before the window maps
        # The editor's own files (the recovery copy of typed values) go to a
        # scratch folder, not the user's: a left copy would make the next
        # start ask a question.
        self.scratch = tempfile.TemporaryDirectory(prefix="velmora-atspi-")
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                   XDG_DATA_HOME=os.path.join(self.scratch.name, "data"),
                   XDG_CONFIG_HOME=os.path.join(self.scratch.name, "config"),
                   XDG_CACHE_HOME=os.path.join(self.scratch.name, "cache"))
        self.children.append(subprocess.Popen([self.velmora, self.form], env=env))

    def stop(self):
        for child in reversed(self.children):
            if child.poll() is None:
                child.terminate()
                try:
                    child.wait(5)
                except subprocess.TimeoutExpired:
                    child.kill()
                    child.wait()
        if self.scratch is not None:
            self.scratch.cleanup()

    # --- the bus -----------------------------------------------------------

    def on_focus(self, event):
        try:
            if event.detail1 == 1 and event.source.getRole() == pyatspi.ROLE_TABLE_CELL:
                self.focused.append(event.source)
        except Exception:   # an object gone before we looked at it
            pass

    def pump(self, seconds, until=lambda: False):
        context = GLib.MainContext.default()
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            while context.pending():
                context.iteration(False)
            if until():
                return True
            time.sleep(0.02)
        return until()

    def find_table(self, seconds):
        found = []

        def look():
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                if app is None or app.name != "velmora":
                    continue
                # The grid is a table under the main window; cells are not walked.
                stack = [app]
                while stack:
                    acc = stack.pop()
                    if acc.getRole() == pyatspi.ROLE_TABLE:
                        found.append(acc)
                        return True
                    if acc.getRole() in (pyatspi.ROLE_MENU_BAR, pyatspi.ROLE_TOOL_BAR):
                        continue
                    stack.extend(c for c in acc if c is not None)
            return False

        self.pump(seconds, look)
        return found[0] if found else None

    def cell_position(self, table, cell):
        t = table.queryTable()
        index = cell.getIndexInParent()
        return t.getRowAtIndex(index), t.getColumnAtIndex(index)

    def key(self, keysym):
        pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)

    def main(self):
        pyatspi.Registry.registerEventListener(self.on_focus, "object:state-changed:focused")
        self.start()
        table = self.find_table(20)
        if table is None:
            fail("the data editor's grid was not found on the accessibility bus")
        t = table.queryTable()
        if t.nRows < 10 or t.nColumns < 2:
            fail("the table is %d x %d" % (t.nRows, t.nColumns))

        if not self.pump(10, lambda: self.focused):
            fail("no cell took the focus")
        first = self.focused[-1]
        print("active cell: %r, field %r, at %s" % (first.name, first.description,
                                                     self.cell_position(table, first)), flush=True)
        if first.description != FIRST_FIELD:
            fail("the active cell is described as %r, expected the field %r" % (first.description, FIRST_FIELD))
        first_pos = self.cell_position(table, first)

        # Type a value (the editor opens on the first key) and go on with Tab.
        seen = len(self.focused)
        for ch in TYPED:
            self.key(ord(ch))
        self.pump(0.3)
        self.key(0xFF09)   # Tab
        if not self.pump(10, lambda: len(self.focused) > seen and self.focused[-1].description != FIRST_FIELD):
            fail("Tab did not move the focus to another field")
        second = self.focused[-1]
        second_pos = self.cell_position(table, second)
        print("after Tab: %r, field %r, at %s" % (second.name, second.description, second_pos), flush=True)
        if second.description != NEXT_FIELD:
            fail("the next field is described as %r, expected %r" % (second.description, NEXT_FIELD))

        typed = t.getAccessibleAt(*first_pos)
        if typed is None or typed.name != TYPED:
            fail("the first field reads %r, expected the typed %r" % (typed.name if typed else None, TYPED))
        print("first field now reads %r" % typed.name, flush=True)
        print("OK", flush=True)


def main():
    if len(sys.argv) != 3:
        print("usage: atspi_grid_test.py VELMORA FORM", file=sys.stderr)
        return 2
    signal.signal(signal.SIGALRM, on_alarm)
    signal.alarm(60)
    run = Run(sys.argv[1], sys.argv[2])
    try:
        run.main()
    finally:
        run.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
