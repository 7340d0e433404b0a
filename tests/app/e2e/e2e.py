#!/usr/bin/python3
"""End-to-end tests of the built program, as a screen-reader user meets it.

    e2e.py --program PATH --speech-server PATH [--list] [--slow] [JOURNEY...]

Each journey starts the real program on a private desktop: its own runtime folder, X display
(Xvfb), D-Bus session, accessibility bus and window manager, a fresh data folder, and a fake
speech server recording what the program says. A journey drives the program with keys only (xdotool) and reads it through AT-SPI
(pyatspi), as a screen reader does. Journeys are small functions marked @journey; each gets a
Desktop and a Program (with a fresh data folder) and starts the program itself, after planting
the files it needs. Without names the quick journeys run; --slow runs those marked
@journey(slow=True) (they wait for the program's own timers); names run just those.

Exit code 0 when every journey passed; the failures are printed."""
import argparse
import ctypes
import glob
import hashlib
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(HERE, "..", "..", "ui", "harness"))

JOURNEYS = []

_libc = ctypes.CDLL(None, use_errno=True)


def _die_with_this_script():
    """Runs in each helper process before it starts: the kernel ends it when this script ends,
    however it ends, so that no display or bus outlives a run (and holds the test's output)."""
    _libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def journey(function=None, slow=False):
    """Marks a function taking a Desktop and a Program as a journey; journeys run in the order
    of definition."""
    def mark(f):
        f.slow = slow
        JOURNEYS.append(f)
        return f
    return mark(function) if function else mark


class JourneyFailed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise JourneyFailed(message)


