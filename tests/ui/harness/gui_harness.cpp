#include "gui_harness.h"

#include <wx/app.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/modalhook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#ifdef __WXGTK__
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#endif

#include "gui_internal.h"

namespace vellumark::testing {

namespace {

int allowed_modal = 0;
std::vector<wxDialog*> open_dialogs;
std::vector<wxString> dialog_titles;

// Ends a dialog that an allowing test left open, so a mistake fails instead of hanging.
class ModalWatchdog : public wxTimer {
 public:
  explicit ModalWatchdog(wxDialog* dialog) : dialog_(dialog) {}
  void Notify() override {
    if (dialog_->IsModal()) {
      ADD_FAILURE() << "modal dialog \"" << dialog_->GetTitle().utf8_string()
                    << "\" was still open; closed with wxID_CANCEL";
      dialog_->EndModal(wxID_CANCEL);
    }
  }

 private:
  wxDialog* dialog_;
};

class TestDialogHook : public wxModalDialogHook {
 public:
  int Enter(wxDialog* dialog) override {
    dialog_titles.push_back(dialog->GetTitle());
    if (allowed_modal > 0) {
      open_dialogs.push_back(dialog);
      auto watchdog = std::make_unique<ModalWatchdog>(dialog);
      watchdog->StartOnce(30000);
      watchdogs_[dialog] = std::move(watchdog);
      return wxID_NONE;
    }
    ADD_FAILURE() << "unexpected modal dialog \"" << dialog->GetTitle().utf8_string()
                  << "\"; answered with wxID_CANCEL";
    return wxID_CANCEL;
  }
  void Exit(wxDialog* dialog) override {
    watchdogs_.erase(dialog);
    open_dialogs.erase(std::remove(open_dialogs.begin(), open_dialogs.end(), dialog),
                       open_dialogs.end());
  }

 private:
  std::map<wxDialog*, std::unique_ptr<ModalWatchdog>> watchdogs_;
};

void on_wx_assert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
  ADD_FAILURE_AT(file.utf8_string().c_str(), line)
      << "wxWidgets assertion in " << func.utf8_string() << ": " << cond.utf8_string()
      << (msg.empty() ? "" : " - ") << msg.utf8_string();
}

std::string class_name(wxWindow* window) {
  return wxString(window->GetClassInfo()->GetClassName()).utf8_string();
}

std::function<wxApp*()>& app_factory() {
  static std::function<wxApp*()> factory;
  return factory;
}

std::map<std::string, WindowBuilder>& builders() {
  static std::map<std::string, WindowBuilder> map;
  return map;
}

#ifdef __WXGTK__

struct WidgetWalk {
  std::map<GtkWidget*, wxWindow*> owners;
  std::vector<std::string> unnamed;
};

void collect_owners(wxWindow* window, std::map<GtkWidget*, wxWindow*>& owners) {
  if (window->GetHandle()) owners[window->GetHandle()] = window;
  if (window->GetConnectWidget()) owners[window->GetConnectWidget()] = window;
  for (wxWindow* child : window->GetChildren()) collect_owners(child, owners);
}

void visit_widget(GtkWidget* widget, WidgetWalk& walk, wxWindow* owner);

struct VisitContext {
  WidgetWalk* walk;
  wxWindow* owner;
};

void visit_child(GtkWidget* widget, gpointer data) {
  auto* context = static_cast<VisitContext*>(data);
  visit_widget(widget, *context->walk, context->owner);
}

void visit_widget(GtkWidget* widget, WidgetWalk& walk, wxWindow* owner) {
  if (auto it = walk.owners.find(widget); it != walk.owners.end()) owner = it->second;
  if (!gtk_widget_get_visible(widget)) return;
  // A window that holds other windows (a panel, the client area of a dialog) is focusable
  // for GTK, but the focus passes on to its children: only windows that keep the focus count.
  const bool passes_focus_on = owner && !owner->GetChildren().empty() && !owner->AcceptsFocus();
  if (gtk_widget_get_can_focus(widget) && !passes_focus_on) {
    const char* name = atk_object_get_name(gtk_widget_get_accessible(widget));
    if (!name || !*name || is_default_window_name(wxString::FromUTF8(name))) {
      std::string text = G_OBJECT_TYPE_NAME(widget);
      if (owner)
        text += std::string(" in ") + class_name(owner) +
                " \"" + owner->GetName().utf8_string() + "\" (label \"" +
                owner->GetLabel().utf8_string() + "\")";
      walk.unnamed.push_back(text);
    }
  }
  if (GTK_IS_CONTAINER(widget)) {
    VisitContext context{&walk, owner};
    gtk_container_forall(GTK_CONTAINER(widget), visit_child, &context);
  }
}

#endif

}  // namespace

