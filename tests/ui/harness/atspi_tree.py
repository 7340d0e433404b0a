#!/usr/bin/python3
"""atspi_tree.py FRAME_TITLE
Prints the accessible tree of the frame FRAME_TITLE as a screen reader meets it: one line per
accessible object, indented by depth, "[role] 'name'", then "description 'text'" when it has
one, and the states FOCUSABLE, FOCUSED, SELECTED, CHECKABLE, CHECKED, EXPANDABLE and EXPANDED.
Then one line "unnamed focusable: [role] 'name'" per focusable object a screen reader would meet
without a name (see unnamed_focusable). Exits 1 when no such frame appears on the bus. Also
imported by the end-to-end tests."""
import sys
import time

import pyatspi

STATES = [("FOCUSABLE", pyatspi.STATE_FOCUSABLE), ("FOCUSED", pyatspi.STATE_FOCUSED),
          ("SELECTED", pyatspi.STATE_SELECTED), ("CHECKABLE", pyatspi.STATE_CHECKABLE),
          ("CHECKED", pyatspi.STATE_CHECKED), ("EXPANDABLE", pyatspi.STATE_EXPANDABLE),
          ("EXPANDED", pyatspi.STATE_EXPANDED)]

# The names wxWidgets gives a window nobody named (its wx...NameStr constants), compared
# without regard to case: a control carrying one is heard as "text" or "button", not by a name.
DEFAULT_WX_NAMES = {
    "animationctrl", "bannerwindow", "bitmapcombobox", "button", "calendar", "check", "choice",
    "collapsibleheader", "collapsiblepane", "colourpicker", "colourpickerwidget", "combobox",
    "control", "datectrl", "dataviewctrl", "dialog", "dirpicker", "dirpickerwidget",
    "editablelistbox", "filedlg", "filepicker", "filepickerwidget", "fontpicker",
    "fontpickerwidget", "frame", "gauge", "grid", "groupbox", "hyperlink", "listbox", "listctrl",
    "menubar", "notebook", "panel", "radiobox", "radiobutton", "scrollbar", "searchctrl",
    "slider", "staticbitmap", "staticline", "statictext", "statusbar", "status_line", "text",
    "timectrl", "toggle", "toolbar", "treectrl", "wxaddremovectrl", "wxdirctrl", "wxfilectrl",
    "wxheaderctrl", "wxrearrangedlg", "wxrearrangelist", "wxspinbutton", "wxspinctrl",
    "wxspinctrldouble", "wxtreelistctrl", "wxvlistbox"}

# Roles read by their content rather than a name: the cells of a table (their text, or the
# state of a check box) and texts (a message box's selectable text, for one).
READ_BY_CONTENT = {"table cell", "label"}


def find_frame(title):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in (desktop.getChildAtIndex(i) for i in range(desktop.childCount)):
        if app is None:
            continue
        for child in (app.getChildAtIndex(i) for i in range(app.childCount)):
            if child is not None and child.name == title:
                return child
    return None


def children(acc):
    for i in range(min(acc.childCount, 500)):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield child


def walk(acc, depth, out):
    try:
        role, name, states = acc.getRoleName(), acc.name, acc.getState()
        description = acc.description
    except Exception as error:  # an object that vanished while being read
        out.append("  " * depth + "<error %s>" % error)
        return
    flags = "".join(" " + label for label, state in STATES if states.contains(state))
    described = " description %r" % description if description else ""
    out.append("%s[%s] %r%s%s" % ("  " * depth, role, name, described, flags))
    for child in children(acc):
        walk(child, depth + 1, out)


def unnamed_focusable(acc):
    """The focusable objects below acc (acc included) with no name or a wxWidgets default
    name, as "[role] 'name'" texts; objects hidden themselves are left out."""
    found = []

    def visit(node):
        try:
            role, name, states = node.getRoleName(), node.name, node.getState()
        except Exception:
            return
        # Hidden by its own widget (the header of a list shown without one), not merely on a
        # page not shown at the moment: no screen reader meets it, nor anything inside it.
        if not states.contains(pyatspi.STATE_VISIBLE):
            return
        if (states.contains(pyatspi.STATE_FOCUSABLE) and role not in READ_BY_CONTENT
                and (not name or name.lower() in DEFAULT_WX_NAMES)):
            found.append("[%s] %r" % (role, name))
        for child in children(node):
            visit(child)

    visit(acc)
    return found


def main():
    title = sys.argv[1]
    frame = None
    # The program's window reaches the bus as it registers: polled until it is there (the
    # limit only ends a wait for a frame that never comes). Whoever starts the program waits
    # until its window is ready before asking (atspi-dump.sh).
    deadline = time.monotonic() + 60
    while True:
        frame = find_frame(title)
        if (frame is not None and frame.childCount > 0) or time.monotonic() > deadline:
            break
        time.sleep(0.1)
    if frame is None:
        print("no frame %r on the accessibility bus" % title, file=sys.stderr)
        return 1
    out = []
    walk(frame, 0, out)
    out.extend("unnamed focusable: " + text for text in unnamed_focusable(frame))
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