def wait_for(what, condition, timeout=60.0):
    """Polls `condition` until it returns something true, which it returns; fails after
    `timeout` seconds, naming `what`. The limits only end a wait for what never comes: they lie
    far beyond what the program takes on a busy machine."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise JourneyFailed("timed out waiting for " + what)
        time.sleep(0.1)


class Desktop:
    """A private X display with a session bus, an accessibility bus and a window manager, all
    its own and all ended with it, shared by the journeys of one run. The program runs on it one
    journey at a time."""

    def __init__(self, program, speech_server):
        self.program = program
        self.speech_server = speech_server
        self.processes = []
        # A runtime folder of this desktop's own: the accessibility bus keeps its socket there
        # under the display's number, and a display number freed by another run can be taken
        # again while that run's bus is still going away, removing the socket under this one.
        self.runtime_dir = tempfile.mkdtemp(prefix="vellumark-e2e-runtime-")
        os.environ["XDG_RUNTIME_DIR"] = self.runtime_dir
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24", "-nolisten",
             "tcp"], pass_fds=(write_fd,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, preexec_fn=_die_with_this_script)
        os.close(write_fd)
        display = b""
        while not display.endswith(b"\n"):
            chunk = os.read(read_fd, 16)
            if not chunk:
                break
            display += chunk
        os.close(read_fd)
        os.environ["DISPLAY"] = ":" + display.decode().strip()
        os.environ.pop("NO_AT_BRIDGE", None)
        # A session bus of this desktop's own, started once the runtime folder and the display
        # are set: whatever it starts on demand (the accessibility bus) gets them too, never
        # those of the session this script was started in.
        read_fd, write_fd = os.pipe()
        self._start(["dbus-daemon", "--session", "--nofork", "--print-address=%d" % write_fd],
                    pass_fds=(write_fd,))
        os.close(write_fd)
        address = b""
        while not address.endswith(b"\n"):
            chunk = os.read(read_fd, 256)
            if not chunk:
                raise JourneyFailed("the session bus did not start")
            address += chunk
        os.close(read_fd)
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address.decode().strip()
        self._start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        # Asked whether the bus has an owner, not for its address: asking for the address before
        # the launcher has taken its name would start a second launcher.
        wait_for("the accessibility bus", lambda: b"true" in subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout)
        # Without a window manager a closed dialog gives the focus back to nobody. The program
        # starts once the manager runs (it runs its start-up command then): a window shown
        # before would open unmanaged.
        managed = os.path.join(self.runtime_dir, "window-manager-running")
        self._start(["openbox", "--sm-disable", "--startup", "touch " + managed])
        wait_for("the window manager", lambda: os.path.exists(managed), 60)
        global pyatspi
        import pyatspi  # after the bus exists, on this session
        import atspi_tree
        self.atspi_tree = atspi_tree

    def _start(self, argv, **options):
        process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, preexec_fn=_die_with_this_script,
                                   **options)
        self.processes.append(process)
        return process

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
        self.xvfb.terminate()
        self.xvfb.wait()
        shutil.rmtree(self.runtime_dir, ignore_errors=True)


class Program:
    """The program under test, started with a data folder of its own."""

    def __init__(self, desktop, home):
        self.desktop = desktop
        self.home = home  # holds config/ (the data folder's root), work/ and the speech files
        self.speech_log = os.path.join(home, "speech.log")
        self.output_log = os.path.join(home, "output.log")
        self.process = None
        self.speech = None
        self.env = {}  # variables a journey adds to the program's environment

    # ---- Files of the program ----

    @property
    def data_dir(self):
        return os.path.join(self.home, "config", "Orrisby", "Tallowmere")

    def work(self, name):
        os.makedirs(os.path.join(self.home, "work"), exist_ok=True)
        return os.path.join(self.home, "work", name)

    @staticmethod
    def windows_path(host_path):
        return "Z:" + os.path.realpath(host_path).replace("/", "\\")

    def autosave(self, project_host_path=None):
        """Host path of the autosave file of a project (None: the untitled project)."""
        folder = os.path.join(self.data_dir, "autosaves")
        if project_host_path is None:
            return os.path.join(folder, "untitled.autosave.json")
        key = self.windows_path(project_host_path).lower().encode("utf-8")
        return os.path.join(folder, "project-%s.autosave.json" % hashlib.sha256(key).hexdigest()[:16])

    def write_text(self, host_path, text):
        os.makedirs(os.path.dirname(host_path), exist_ok=True)
        with open(host_path, "w", encoding="utf-8") as out:
            out.write(text)

    def write_json(self, host_path, data):
        self.write_text(host_path, json.dumps(data, indent=2))

    def write_settings(self, data):
        self.write_json(os.path.join(self.data_dir, "settings.json"), data)

    # ---- Running ----

    def start(self):
        env = dict(os.environ)
        env.pop("APPDATA", None)
        env["XDG_CONFIG_HOME"] = os.path.join(self.home, "config")
        socket_path = os.path.join(self.home, "speech.sock")
        if self.speech is None:
            self.speech = self.desktop._start([self.desktop.speech_server, socket_path,
                                               self.speech_log])
            wait_for("the speech server", lambda: os.path.exists(socket_path))
        env["SPEECHD_ADDRESS"] = "unix_socket:" + socket_path
        env.update(self.env)
        # What the program prints goes to a file of the journey, told when the journey fails.
        with open(self.output_log, "ab") as output:
            self.process = subprocess.Popen([self.desktop.program], env=env, cwd=self.home,
                                            stdin=subprocess.DEVNULL, stdout=output,
                                            stderr=subprocess.STDOUT,
                                            preexec_fn=_die_with_this_script)
        return self

    def last_output(self, lines=20):
        """The state of the program and the last lines it printed, for a failure's report."""
        state = ("running" if self.running() else "not started" if self.process is None
                 else "ended with %s" % self.process.returncode)
        try:
            with open(self.output_log, encoding="utf-8", errors="replace") as output:
                tail = output.readlines()[-lines:]
        except OSError:
            tail = []
        return "program %s; its last output:\n%s" % (state, "".join("    " + l for l in tail))

    def running(self):
        return self.process is not None and self.process.poll() is None

    def wait_exit(self, timeout=60):
        wait_for("the program to end", lambda: not self.running(), timeout)

    def kill(self):
        if self.running():
            self.process.send_signal(signal.SIGKILL)
            self.process.wait()

    def spoken(self):
        """The phrases spoken so far, in order."""
        if not os.path.exists(self.speech_log):
            return []
        with open(self.speech_log, encoding="utf-8") as log:
            return [line[6:].rstrip("\n") for line in log if line.startswith("SPEAK ")]

    def wait_spoken(self, phrase, timeout=60, after=0):
        """Waits until `phrase` is among the phrases spoken, past the first `after` of them:
        programs that share a home share their speech, and what one said earlier must not
        stand for what another is to say now."""
        wait_for("the program to say %r (said %r)" % (phrase, self.spoken()[after:]),
                 lambda: phrase in self.spoken()[after:], timeout)

    # ---- Reading, as a screen reader does ----

    def application(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in (desktop.getChildAtIndex(i) for i in range(desktop.childCount)):
            try:
                # Two programs may run at once: this one is the one this object started.
                if (app is not None and app.name == "vellumark" and self.process is not None
                        and app.get_process_id() == self.process.pid):
                    return app
            except Exception:
                pass
        return None

    def windows(self):
        app = self.application()
        if app is None:
            return []
        return [w for w in (app.getChildAtIndex(i) for i in range(app.childCount)) if w is not None]

    def window(self, name, timeout=60):
        """The top-level window (frame, dialog or alert) named `name`, once it is there and is
        the active window, where the keys go."""
        def find():
            for w in self.windows():
                try:
                    states = w.getState()
                    if (w.name == name and states.contains(pyatspi.STATE_SHOWING)
                            and states.contains(pyatspi.STATE_ACTIVE)):
                        return w
                except Exception:
                    pass
            return None
        return wait_for("the window %r (windows: %r)" % (name, [w.name for w in self.windows()]),
                        find, timeout)

    def gone(self, name, timeout=60):
        def still_shown(w):
            # A window that goes while it is read is gone.
            try:
                return w.name == name and w.getState().contains(pyatspi.STATE_SHOWING)
            except Exception:
                return False
        wait_for("the window %r to close" % name,
                 lambda: not any(still_shown(w) for w in self.windows()), timeout)

    def focus_path(self):
        """The focused objects of the active window, outermost first: a list and its focused
        row, say, as a screen reader announces them ("Installer categories", "Project")."""
        def search(node, depth=0):
            try:
                if node.getState().contains(pyatspi.STATE_FOCUSED):
                    for child in self.desktop.atspi_tree.children(node):
                        inner = search(child, depth + 1)
                        if inner:
                            return [node] + inner
                    return [node]
                if depth < 40:
                    for child in self.desktop.atspi_tree.children(node):
                        found = search(child, depth + 1)
                        if found:
                            return found
            except Exception:
                return []
            return []
        for w in self.windows():
            try:
                if w.getState().contains(pyatspi.STATE_ACTIVE):
                    return search(w)
            except Exception:
                pass
        return []

    def focused_names(self):
        names = []
        for node in self.focus_path():
            try:
                names.append(node.name)
            except Exception:
                pass
        return names

    def focused_name(self):
        """The name of the innermost focused object (a button, a list row)."""
        names = self.focused_names()
        return names[-1] if names else None

    def wait_focus(self, name, timeout=60):
        """Waits until the focus is on `name` or inside it."""
        wait_for("the focus on %r (it is on %r)" % (name, self.focused_names()),
                 lambda: name in self.focused_names(), timeout)

    def find(self, root, role, name=None):
        """Objects below `root` with the role (and name)."""
        found = []

        def visit(node):
            try:
                if node.getRoleName() == role and (name is None or node.name == name):
                    found.append(node)
                for child in self.desktop.atspi_tree.children(node):
                    visit(child)
            except Exception:
                pass
        visit(root)
        return found

    def unnamed(self, window):
        return self.desktop.atspi_tree.unnamed_focusable(window)

    def texts(self, window):
        """The texts of the labels in a window (a message box's message, for one)."""
        return [label.name for label in self.find(window, "label")]

    # ---- Keys ----

    # The keys reach the program in order, each handled before the next (xdotool hands them to
    # the X server, which queues them for the program). What a key does, a journey waits for:
    # the window it opens or closes, the focus it moves, the words it makes the program say.

    def keys(self, *keys):
        """Presses keys in the active window: xdotool names ("Tab", "shift+Tab", "F10")."""
        for key in keys:
            subprocess.check_call(["xdotool", "key", "--clearmodifiers", key])

    def activate(self, title):
        """Brings this program's window `title` to the front, as a click on it or Alt+Tab does,
        where other programs' windows lie over it."""
        ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid),
                              "--name", "^%s$" % title], capture_output=True, text=True).stdout.split()
        check(ids, "no window %r of this program" % title)
        subprocess.check_call(["xdotool", "windowactivate", "--sync", ids[0]])
        wait_for("the window %r to be active" % title,
                 lambda: self.window(title).getState().contains(pyatspi.STATE_ACTIVE))

    def type(self, text):
        """Types text into the focused control, as the user does."""
        subprocess.check_call(["xdotool", "type", "--clearmodifiers", "--delay", "20", text])

    def tab(self, key="Tab"):
        """Presses Tab (or `key`) and waits until the focus has left where it was. A control
        whose focus AT-SPI does not show (a drop-down list's inner button) gives no sign of
        leaving: from there, the question that reads the focus next reaches the program after
        the key, which it handles before it answers."""
        before = self.focused_names()
        self.keys(key)
        if before:
            wait_for("the focus to leave %r" % before, lambda: self.focused_names() != before)

    def tab_to(self, name, limit=30):
        """Presses Tab until the focus is on `name`, as a user listens for it."""
        for _ in range(limit):
            if self.focused_name() == name:
                return
            self.tab()
        check(self.focused_name() == name, "Tab never reached %r" % name)

    def menu(self, menu, item):
        """Chooses a menu item from the keyboard: F10 opens the menu bar, Right walks to the
        menu, Down to the item, Return chooses it; each key's move is waited for."""
        frame = self.window_of_focus()
        self.keys("F10")
        wait_for("a menu to open", lambda: self._open_menu(frame))
        for _ in range(6):
            opened = self._open_menu(frame)
            if opened == menu:
                break
            self.keys("Right")
            wait_for("the next menu", lambda: self._open_menu(frame) not in (None, opened))
        check(self._open_menu(frame) == menu, "the menu %r did not open" % menu)
        for _ in range(20):
            selected = self._selected_item(frame)
            if selected == item:
                break
            self.keys("Down")
            wait_for("the next item", lambda: self._selected_item(frame) != selected)
        check(self._selected_item(frame) == item, "the item %r was never reached" % item)
        self.keys("Return")

    def window_of_focus(self):
        for w in self.windows():
            if w.getState().contains(pyatspi.STATE_ACTIVE):
                return w
        raise JourneyFailed("no active window")

    def _open_menu(self, frame):
        for menu in self.find(frame, "menu"):
            if menu.getState().contains(pyatspi.STATE_SELECTED):
                return menu.name
        return None

    def _selected_item(self, frame):
        for role in ("menu item", "radio menu item", "check menu item"):
            for item in self.find(frame, role):
                states = item.getState()
                if states.contains(pyatspi.STATE_SELECTED) or states.contains(pyatspi.STATE_FOCUSED):
                    return item.name
        return None