void install_test_hooks() {
  wxSetAssertHandler(on_wx_assert);
  static TestDialogHook hook;
  hook.Register();
}

void pump_events(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
      loop->YieldFor(wxEVT_CATEGORY_ALL);
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
  }
}

namespace {

// How long a wait for the toolkit may take before the test gives up on it: far beyond what any
// of them takes on a machine with every processor busy, so that reaching it means the event
// never comes.
constexpr auto kWaitLimit = std::chrono::seconds(60);

// Whether the toolkit still has something to do now: an event of the display, a posted event
// or call, idle work asked for.
bool toolkit_busy() {
  if (wxTheApp->HasPendingEvents()) return true;
#ifdef __WXGTK__
  // Asked of the application, which leaves its own idle source out: that source would count
  // as something to do for ever.
  return static_cast<wxApp*>(wxTheApp)->EventsPending();
#else
  return wxTheApp->Pending();
#endif
}

// Processes events until the toolkit has nothing left to do (toolkit_busy) or `until` passes.
void drain(std::chrono::steady_clock::time_point until) {
  do pump_events(1);
  while (toolkit_busy() && std::chrono::steady_clock::now() < until);
}

#ifdef __WXGTK__

// A frame asked of the frame clock of one shown top-level window.
struct FrameWatch {
  GdkFrameClock* clock = nullptr;
  gulong handler = 0;
  bool painted = false;
};

void on_after_paint(GdkFrameClock*, gpointer data) { static_cast<FrameWatch*>(data)->painted = true; }

// Runs one frame on the clock of every shown top-level window (its layout, then its drawing)
// and waits until each has been drawn.
void run_one_frame(std::chrono::steady_clock::time_point until) {
  std::vector<std::unique_ptr<FrameWatch>> watches;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) {
    GtkWidget* window = GTK_WIDGET(item->data);
    GdkFrameClock* clock = gtk_widget_get_mapped(window) ? gtk_widget_get_frame_clock(window) : nullptr;
    if (!clock) continue;
    auto watch = std::make_unique<FrameWatch>();
    watch->clock = GDK_FRAME_CLOCK(g_object_ref(clock));
    watch->handler = g_signal_connect(clock, "after-paint", G_CALLBACK(on_after_paint), watch.get());
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
    watches.push_back(std::move(watch));
  }
  g_list_free(windows);
  const auto all_painted = [&] {
    return std::all_of(watches.begin(), watches.end(), [](const auto& watch) { return watch->painted; });
  };
  while (!all_painted() && std::chrono::steady_clock::now() < until) {
    pump_events(1);
    if (!all_painted()) g_usleep(1000);
  }
  for (const auto& watch : watches) {
    g_signal_handler_disconnect(watch->clock, watch->handler);
    g_object_unref(watch->clock);
  }
}

// Where every shown window of the program lies as the toolkit has laid it out: the place and
// size of each one's widget, in the order of the windows. What moves inside a control (a busy
// indicator) is no window's and does not count.
std::vector<int> laid_out() {
  std::vector<int> places;
  std::function<void(wxWindow*)> add = [&](wxWindow* window) {
    if (!window->IsShown()) return;
    if (GtkWidget* widget = window->GetHandle()) {
      GtkAllocation allocation;
      gtk_widget_get_allocation(widget, &allocation);
      places.insert(places.end(), {allocation.x, allocation.y, allocation.width, allocation.height});
    }
    for (wxWindow* child : window->GetChildren()) add(child);
  };
  for (wxWindow* top : wxTopLevelWindows) add(top);
  return places;
}

#endif

}  // namespace

void handle_events() { drain(std::chrono::steady_clock::now() + kWaitLimit); }

bool wait_until(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + kWaitLimit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    pump_events(1);
    if (!done()) wxMilliSleep(2);
  }
  return true;
}

void wait_until_idle() {
  const auto until = std::chrono::steady_clock::now() + kWaitLimit;
#ifdef __WXGTK__
  // The server has handled what this program asked of it (a move, a resize, a focus, a fake
  // key) and sent the events that follow from it.
  gdk_display_sync(gdk_display_get_default());
  for (;;) {
    drain(until);
    // What is laid out in a frame may change sizes again (the program's own layout answers a
    // new size): a frame after which every window lies where it lay before ends it.
    const std::vector<int> before = laid_out();
    run_one_frame(until);
    drain(until);
    if (laid_out() == before) break;
    if (std::chrono::steady_clock::now() >= until) {
      ADD_FAILURE() << "the windows were still being laid out after "
                    << std::chrono::duration_cast<std::chrono::seconds>(kWaitLimit).count() << " s";
      break;
    }
  }
#endif
  drain(until);
}

