#!/usr/bin/python3
"""atspi_tree.py FRAME_TITLE
Prints the accessible tree of the frame FRAME_TITLE as a screen reader meets it: one line per
accessible object, indented by depth, "[role] 'name'", then "description 'text'" when it has
one, and the states FOCUSABLE, FOCUSED, SELECTED, CHECKABLE and CHECKED. Exits 1 when no such
frame appears on the bus."""
import sys
import time

import pyatspi

STATES = [("FOCUSABLE", pyatspi.STATE_FOCUSABLE), ("FOCUSED", pyatspi.STATE_FOCUSED),
          ("SELECTED", pyatspi.STATE_SELECTED), ("CHECKABLE", pyatspi.STATE_CHECKABLE),
          ("CHECKED", pyatspi.STATE_CHECKED)]


def find_frame(title):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in (desktop.getChildAtIndex(i) for i in range(desktop.childCount)):
        if app is None:
            continue
        for child in (app.getChildAtIndex(i) for i in range(app.childCount)):
            if child is not None and child.name == title:
                return child
    return None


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
    for i in range(min(acc.childCount, 500)):
        child = acc.getChildAtIndex(i)
        if child is not None:
            walk(child, depth + 1, out)


def main():
    title = sys.argv[1]
    frame = None
    # The program needs a moment to start and register; poll rather than guess a delay.
    for _ in range(150):
        frame = find_frame(title)
        if frame is not None and frame.childCount > 0:
            break
        time.sleep(0.1)
    if frame is None:
        print("no frame %r on the accessibility bus" % title, file=sys.stderr)
        return 1
    time.sleep(0.5)  # let the first layout and focus settle
    out = []
    walk(frame, 0, out)
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