# ---------------------------------------------------------------------------------------------
# Journeys
# ---------------------------------------------------------------------------------------------

BASIC_CATEGORIES = ["Project", "Appearance", "Files", "Shortcuts", "Build", "Signing"]
ALL_CATEGORIES = ["Project", "Appearance", "Files", "Shortcuts", "Types", "Components", "Tasks",
                  "Registry", "Run", "Uninstall Run", "Cleanup", "Languages", "Build", "Signing",
                  "Advanced"]
MAIN_UNTITLED = "Untitled - Vellumark 1.0"


def categories(program, frame):
    tables = program.find(frame, "table", "Installer categories")
    check(len(tables) == 1, "one category list expected, found %d" % len(tables))
    return [cell.name for cell in program.find(tables[0], "table cell")]


def no_unnamed(program, window):
    unnamed = program.unnamed(window)
    check(not unnamed, "%r has focusable objects without a name: %r" % (window.name, unnamed))


def start_blank(program):
    """From the start-up dialog to the main window with a blank project."""
    dialog = program.window("Welcome to Vellumark")
    no_unnamed(program, dialog)
    program.tab_to("Create blank project")
    program.keys("space")
    frame = program.window(MAIN_UNTITLED)
    program.wait_focus("Installer categories")
    program.wait_spoken("Ready.")
    return frame


@journey
def first_start_to_the_main_window(desktop, program):
    program.start()
    frame = start_blank(program)
    no_unnamed(program, frame)
    check(categories(program, frame) == BASIC_CATEGORIES,
          "Basic mode lists %r" % categories(program, frame))
    statuses = program.find(frame, "status bar")
    check([s.name for s in statuses] == ["Ready."], "the status bar reads %r" % [s.name for s in statuses])


def x_geometry(window_id=None):
    """The absolute position and size of an X window (the root window without an id), as
    xwininfo reports them."""
    info = subprocess.run(["xwininfo"] + (["-id", window_id] if window_id else ["-root"]), stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True).stdout
    values = {}
    for line in info.splitlines():
        key, _, value = line.strip().partition(":")
        if value.strip().lstrip("-").isdigit():
            values[key] = int(value)
    return (values.get("Absolute upper-left X"), values.get("Absolute upper-left Y"),
            values.get("Width"), values.get("Height"))


@journey
def the_start_up_dialog_opens_centred_and_wholly_on_the_screen(desktop, program):
    """Under a window manager that centres new windows as well: the dialog's middle is the
    screen's (give or take its frame) and no part of it lies off the screen. Read from the X
    server: a screen reader is told no true place for a top-level window."""
    program.start()
    program.window("Welcome to Vellumark")
    _, _, screen_width, screen_height = x_geometry()
    where = {}

    def placed():
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                "^Welcome to Vellumark$"], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True).stdout.split()
        if not found:
            return False
        x, y, width, height = where["box"] = x_geometry(found[0])
        if None in (x, y, width, height):
            return False
        inside = x >= 0 and y >= 0 and x + width <= screen_width and y + height <= screen_height
        centred = (abs(x + width / 2 - screen_width / 2) <= 40
                   and abs(y + height / 2 - screen_height / 2) <= 40)
        return inside and centred
    try:
        wait_for("the start-up dialog centred", placed)
    except JourneyFailed:
        raise JourneyFailed("the start-up dialog lies at %r on the %dx%d screen" % (
            where.get("box"), screen_width, screen_height))


@journey
def switching_to_advanced_mode_from_the_view_menu(desktop, program):
    program.start()
    frame = start_blank(program)
    program.menu("View", "Advanced mode")
    program.wait_spoken("Advanced mode.")
    wait_for("fifteen categories", lambda: categories(program, frame) == ALL_CATEGORIES)
    program.menu("View", "Basic mode")
    program.wait_spoken("Basic mode.")
    wait_for("six categories", lambda: categories(program, frame) == BASIC_CATEGORIES)


@journey
def f1_explains_the_focused_control_and_gives_the_focus_back(desktop, program):
    program.start()
    start_blank(program)
    program.keys("F1")
    # Heard by its title: which control it explains.
    box = program.window("Help: Installer categories")
    check(box.getRoleName() == "alert", "the help box is a %s" % box.getRoleName())
    check("Choose a project area. Basic mode shows common settings; Advanced shows every section."
          in program.texts(box), "the help box says %r" % program.texts(box))
    no_unnamed(program, box)
    program.keys("Return")
    program.gone("Help: Installer categories")
    program.wait_focus("Installer categories")


@journey
def about_names_the_program_and_its_version(desktop, program):
    program.start()
    start_blank(program)
    program.menu("Help", "About")
    box = program.window("About Vellumark")
    check(any(t.startswith("Vellumark 1.0") for t in program.texts(box)),
          "the About box says %r" % program.texts(box))
    no_unnamed(program, box)
    program.keys("Return")
    program.gone("About Vellumark")


def recover_first_row(program):
    """In the recovery dialog, Enter on the list (its first row is selected) recovers it."""
    dialog = program.window("Project recovery")
    no_unnamed(program, dialog)
    program.wait_focus("Autosaved projects available for recovery")
    program.keys("Return")
    program.gone("Project recovery")


def ask_to_close(program):
    """Alt+F4 on the main window, answered by the unsaved-changes question; returns the box."""
    program.keys("alt+F4")
    box = program.window("Vellumark 1.0")
    check(box.getRoleName() == "alert", "the question is a %s" % box.getRoleName())
    check("Save changes?" in program.texts(box), "the question says %r" % program.texts(box))
    no_unnamed(program, box)
    return box


@journey
def closing_with_unsaved_changes_asks_and_cancel_yes_and_no_do_what_they_say(desktop, program):
    autosave = program.autosave()
    program.write_json(autosave, {"app_name": "Recovered work"})
    program.start()
    recover_first_row(program)
    program.window(MAIN_UNTITLED)
    program.wait_spoken("Ready.")

    ask_to_close(program)
    program.keys("Escape")  # Cancel
    program.gone("Vellumark 1.0")
    check(program.running(), "Cancel closed the program")

    ask_to_close(program)
    program.keys("Return")  # Yes, the default: an untitled project asks where to save it
    program.gone("Vellumark 1.0")
    program.window("Save project")
    program.keys("Escape")  # no file chosen: nothing is saved
    program.gone("Save project")
    program.window(MAIN_UNTITLED)
    check(program.running(), "Yes closed the program without saving")

    ask_to_close(program)
    program.tab_to("No")
    program.keys("space")
    program.wait_exit()
    check(os.path.exists(autosave), "closing without saving removed the autosave")