void show_active(wxWindow* top_level) {
  top_level->Show();
  top_level->Raise();
#ifdef __WXGTK__
  GtkWindow* window = GTK_WINDOW(top_level->GetHandle());
  gtk_window_present(window);
  if (!wait_until([window] { return gtk_window_has_toplevel_focus(window) != FALSE; }))
    ADD_FAILURE() << "the window \"" << top_level->GetLabel().utf8_string()
                  << "\" never became the active window";
#endif
  wait_until_idle();
}

void give_focus(wxWindow* control) {
  control->SetFocus();
  wxWindow* top = wxGetTopLevelParent(control);
  if (!wait_until([&] {
        wxWindow* focused = focused_window(top);
        return focused && (focused == control || control->IsDescendant(focused));
      }))
    ADD_FAILURE() << "the focus never came to " << control->GetName().utf8_string();
  wait_until_idle();
}

wxString tab_into_and_type(wxTextCtrl* field, const wxString& text, bool backward) {
  wxUIActionSimulator keys;
  for (int i = 0; i < 30 && wxWindow::FindFocus() != field; ++i) {
    keys.Char(WXK_TAB, backward ? wxMOD_SHIFT : wxMOD_NONE);
    wait_until_idle();
  }
  if (wxWindow::FindFocus() != field) return "(not reached with Tab)";
  // The selection may come a moment after the focus (on GTK once the focus has been told).
  wait_until([field] {
    long from = 0, to = 0;
    field->GetSelection(&from, &to);
    return from == 0 && to == field->GetLastPosition();
  });
  const wxString before = field->GetValue();
  keys.Text(text.utf8_str());
  wait_until([&] { return field->GetValue() != before; });
  wait_until_idle();
  return field->GetValue();
}

AllowModalDialogs::AllowModalDialogs() { ++allowed_modal; }
AllowModalDialogs::~AllowModalDialogs() { --allowed_modal; }

int show_modal_and(wxDialog& dialog, const std::function<void()>& actions) {
  AllowModalDialogs allow;
  dialog.CallAfter([&dialog, actions] {
    pump_events();
    actions();
    pump_events();
    if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
  });
  return dialog.ShowModal();
}

DoubleClickTime::DoubleClickTime() {
#ifdef __WXGTK__
  GtkSettings* settings = gtk_settings_get_default();
  g_object_get(settings, "gtk-double-click-time", &usual_, nullptr);
  g_object_set(settings, "gtk-double-click-time", 60000, nullptr);
#endif
}

DoubleClickTime::~DoubleClickTime() {
#ifdef __WXGTK__
  g_object_set(gtk_settings_get_default(), "gtk-double-click-time", usual_, nullptr);
#endif
}

void click(wxWindow* button) {
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->ProcessWindowEvent(event);
}

wxDialog* current_modal_dialog() { return open_dialogs.empty() ? nullptr : open_dialogs.back(); }

const std::vector<wxString>& modal_dialog_titles() { return dialog_titles; }

wxString accessible_name(wxWindow* window) {
#ifdef __WXGTK__
  // A top-level window is heard by its own name; inside it, by the widget that takes the focus,
  // unless that is a filler nobody hears (the panel inside a scrolled page's frame).
  GtkWidget* widget = window->GetConnectWidget() && !window->IsTopLevel()
                          ? window->GetConnectWidget()
                          : window->GetHandle();
  if (atk_object_get_role(gtk_widget_get_accessible(widget)) == ATK_ROLE_FILLER)
    widget = window->GetHandle();
  const char* name = atk_object_get_name(gtk_widget_get_accessible(widget));
  return wxString::FromUTF8(name ? name : "");
#else
  return window->GetName();
#endif
}

wxRect accessible_extents(wxWindow* window) {
#ifdef __WXGTK__
  AtkObject* accessible = gtk_widget_get_accessible(window->GetHandle());
  gint x = 0, y = 0, width = 0, height = 0;
  if (ATK_IS_COMPONENT(accessible))
    atk_component_get_extents(ATK_COMPONENT(accessible), &x, &y, &width, &height, ATK_XY_SCREEN);
  return wxRect(x, y, width, height);
#else
  return window->GetScreenRect();
#endif
}