@journey
def declining_recovery_asks_before_deleting_and_no_keeps_the_work(desktop, program):
    autosave = program.autosave()
    program.write_json(autosave, {"app_name": "Recovered work"})
    program.start()
    program.window("Project recovery")
    program.tab_to("Do not recover autosaved work")
    program.keys("space")
    box = program.window("Delete autosave files")
    no_unnamed(program, box)
    program.keys("Return")  # No is the default
    program.window("Welcome to Vellumark")
    check(os.path.exists(autosave), "No deleted the autosave")


@journey
def a_recovery_that_fails_leaves_the_project_file_alone(desktop, program):
    project = program.work("app.json")
    program.write_json(project, {"app_name": "Real work"})
    with open(project, "rb") as original:
        before = original.read()
    program.write_settings({"recent_projects": [program.windows_path(project)]})
    program.write_text(program.autosave(project), "{ truncated")
    program.start()
    recover_first_row(program)
    box = program.window("Open failed")
    no_unnamed(program, box)
    program.keys("Return")
    program.window(MAIN_UNTITLED)
    program.wait_spoken("Open failed.")
    program.keys("alt+F4")  # nothing unsaved: no question
    program.wait_exit()
    with open(project, "rb") as after:
        check(after.read() == before, "the project file changed")


@journey
def a_recovery_whose_autosave_went_meanwhile_says_so_and_saving_asks_for_a_file(desktop, program):
    """Another program's save removed the autosave while the recovery dialog was up: the window
    says the file cannot be read, and holds no blank project under the project's name that
    Ctrl+S would put over the real work."""
    project = program.work("real.json")
    program.write_json(project, {"app_name": "Real work"})
    with open(project, "rb") as original:
        before = original.read()
    program.write_settings({"recent_projects": [program.windows_path(project)]})
    autosave = program.autosave(project)
    program.write_json(autosave, {"app_name": "Unsaved work"})
    program.start()
    program.window("Project recovery")
    os.remove(autosave)
    recover_first_row(program)
    box = program.window("Open failed")
    check(any("No such file or directory" in text for text in program.texts(box)),
          "the box says %r" % program.texts(box))
    program.keys("Return")
    program.window(MAIN_UNTITLED)
    program.wait_spoken("Open failed.")
    program.wait_focus("Installer categories")
    program.keys("ctrl+s")
    program.window("Save project")
    program.keys("Escape")
    program.gone("Save project")
    with open(project, "rb") as after:
        check(after.read() == before, "the project file changed")


class ClipboardOwner:
    """A program of its own that holds `text` on the desktop's clipboard while it runs."""

    def __init__(self, desktop, text):
        self.ready = os.path.join(desktop.runtime_dir, "clipboard-ready")
        script = ("import gi, sys; gi.require_version('Gtk', '3.0')\n"
                  "from gi.repository import Gtk, Gdk\n"
                  "Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).set_text(sys.argv[1] * int(sys.argv[2]), -1)\n"
                  "open(sys.argv[3], 'w').close()\n"
                  "Gtk.main()\n")
        self.process = desktop._start(["/usr/bin/python3", "-c", script, text[0], str(len(text)),
                                       self.ready])
        wait_for("the clipboard's owner", lambda: os.path.exists(self.ready), 15)

    def close(self):
        self.process.kill()
        self.process.wait()
        os.remove(self.ready)


@journey
def a_line_of_two_megabytes_pasted_into_the_notes_is_refused_and_the_field_stays_editable(
        desktop, program):
    program.start()
    frame = start_blank(program)
    program.tab_to("Project notes")
    owner = ClipboardOwner(desktop, "x" * 2000000)
    try:
        program.keys("ctrl+v")
        box = program.window("Text not inserted", 60)
        no_unnamed(program, box)
        check(any("2,000,000 characters long" in text for text in program.texts(box)),
              "the box says %r" % program.texts(box))
        program.keys("Return")
        program.gone("Text not inserted")
    finally:
        owner.close()
    program.wait_focus("Project notes")
    program.type("Short notes")
    notes = [stop_value(field) for field in program.find(frame, "text", "Project notes")]
    check(notes == ["Short notes"], "the notes read %r" % [n[:40] for n in notes])


def open_recent_project(program, title):
    """From the start-up dialog, Enter on the first recent project."""
    program.window("Welcome to Vellumark")
    for _ in range(20):
        if "Recent projects" in program.focused_names():
            break
        program.keys("Tab")
    program.wait_focus("Recent projects")
    program.keys("Return")
    frame = program.window(title)
    program.wait_focus("Installer categories")
    return frame


@journey
def two_programs_on_one_project_the_later_save_asks_before_it_overwrites(desktop, program):
    """Two programs edit one project with one data folder. The one that saves second is asked
    before it puts its project over the other's save; Escape cancels and leaves the file as
    the other saved it."""
    project = program.work("shared.json")
    program.write_json(project, {"app_name": "Saved once"})
    program.write_settings({"recent_projects": [program.windows_path(project)]})
    first = program
    second = Program(desktop, program.home)
    try:
        first.start()
        open_recent_project(first, "shared.json - Vellumark 1.0")
        second.start()
        open_recent_project(second, "shared.json - Vellumark 1.0")
        second.tab_to("Application name")
        second.keys("ctrl+a")
        second.type("Second program's work")
        second.keys("ctrl+s")
        wait_for("the second program's save",
                 lambda: json.load(open(project, encoding="utf-8"))["app_name"] == "Second program's work")

        first.activate("shared.json - Vellumark 1.0")
        first.tab_to("Application name")
        first.keys("ctrl+a")
        first.type("First program's work")
        first.keys("ctrl+s")
        box = first.window("File changed on disk")
        no_unnamed(first, box)
        check(any("shared.json changed on disk since you opened or last saved it" in text
                  for text in first.texts(box)), "the question says %r" % first.texts(box))
        buttons = sorted(b.name for b in first.find(box, "push button"))
        check(buttons == ["Cancel", "Overwrite"], "the question offers %r" % buttons)
        first.keys("Escape")
        first.gone("File changed on disk")
        with open(project, encoding="utf-8") as saved:
            check(json.load(saved)["app_name"] == "Second program's work",
                  "Cancel let the first program's save through")
        first.keys("ctrl+s")
        first.window("File changed on disk")
        first.tab_to("Overwrite")
        said = len(first.spoken())  # the second program's "Saved." among them
        first.keys("space")
        first.wait_spoken("Saved.", after=said)
        with open(project, encoding="utf-8") as saved:
            check(json.load(saved)["app_name"] == "First program's work", "Overwrite saved nothing")
    finally:
        second.kill()


@journey
def saving_an_untitled_project_asks_for_its_file_and_adds_the_extension(desktop, program):
    program.start()
    start_blank(program)
    program.keys("ctrl+s")
    dialog = program.window("Save project")
    check(dialog.getRoleName() in ("dialog", "file chooser"),
          "the save dialog is a %s" % dialog.getRoleName())
    choose_path(program, "Save project", program.work("first"))
    program.window("first.json - Vellumark 1.0")
    program.wait_spoken("Saved.")
    with open(program.work("first.json"), encoding="utf-8") as saved:
        check(json.load(saved)["app_name"] == "My Application", "the file holds no project")
    check(not os.path.exists(program.work("first")), "the name as typed was written too")


@journey(slow=True)
def a_crash_after_the_autosave_loses_no_work(desktop, program):
    project = program.work("app.json")
    program.write_json(project, {"app_name": "Saved work"})
    autosave = program.autosave(project)
    program.start()
    start_blank(program)
    # The project opened through the file chooser, and its application name edited.
    program.keys("ctrl+o")
    choose_path(program, "Open project", project)
    frame = program.window("app.json - Vellumark 1.0")
    program.wait_spoken("Opened.")
    program.wait_focus("Installer categories")
    program.tab_to("Application name")
    program.keys("ctrl+a")
    program.type("Edited work")

    # The program's own minute tick writes the edit to the autosave, then the program dies
    # without a chance to clean up.
    def autosaved():
        try:
            with open(autosave, encoding="utf-8") as written:
                return json.load(written)["app_name"] == "Edited work"
        except (OSError, ValueError, KeyError):
            return False
    wait_for("the autosave tick", autosaved, 90)
    wait_for("the status text", lambda: [s.name for s in program.find(frame, "status bar")] == ["Autosaved."])
    program.kill()

    program.start()
    recover_first_row(program)
    frame = program.window("app.json - Vellumark 1.0")
    names = [stop_value(field) for field in program.find(frame, "text", "Application name")]
    check(names == ["Edited work"], "the recovered project shows %r" % names)
    with open(project, encoding="utf-8") as saved:
        check(json.load(saved)["app_name"] == "Saved work", "the project file changed")

    # The recovered work belongs to the project: Save puts it into the project file, keeps the
    # previous content as its backup and removes the autosave.
    program.keys("ctrl+s")
    program.wait_spoken("Saved.")
    with open(project, encoding="utf-8") as saved:
        check(json.load(saved)["app_name"] == "Edited work", "Save did not write the recovered work")
    with open(project + ".bak", encoding="utf-8") as backup:
        check(json.load(backup)["app_name"] == "Saved work", "the backup is not the saved work")
    check(not os.path.exists(autosave), "the autosave outlived the save")


def status_text(program, frame):
    return [s.name for s in program.find(frame, "status bar")]


def read_text_view(program, title, text_name):
    """Reads a text view (preview, report) as a screen reader does: its text, and where the
    caret stands; closes it with Escape."""
    view = program.window(title)
    no_unnamed(program, view)
    texts = program.find(view, "text", text_name)
    check(len(texts) == 1, "%r holds %d texts named %r" % (title, len(texts), text_name))
    text = texts[0].queryText()
    content, caret = text.getText(0, -1), text.caretOffset
    # The view gives its first focus once it is open.
    focused = wait_for("the first focus in %r" % title, program.focused_names)
    program.keys("Escape")
    program.gone(title)
    return content, caret, focused


# GTK's file chooser takes what was typed as its location on a timer of its own, a moment
# (150 ms) after the last change, and loses an Enter that comes before it. Nothing of that timer
# shows outside the program: time is the only witness. The journey waits that long (and a little
# more) after the program holds the whole path, then asks the program once more; it answers from
# its main loop, where the timer, due by then, runs in the same round, before any later key.
CHOOSER_LOCATION_DELAY = 0.25


def choose_path(program, title, path):
    """Types `path` into the file chooser `title` once it is the active window, and accepts it."""
    program.window(title)

    # The chooser opens its location field on the first "/" and may miss keys typed while it
    # opens, and it completes a name inline, the completion selected after the caret.
    def typed():
        try:
            return program.focus_path()[-1].queryText().getText(0, -1)
        except Exception:
            return ""
    program.type(path)
    try:
        wait_for("the typed path", lambda: typed().startswith(path), 5)
    except JourneyFailed:
        program.keys("ctrl+a")
        program.type(path)
        wait_for("the path typed again (%r)" % typed(), lambda: typed().startswith(path))
    if typed() != path:
        program.keys("Delete")
        wait_for("the completion removed (%r)" % typed(), lambda: typed() == path)
    time.sleep(CHOOSER_LOCATION_DELAY)
    typed()
    program.keys("Return")
    program.gone(title)


ISS_WITH_CONDITIONS = """[Setup]
AppName=Conditional App
AppVersion=
DefaultDirName={autopf}\\Conditional App
[Files]
Source: "MyProg.exe"; DestDir: "{app}"
#ifdef AppEnterprise
Source: "MyProg.chm"; DestDir: "{app}"
#endif
[Messages]
BeveledLabel=Conditional
"""


def import_into_a_blank_start(program, script):
    """Starts the program on a blank project and imports `script` from the File menu; the main
    window."""
    program.start()
    frame = start_blank(program)
    program.menu("File", "Import ISS...")
    choose_path(program, "Import Inno Setup script", script)
    return frame


@journey
def an_imported_script_keeps_its_conditions_through_validation_and_preview(desktop, program):
    script = program.work("conditional.iss")
    program.write_text(script, ISS_WITH_CONDITIONS)
    frame = import_into_a_blank_start(program, script)
    box = program.window("Import report")
    check(box.getRoleName() == "alert", "the report box is a %s" % box.getRoleName())
    report = "\n".join(program.texts(box))
    for line in ("Import completed.", "- Messages",
                 "[Files] section preserved unchanged because it holds preprocessor lines: "
                 "#ifdef AppEnterprise"):
        check(line in report, "the report lacks %r: %r" % (line, report))
    no_unnamed(program, box)
    program.keys("Return")
    program.gone("Import report")
    program.wait_spoken("ISS imported.")
    check("Advanced mode." not in program.spoken(), "the mode switch was announced")
    wait_for("fifteen categories", lambda: categories(program, frame) == ALL_CATEGORIES)
    check(frame.name == MAIN_UNTITLED, "the window is titled %r" % frame.name)

    # Saved as a project; the program closed and started again on it from the recent list.
    project = program.work("conditional.json")
    program.keys("ctrl+s")
    choose_path(program, "Save project", project)
    program.window("conditional.json - Vellumark 1.0")
    program.wait_spoken("Saved.")
    with open(project, encoding="utf-8") as saved:
        kept = json.load(saved)["preserved_section_lines"]
    check(kept == {"Files": ['Source: "MyProg.exe"; DestDir: "{app}"', "#ifdef AppEnterprise",
                             'Source: "MyProg.chm"; DestDir: "{app}"', "#endif"]},
          "the project file keeps %r" % kept)
    program.keys("alt+F4")
    program.wait_exit()
    program.start()
    program.window("Welcome to Vellumark")
    for _ in range(20):
        if "Recent projects" in program.focused_names():
            break
        program.tab()
    program.keys("Home", "Return")  # the first row, the project just saved
    frame = program.window("conditional.json - Vellumark 1.0")
    program.wait_spoken("Ready.")
    check(categories(program, frame) == ALL_CATEGORIES, "the mode was not kept")

    # F7: the empty version is an error, and the summary box says so.
    program.keys("F7")
    box = program.window("Validation: 1 errors, 3 warnings")
    check("Error: Project: Application version is required." in "\n".join(program.texts(box)),
          "the validation box says %r" % program.texts(box))
    program.keys("Return")
    program.gone("Validation: 1 errors, 3 warnings")
    program.wait_spoken("1 errors. 3 warnings.")

    # Ctrl+F9: to the Project page, onto the version field.
    program.keys("ctrl+F9")
    program.wait_spoken("Issue 1 of 4. Error. Application version is required.")
    program.wait_focus("Application version")
    wait_for("the issue in the status bar", lambda: status_text(program, frame) == [
        "Issue 1 of 4. Error: Project: Application version is required."])

    # Ctrl+P: the script with its condition in place, read from its start.
    program.keys("ctrl+p")
    content, caret, focused = read_text_view(program, "ISS preview", "Generated ISS preview")
    check(content.startswith("; Generated by Vellumark 1.0\n"), "the preview begins %r" % content[:80])
    check(caret == 0, "the preview's caret is at %d" % caret)
    files = content[content.index("[Files]"):]
    check(files.startswith('[Files]\n; Imported lines preserved unchanged\nSource: "MyProg.exe"; '
                           'DestDir: "{app}"\n#ifdef AppEnterprise\nSource: "MyProg.chm"; '
                           'DestDir: "{app}"\n#endif\n'), "the preview's [Files] reads %r" % files)

    # Ctrl+F8: the report, focused, then the counts spoken once it is closed.
    program.keys("ctrl+F8")
    content, caret, focused = read_text_view(program, "Project preflight report",
                                             "Project preflight report text")
    check(content.startswith("Application: Conditional App\n"), "the report begins %r" % content[:80])
    check("Preserved imported lines: 4" in content, "the report reads %r" % content)
    check(content.endswith("Verbose compiler output: No"), "the report ends %r" % content[-80:])
    check(caret == 0, "the report's caret is at %d" % caret)
    check("Project preflight report text" in focused, "the report opened with the focus on %r" % focused)
    wait_for("the counts after the report",
             lambda: program.spoken().count("1 errors. 3 warnings.") == 2)