#ifdef __WXGTK__
namespace {

// The innermost window of `window`'s tree whose widgets hold `widget`.
wxWindow* owner_of(wxWindow* window, GtkWidget* widget) {
  for (wxWindow* child : window->GetChildren())
    if (!child->IsTopLevel())
      if (wxWindow* inner = owner_of(child, widget)) return inner;
  for (GtkWidget* own : {window->GetHandle(), window->GetConnectWidget()})
    if (own && (own == widget || gtk_widget_is_ancestor(widget, own))) return window;
  return nullptr;
}

}  // namespace
#endif

wxWindow* focused_window(wxWindow* top) {
#ifdef __WXGTK__
  // GTK's own record: wxWidgets is not told of the focus of a widget inside a control, and
  // keeps naming the control that had the focus before.
  GtkWidget* handle = top->GetHandle();
  GtkWidget* widget =
      handle && GTK_IS_WINDOW(handle) ? gtk_window_get_focus(GTK_WINDOW(handle)) : nullptr;
  if (widget && gtk_widget_has_focus(widget))
    if (wxWindow* owner = owner_of(top, widget)) return owner;
#endif
  wxWindow* focused = wxWindow::FindFocus();
  return focused && (focused == top || top->IsDescendant(focused)) ? focused : nullptr;
}

wxRect visible_area(wxWindow* window) {
  wxRect area = accessible_extents(window);
  if (window->IsTopLevel()) {
    const int display = wxDisplay::GetFromWindow(window);
    return area.Intersect(wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display))
                              .GetGeometry());
  }
  // The client area is what the scroll bars leave; the bars stand at the right and the bottom.
  const wxSize client = window->GetClientSize();
  area.width = std::min(area.width, client.x);
  area.height = std::min(area.height, client.y);
  return area;
}

#ifdef __WXGTK__
namespace {

void collect_cells(AtkObject* accessible, std::vector<AccessibleCell>& cells, int depth) {
  const gint count = atk_object_get_n_accessible_children(accessible);
  for (gint i = 0; i < count && depth < 8; ++i) {
    AtkObject* child = atk_object_ref_accessible_child(accessible, i);
    if (!child) continue;
    if (atk_object_get_role(child) == ATK_ROLE_TABLE_CELL && ATK_IS_COMPONENT(child)) {
      gint x = 0, y = 0, width = 0, height = 0;
      atk_component_get_extents(ATK_COMPONENT(child), &x, &y, &width, &height, ATK_XY_SCREEN);
      const char* name = atk_object_get_name(child);
      cells.push_back({wxString::FromUTF8(name ? name : ""), wxRect(x, y, width, height)});
    } else {
      collect_cells(child, cells, depth + 1);
    }
    g_object_unref(child);
  }
}

}  // namespace
#endif

std::vector<AccessibleCell> accessible_cells(wxWindow* list) {
  std::vector<AccessibleCell> cells;
#ifdef __WXGTK__
  collect_cells(gtk_widget_get_accessible(list->GetHandle()), cells, 0);
#else
  (void)list;
#endif
  return cells;
}

std::vector<std::string> unnamed_focusable_widgets(wxWindow* window) {
#ifdef __WXGTK__
  WidgetWalk walk;
  collect_owners(window, walk.owners);
  visit_widget(window->GetHandle(), walk, window);
  return walk.unnamed;
#else
  std::vector<std::string> unnamed;
  std::function<void(wxWindow*)> visit = [&](wxWindow* w) {
    if (w->AcceptsFocus() && (w->GetName().empty() || is_default_window_name(w->GetName())))
      unnamed.push_back(class_name(w));
    for (wxWindow* child : w->GetChildren()) visit(child);
  };
  visit(window);
  return unnamed;
#endif
}