@journey
def a_long_import_shows_its_progress_and_escape_ends_it(desktop, program):
    # Four included files of 15 MiB of #defines: reading them takes seconds.
    script = "[Setup]\nAppName=Long\nAppVersion=1\n[Files]\n"
    for f in range(4):
        name = "defines%d.iss" % f
        lines, size, k = [], 0, 0
        while size < (15 << 20) - 64:
            line = '#define N%d_%d "value"\n' % (f, k)
            lines.append(line)
            size += len(line)
            k += 1
        program.write_text(program.work(name), "".join(lines))
        script += '#include "%s"\n' % name
    path = program.work("long.iss")
    program.write_text(path, script)
    frame = import_into_a_blank_start(program, path)
    dialog = program.window("Importing script")
    check(dialog.getRoleName() == "dialog", "the progress window is a %s" % dialog.getRoleName())
    check(program.find(dialog, "push button", "Cancel"), "the progress dialog has no Cancel")
    no_unnamed(program, dialog)
    program.keys("Escape")
    program.wait_spoken("Import cancelled.")
    program.gone("Importing script")
    program.wait_focus("Installer categories")
    check(not any(w.name in ("Import failed", "Import report") for w in program.windows()),
          "a box opened after the cancel")
    check(frame.name == MAIN_UNTITLED, "the window is titled %r" % frame.name)


@journey
def an_application_folder_becomes_a_files_entry_and_names_the_project(desktop, program):
    folder = program.work("Acme Tool")
    for name in ("setup.exe", "AcmeTool.exe", "unins000.exe"):
        program.write_text(os.path.join(folder, name), "x")
    program.start()
    frame = start_blank(program)
    program.menu("File", "Import application folder...")
    choose_path(program, "Choose application folder", folder)
    program.wait_spoken("Folder imported.")
    names = [stop_value(field) for field in program.find(frame, "text", "Application name")]
    check(names == ["Acme Tool"], "the project is named %r" % names)
    exes = [stop_value(field) for field in program.find(frame, "text", "Main executable")]
    check(exes == [program.windows_path(os.path.join(folder, "AcmeTool.exe"))],
          "the main executable is %r" % exes)
    rows = [stop_value(table) for table in program.find(frame, "table", "Files entries")]
    check(rows == [program.windows_path(folder) + " {app} Do not sign ignoreversion"],
          "the Files list reads %r" % rows)


def stop_value(node):
    """What a screen reader reads as the value of a control: a field's text, a box's state, a
    drop-down list's selected item, a table's rows (a check box cell as [x] or [ ])."""
    role = node.getRoleName()
    if role == "text":
        return node.queryText().getText(0, -1)
    if role == "check box":
        return "checked" if node.getState().contains(pyatspi.STATE_CHECKED) else "not checked"
    if role == "combo box":
        selection = node.querySelection()
        return "|".join(selection.getSelectedChild(i).name
                        for i in range(selection.nSelectedChildren))
    if role == "table":
        table = node.queryTable()
        rows = []
        for row in range(table.nRows):
            cells = []
            for column in range(table.nColumns):
                cell = table.getAccessibleAt(row, column)
                if cell.name:
                    cells.append(cell.name)
                else:
                    cells.append("[x]" if cell.getState().contains(pyatspi.STATE_CHECKED) else "[ ]")
            rows.append(" ".join(cells))
        return "; ".join(rows)
    return ""


def tab_through_page(program, frame, category):
    """Opens a category's page from the list and presses Tab until the focus is back on the
    list: each stop as (role, name, value). A drop-down list takes the focus on an inner button
    that AT-SPI does not show; such a stop is read as the page's next drop-down list (an
    editable one is a stop only in its field)."""
    program.wait_focus("Installer categories")
    program.keys("Home", *["Down"] * ALL_CATEGORIES.index(category))
    page = wait_for("the %s page" % category,
                    lambda: program.find(frame, "panel", category + " settings"))[0]
    drop_downs = [node for node in program.find(page, "combo box")
                  if not node.getState().contains(pyatspi.STATE_EDITABLE)]
    stops = []
    for _ in range(60):
        program.tab()
        path = [node for node in program.focus_path() if node.getRoleName() != "table cell"]
        if path and path[-1].name == "Installer categories":
            return stops
        node = path[-1] if path else drop_downs.pop(0)
        stops.append((node.getRoleName(), node.name, stop_value(node)))
    raise JourneyFailed("Tab never came back to the category list: %r" % stops)


ARCHITECTURES = ["32-bit x86 applications, including emulated x86 (x86compatible)",
                 "x64 applications, including compatible Arm64 systems (x64compatible)",
                 "Native Arm64 Windows (arm64)", "Any 64-bit Windows system (win64)",
                 "32-bit x86 Windows only (x86os)", "x64 Windows only (x64os)"]
INSTALL_MODES = ["Use 64-bit install mode where x64 binaries can run (x64compatible)",
                 "Use 64-bit install mode on native Arm64 Windows (arm64)",
                 "Use 64-bit install mode on any 64-bit Windows (win64)",
                 "Use 64-bit install mode on x64 Windows only (x64os)"]


def check_list(rows, ticked):
    return "; ".join(("[x] " if row in ticked else "[ ] ") + row for row in rows)


def browse(name):
    return [("text", name, ""), ("push button", "Browse for " + name.lower(), "")]