bool is_default_window_name(const wxString& name) {
  // The names of wx/*.h's wx...NameStr constants, compared without regard to case.
  static const char* const defaults[] = {
      "animationctrl", "bannerwindow", "bitmapcombobox", "button", "calendar", "check",
      "choice", "collapsibleheader", "collapsiblepane", "colourpicker", "colourpickerwidget",
      "combobox", "control", "datectrl", "dataviewctrl", "dialog", "dirpicker",
      "dirpickerwidget", "editablelistbox", "filedlg", "filepicker", "filepickerwidget",
      "fontpicker", "fontpickerwidget", "frame", "gauge", "grid", "groupbox", "hyperlink",
      "listbox", "listctrl", "menubar", "notebook", "panel", "radiobox", "radiobutton",
      "scrollbar", "searchctrl", "slider", "staticbitmap", "staticline", "statictext",
      "statusbar", "status_line", "text", "timectrl", "toggle", "toolbar", "treectrl",
      "wxaddremovectrl", "wxdirctrl", "wxfilectrl", "wxheaderctrl", "wxrearrangedlg",
      "wxrearrangelist", "wxspinbutton", "wxspinctrl", "wxspinctrldouble", "wxtreelistctrl",
      "wxvlistbox"};
  const wxString lower = name.Lower();
  for (const char* candidate : defaults)
    if (lower == candidate) return true;
  return false;
}

::testing::AssertionResult all_focusable_widgets_named(wxWindow* window) {
  const auto unnamed = unnamed_focusable_widgets(window);
  if (unnamed.empty()) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure() << "focusable widgets without accessible name:";
  for (const auto& text : unnamed) failure << "\n  " << text;
  return failure;
}

bool register_window_builder(const std::string& name, WindowBuilder build) {
  builders()[name] = std::move(build);
  return true;
}

wxFrame* frame_holding(const wxString& title, const std::function<wxWindow*(wxWindow*)>& make,
                       const wxSize& size) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, title);
  auto* panel = new wxPanel(frame);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(make(panel), 1, wxEXPAND);
  panel->SetSizer(sizer);
  if (size != wxDefaultSize) frame->SetSize(size);
  return frame;
}

#ifdef __WXGTK__
namespace {

// Makes the file named in VELLUMARK_WINDOW_READY once a window of this program is the active
// one, holds the keyboard focus on the control it gave it (or on none, when it has no control
// to give it to), and nothing is left to do: a reader that waits for the file meets the window
// as a user does once it has opened. Checked at a lower priority than the toolkit's own work
// (its events, layout, drawing, idle handlers and posted calls), so only when all that is done.
gboolean mark_when_ready(gpointer data) {
  if (toolkit_busy()) return G_SOURCE_CONTINUE;
  bool ready = false;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) {
    GtkWindow* window = GTK_WINDOW(item->data);
    if (!gtk_widget_get_mapped(GTK_WIDGET(window)) || !gtk_window_has_toplevel_focus(window))
      continue;
    GtkWidget* focus = gtk_window_get_focus(window);
    ready = !focus || gtk_widget_has_focus(focus);
  }
  g_list_free(windows);
  if (!ready) return G_SOURCE_CONTINUE;
  if (FILE* mark = std::fopen(static_cast<const std::string*>(data)->c_str(), "w")) std::fclose(mark);
  return G_SOURCE_REMOVE;
}

}  // namespace
#endif

int run_window_builder(const std::string& name) {
  auto it = builders().find(name);
  if (it == builders().end()) {
    std::fprintf(stderr, "no window builder named %s\n", name.c_str());
    return 2;
  }
#ifdef __WXGTK__
  // Watched from before the window is made: a builder may show a dialog of its own first, as the
  // program does as it starts, and that dialog is the window the reader meets.
  static std::string ready_mark;
  if (const char* mark = std::getenv("VELLUMARK_WINDOW_READY"); mark && *mark) {
    ready_mark = mark;
    g_timeout_add_full(G_PRIORITY_LOW + 1, 10, mark_when_ready, &ready_mark, nullptr);
  }
#endif
  wxWindow* window = it->second();
  if (!window) return 2;
  window->Show();
#ifdef __WXGTK__
  // A window manager makes a new window the active one. On a display without one nothing
  // would: the program makes it active itself.
  if (GDK_IS_X11_SCREEN(gdk_screen_get_default()) &&
      !gdk_x11_screen_supports_net_wm_hint(gdk_screen_get_default(),
                                           gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW")))
    window->Raise();
#endif
  wxTheApp->SetTopWindow(window);
  wxTheApp->SetExitOnFrameDelete(true);
  // The reader stops this process; the timer only guards against a reader that never comes. It
  // leaves a screen reader time for a long walk through the window on a busy machine.
  wxTimer guard;
  guard.Bind(wxEVT_TIMER, [window](wxTimerEvent&) { window->Destroy(); });
  guard.StartOnce(300000);
  return wxTheApp->MainLoop();
}

bool register_app_factory(std::function<wxApp*()> make_app) {
  app_factory() = std::move(make_app);
  return true;
}

wxApp* make_registered_app() { return app_factory() ? app_factory()() : nullptr; }

ExpectMessageBox::ExpectMessageBox(wxString caption, int answer, std::optional<wxString> message,
                                   std::optional<long> style,
                                   std::optional<wxString> accessible_name)
    : caption_(std::move(caption)),
      answer_(answer),
      message_(std::move(message)),
      style_(style),
      accessible_name_(std::move(accessible_name)) {}

int ExpectMessageBox::OnInvoked(wxMessageDialog* dialog) const {
  EXPECT_EQ(dialog->GetCaption(), caption_);
  if (message_) {
    EXPECT_EQ(dialog->GetMessage(), *message_) << "in the box " << caption_;
  }
  if (style_) {
    EXPECT_EQ(dialog->GetMessageDialogStyle() & ~wxCENTRE, *style_) << "of the box " << caption_;
  }
  EXPECT_EQ(dialog->GetName(), accessible_name_.value_or(caption_)) << "of the box " << caption_;
  switch (answer_) {
    case wxYES: return wxID_YES;
    case wxNO: return wxID_NO;
    case wxCANCEL: return wxID_CANCEL;
    case wxOK: return wxID_OK;
    default: return answer_;
  }
}

wxString ExpectMessageBox::GetDefaultDescription() const {
  return "message box \"" + caption_ + "\"";
}

int ExpectFileDialog::OnInvoked(wxFileDialog* dialog) const {
  if (!host_path_) return wxID_CANCEL;
  dialog->SetPath(wxString::FromUTF8(*host_path_));
  // GTK's file chooser takes the new path in asynchronously.
  wait_until([&] { return dialog->GetPath().utf8_string() == *host_path_; });
  EXPECT_EQ(dialog->GetPath().utf8_string(), *host_path_);
  return wxID_OK;
}

int start_window_process(const std::string& name) {
  const std::string option = "--vellumark-window=" + name;
  const pid_t child = fork();
  if (child == 0) {
    execl(program_path().c_str(), program_path().c_str(), option.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

std::string shell_quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

ShellRun run_shell(const std::string& command) {
  ShellRun run;
  const std::string errors_file =
      std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/vellumark-run-" +
      std::to_string(getpid()) + ".err";
  FILE* pipe = popen((command + " 2>" + shell_quote(errors_file)).c_str(), "r");
  if (!pipe) {
    run.errors = "could not start: " + command;
    return run;
  }
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
  const int status = pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (FILE* errors = std::fopen(errors_file.c_str(), "r")) {
    while ((got = fread(buffer, 1, sizeof buffer, errors)) > 0) run.errors.append(buffer, got);
    std::fclose(errors);
    std::remove(errors_file.c_str());
  }
  return run;
}

std::vector<std::string> AtspiDump::table_lines(const std::string& table) const {
  std::vector<std::string> lines;
  std::istringstream in(tree);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    line.erase(0, line.find_first_not_of(' '));
    if (line.starts_with("[table] ")) inside = line.starts_with(table);
    else if (inside && !line.starts_with("[table ")) inside = false;
    else if (inside) lines.push_back(line);
  }
  return lines;
}

AtspiDump atspi_dump(const std::string& name, const std::string& frame_title) {
  AtspiDump dump;
  const std::string script = std::string(VELLUMARK_HARNESS_DIR) + "/atspi-dump.sh";
  if (std::system("test -x /usr/bin/python3 && /usr/bin/python3 -c 'import pyatspi' "
                  ">/dev/null 2>&1 && test -x /usr/libexec/at-spi-bus-launcher") != 0)
    return dump;
  dump.ran = true;
  ShellRun run = run_shell(shell_quote(script) + " " + shell_quote(frame_title) + " " +
                           shell_quote(program_path()) + " " +
                           shell_quote("--vellumark-window=" + name));
  dump.exit_code = run.exit_code;
  dump.tree = std::move(run.output);
  dump.errors = std::move(run.errors);
  static const std::string unnamed_mark = "unnamed focusable: ";
  for (size_t at = dump.tree.find(unnamed_mark); at != std::string::npos;
       at = dump.tree.find(unnamed_mark, at + 1)) {
    const size_t start = at + unnamed_mark.size();
    dump.unnamed.push_back(dump.tree.substr(start, dump.tree.find('\n', start) - start));
  }
  return dump;
}

std::string describe(const wxRect& rect) {
  std::ostringstream out;
  out << "(" << rect.x << ", " << rect.y << ", " << rect.width << " x " << rect.height << ")";
  return out.str();
}

}  // namespace vellumark::testing