# Each page of a recovered project, Tab by Tab from the category list: every control a screen
# reader meets, by role, name and value, in the order of the page's rows.
EDITOR_PAGES = {
    "Project": [
        ("text", "Application name", "Grüße App"),
        ("text", "Application version", "2.5"),
        ("text", "Application ID", "{{8E9F3A52-7D1B-4C7A-9B62-0F6C2B1E4D30}}"),
        ("text", "Project notes", "Line one\nline two"),
        ("text", "Publisher", "Vellum & Co"),
        ("text", "Publisher website", ""),
        ("text", "Support website", ""),
        ("text", "Default install directory", "{autopf}\\Grüße"),
        ("text", "Default Start menu group", "My Application"),
        ("text", "Main executable", ""),
        ("push button", "Browse for main executable", ""),
        ("combo box", "Required privileges", "lowest"),
        ("table", "Architectures allowed available choices",
         check_list(ARCHITECTURES, [ARCHITECTURES[0]])),
        ("text", "Architectures allowed other or advanced values", "custom"),
        ("table", "64-bit install mode available choices", check_list(INSTALL_MODES, [])),
        ("text", "64-bit install mode other or advanced values", ""),
        ("text", "Minimum Windows version", "6.1sp1"),
        ("check box", "Create an uninstaller", "not checked"),
        ("check box", "Close applications using installed files", "checked"),
        ("check box", "Restart applications after installation", "checked"),
    ],
    "Appearance": [
        ("combo box", "Wizard style", "classic"),
        ("combo box", "Program group page", "true"),  # kept although the list does not hold it
        ("check box", "Disable Ready page", "not checked"),
        ("check box", "Allow no Start menu shortcuts", "checked"),
        *browse("Setup icon"), *browse("Wizard image"), *browse("Small wizard image"),
        *browse("Licence file"), *browse("Info before file"), *browse("Info after file"),
        ("text", "Installer launch sound", "C:\\Sounds\\hello.wav"),
        ("push button", "Browse for installer launch sound", ""),
        *browse("Installation complete sound"),
    ],
    "Build": [
        ("text", "Inno Setup compiler", "C:\\Tools\\ISCC.exe"),
        ("push button", "Browse for inno setup compiler", ""),
        ("combo box", "Build profile", "Debug"),
        ("text", "Output directory", "Output"),
        ("text", "Output filename", "setup"),
        ("combo box", "Compression", "lzma2/ultra64"),
        ("text", "Compression threads", "auto"),
        ("check box", "Use solid compression", "checked"),
        ("check box", "Enable disk spanning", "not checked"),
        ("check box", "Use setup loader", "checked"),
        ("text", "Compiler /D defines", ""),
        ("check box", "Verbose compiler output", "not checked"),
        ("push button", "Validate", ""),
        ("push button", "Preview ISS", ""),
        ("push button", "Generate ISS", ""),
        ("push button", "Compile", ""),
        ("push button", "Run installer", ""),
        ("push button", "Open output folder", ""),
        ("text", "Build log", ""),
        ("table", "Compiler errors", ""),
    ],
    "Signing": [
        ("check box", "Digitally sign generated installer EXE", "not checked"),
        ("text", "Signing tool name", "MSSIGN"),
        ("text", "Signing command", "signtool.exe sign /a /fd SHA256 $f"),
        ("check box", "Digitally sign uninstaller EXE", "checked"),
        ("text", "Signing retry count", "5"),
        ("text", "Signing retry delay", "500"),
    ],
    "Advanced": [
        ("table", "Script constants list", 'AppVer "2.5" Default'),
        ("push button", "Add script constant", ""),
        ("push button", "Edit script constant", ""),
        ("push button", "Remove script constant", ""),
        ("text", "Additional Setup directives", ""),
        ("text", "Additional ISS sections", ""),
        ("text", "Pascal Script Code section", "begin\nend;"),
        ("combo box", "Pascal code snippet", "InitializeSetup function"),
        ("push button", "Insert selected Pascal code snippet", ""),
    ],
}


@journey
def the_editor_pages_read_as_their_rows_say_in_tab_order(desktop, program):
    program.write_json(program.autosave(), {
        "app_name": "Grüße App", "app_version": "2.5",
        "app_id": "{{8E9F3A52-7D1B-4C7A-9B62-0F6C2B1E4D30}}", "project_notes": "Line one\nline two",
        "publisher": "Vellum & Co", "default_dir": "{autopf}\\Grüße", "privileges": "lowest",
        "architectures_allowed": "x86compatible custom", "architectures_install_mode": "",
        "min_version": "6.1sp1", "uninstallable": False, "wizard_style": "classic",
        "disable_program_group_page": "true", "installer_launch_sound": "C:\\Sounds\\hello.wav",
        "iscc_path": "C:\\Tools\\ISCC.exe", "build_profile": "Debug",
        "compression": "lzma2/ultra64", "sign_retry_count": 5,
        "script_defines": "#define AppVer \"2.5\"", "code_section": "begin\nend;"})
    program.start()
    recover_first_row(program)
    frame = program.window(MAIN_UNTITLED)
    program.wait_focus("Installer categories")
    program.wait_spoken("Ready.")
    program.menu("View", "Advanced mode")
    program.wait_spoken("Advanced mode.")
    no_unnamed(program, frame)
    for category, expected in EDITOR_PAGES.items():
        stops = tab_through_page(program, frame, category)
        for at, (stop, want) in enumerate(zip(stops, expected)):
            check(stop == want, "%s page, stop %d: %r instead of %r" % (category, at + 1, stop, want))
        check(len(stops) == len(expected), "%s page: %d stops instead of %d: %r" % (
            category, len(stops), len(expected), stops[len(expected):] or expected[len(stops):]))


def real_compiler():
    """Host path of the real compiler's ISCC.exe and its wine prefix, made ready by the project's
    script; None when the compiler is not installed (outside CI, the journey is skipped)."""
    home = os.environ.get("ISCC_HOME") or os.path.expanduser("~/.cache/vellumark-iscc")
    script = os.path.join(HERE, "..", "..", "..", "scripts", "iscc.sh")
    if subprocess.call(["bash", script, "--check"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL) != 0:
        check(not os.environ.get("CI"), "the Inno Setup compiler is missing")
        return None
    return os.path.join(home, "node_modules", "innosetup", "bin", "ISCC.exe"), os.path.join(home, "prefix")


def build_log(program, frame):
    logs = program.find(frame, "text", "Build log")
    check(len(logs) == 1, "one build log expected, found %d" % len(logs))
    return stop_value(logs[0])


def start_on_the_build_page(program, project):
    """Starts the program on a recovered untitled project and opens its Build page from the
    category list; returns the main window."""
    program.write_json(program.autosave(), project)
    program.start()
    recover_first_row(program)
    frame = program.window(MAIN_UNTITLED)
    program.wait_spoken("Ready.")
    program.wait_focus("Installer categories")
    program.keys("Home", *["Down"] * BASIC_CATEGORIES.index("Build"))
    wait_for("the Build page", lambda: program.find(frame, "panel", "Build settings"))
    return frame


@journey
def ctrl_b_compiles_with_the_real_compiler_and_the_log_tells_the_outcome(desktop, program):
    compiler = real_compiler()
    if compiler is None:
        print("  skipped: the Inno Setup compiler is not installed")
        return
    iscc, prefix = compiler
    program.env["WINEPREFIX"] = prefix
    frame = start_on_the_build_page(program, {"app_name": "Journey App",
                                              "iscc_path": program.windows_path(iscc)})
    program.keys("ctrl+b")
    program.wait_spoken("Build succeeded.", 60)
    # The control that had the focus before the build has it again.
    program.wait_focus("Installer categories")
    spoken = program.spoken()
    check(spoken.index("Compiling.") < spoken.index("Build succeeded."), "spoken: %r" % spoken)
    text = build_log(program, frame)
    check(text.startswith("Compiling...\n") and text.endswith("\nBuild succeeded.\n"),
          "the build log reads %r" % text)
    setup = os.path.join(program.home, "Output", "setup.exe")
    check(os.path.isfile(setup), "no setup program at " + setup)
    statuses = [s.name for s in program.find(frame, "status bar")]
    check(statuses == ["Ready."], "the status bar reads %r" % statuses)


@journey
def escape_in_the_progress_dialog_ends_a_build_that_never_ends(desktop, program):
    compiler = program.work("endless-compiler")
    program.write_text(compiler, "#!/bin/sh\necho started\nsleep 1000 &\nwait\n")
    os.chmod(compiler, 0o755)
    frame = start_on_the_build_page(program, {"iscc_path": program.windows_path(compiler)})
    program.keys("ctrl+b")
    program.wait_spoken("Compiling.")
    dialog = program.window("Compiling installer")
    check(dialog.getRoleName() == "dialog", "the progress window is a %s" % dialog.getRoleName())
    check(program.find(dialog, "push button", "Cancel"), "the progress dialog has no Cancel")
    no_unnamed(program, dialog)
    wait_for("the compiler's output", lambda: "started" in build_log(program, frame))
    program.keys("Escape")
    # Cancelled, not failed: said so, no failure box, the focus back where it was.
    program.wait_spoken("Build cancelled.")
    program.gone("Compiling installer")
    program.wait_focus("Installer categories")
    check(not any(w.name == "Build failed" for w in program.windows()), "a failure box opened")
    text = build_log(program, frame)
    check(text == "Compiling...\nstarted\nBuild cancelled.\n", "the build log reads %r" % text)
    check(subprocess.call(["pgrep", "-f", compiler], stdout=subprocess.DEVNULL) != 0,
          "the compiler still runs")


# wine's server of a prefix and wine's own services: a compile that finds none running starts
# them, but they serve every program of the prefix and wine ends them a moment after the last.
WINE_SHARED = ("services.exe", "winedevice.exe", "plugplay.exe", "svchost.exe", "rpcss.exe",
               "explorer.exe", "wineboot.exe")


def build_processes(program, entry):
    """Command names of the processes, the program itself left out, whose environment holds
    `entry`: what the program started, and what that started, wherever wine put it."""
    return [name for _, name in tagged_processes(program, entry)]


def tagged_processes(program, entry):
    """Process numbers and command names of build_processes."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit() or int(pid) == program.process.pid:
            continue
        try:
            with open("/proc/%s/environ" % pid, "rb") as env:
                if entry.encode() not in env.read().split(b"\0"):
                    continue
            with open("/proc/%s/cmdline" % pid, "rb") as cmdline:
                command = cmdline.read().split(b"\0")[0].decode(errors="replace")
        except OSError:
            continue
        name = command.replace("\\", "/").rsplit("/", 1)[-1]
        if not name.lower().startswith("wineserver") and name.lower() not in WINE_SHARED:
            found.append((int(pid), name))
    return found


@journey
def a_build_whose_sign_tool_never_ends_ends_whole_on_cancel_close_and_sigterm(desktop, program):
    compiler = real_compiler()
    if compiler is None:
        print("  skipped: the Inno Setup compiler is not installed")
        return
    iscc, prefix = compiler
    # The sign tool waits for ever, as one asking for a PIN does; wine runs it in a session of
    # its own, apart from the compiler.
    tool = program.work("endless_sign.bat")
    program.write_text(tool, ":again\r\nping -n 30 127.0.0.1 >nul\r\ngoto again\r\n")
    tag = "VELLUMARK_JOURNEY_BUILD=%d-%d" % (os.getpid(), time.monotonic_ns())
    program.env["WINEPREFIX"] = prefix
    program.env["VELLUMARK_JOURNEY_BUILD"] = tag.split("=", 1)[1]
    project = {"app_name": "Signed App", "iscc_path": program.windows_path(iscc),
               "build_profile": "Signed Release", "sign_tool_name": "endless",
               "sign_command": "cmd /c %s $f" % program.windows_path(tool)}

    def sign_tool_runs():
        program.keys("ctrl+b")
        program.window("Compiling installer")
        wait_for("the sign tool", lambda: "cmd" in build_processes(program, tag), 120)
        check(glob.glob(os.path.join(program.home, "Output", ".vellumark-build-*")),
              "the build writes into no folder of its own")

    def nothing_left(after):
        # A guard against hanging, not a measure: the program ends the build before it goes on.
        wait_for("the build to end wholly after %s (left: %r)" % (after, build_processes(program, tag)),
                 lambda: not build_processes(program, tag))
        # Nor anything of what it was writing: its own folder in the output folder is gone.
        left = glob.glob(os.path.join(program.home, "Output", ".vellumark-build-*"))
        check(not left, "after %s the build left %r" % (after, left))

    try:
        start_on_the_build_page(program, project)
        sign_tool_runs()
        program.keys("Escape")  # Cancel
        program.wait_spoken("Build cancelled.")
        program.gone("Compiling installer")
        nothing_left("Cancel")

        # The window manager's close request on the main window, held by the progress dialog.
        sign_tool_runs()
        subprocess.check_call(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % MAIN_UNTITLED,
                               "windowactivate", "--sync"])
        program.keys("alt+F4")
        box = program.window("Build in progress")
        check("A build is running. Cancel the build and exit?" in program.texts(box),
              "the question says %r" % program.texts(box))
        program.keys("alt+y")
        program.wait_exit()
        nothing_left("closing the window")

        program.start()
        recover_first_row(program)
        program.window(MAIN_UNTITLED)
        program.wait_focus("Installer categories")
        sign_tool_runs()
        program.process.send_signal(signal.SIGTERM)
        program.wait_exit()
        check(program.process.returncode == -signal.SIGTERM,
              "the program ended with %s" % program.process.returncode)
        nothing_left("SIGTERM")
    finally:
        if program.running():
            program.kill()
        for pid, _ in tagged_processes(program, tag):  # whatever a failure left
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--speech-server", required=True)
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--slow", action="store_true")
    parser.add_argument("journeys", nargs="*")
    args = parser.parse_args()
    if args.list:
        print("\n".join(j.__name__ for j in JOURNEYS))
        return 0
    if args.journeys:
        chosen = [j for j in JOURNEYS if j.__name__ in args.journeys]
    else:
        chosen = [j for j in JOURNEYS if j.slow == args.slow]
    unknown = set(args.journeys) - {j.__name__ for j in JOURNEYS}
    if unknown:
        print("no such journey: " + ", ".join(sorted(unknown)), file=sys.stderr)
        return 2
    desktop = Desktop(os.path.abspath(args.program), os.path.abspath(args.speech_server))
    failures = 0
    try:
        for run in chosen:
            home = tempfile.mkdtemp(prefix="vellumark-e2e-")
            program = Program(desktop, home)
            started = time.monotonic()
            try:
                run(desktop, program)
                print("PASSED %s (%.1f s)" % (run.__name__, time.monotonic() - started))
            except Exception:
                failures += 1
                print("FAILED %s\n%s" % (run.__name__, traceback.format_exc()))
                print("  spoken: %r" % program.spoken())
                print("  " + program.last_output())
            finally:
                program.kill()
                shutil.rmtree(home, ignore_errors=True)
    finally:
        desktop.close()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
