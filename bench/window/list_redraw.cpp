// The entry lists in a shown window, next to their floors:
//
// - the redraw of the entry lists with 10,000 file entries into empty lists, next to a bare
//   wxDataViewListCtrl filled with the same rows, one row at a time, as plainly as the toolkit
//   allows;
// - opening a project of 10,000 and of 100,000 entries, and of twice as many (half of them
//   files, a twentieth in each of the other ten lists), from the open to the project shown, next
//   to the least any program does for it: loading the same file and filling one bare list of
//   the toolkit with the same rows (on GTK a GtkListStore shown by a GtkTreeView, the list the
//   program's lists are made of; wxDataViewListCtrl appends a row in time that grows with the
//   rows it holds, which makes no floor);
// - one edit (add, edit, duplicate, remove, move down and up) of a 10,000-row list, from the
//   command (for add and edit, from the editor's OK, so that the editor's closing is in it) to
//   the window updated, against the 16 ms of one frame; with the editor's closing alone, and a
//   row appended to and removed from the toolkit's bare list of the same rows, for comparison.
//
// Every measurement includes the work the toolkit does afterwards (layout, drawing, what the
// accessible learns), by handling the pending events and drawing the window.
//
// Needs a display: run it under xvfb-run (and dbus-run-session, for the accessibility bus a
// screen reader would use). Without a display it says so and exits with 0.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dataview.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/sizer.h>
#include <wx/textentry.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include "app/main_frame.h"
#include "platform/host_fs.h"
#include "support/large_inputs.h"
#include "window_main.h"

namespace {

using namespace vellumark;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void handle_pending_events() {
  for (int i = 0; i < 3; ++i) {
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_ALL);
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
  }
}

// The pending events handled and the window drawn: what the user sees next.
void show_now(wxWindow* window) {
  handle_pending_events();
  window->Update();
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double fastest(const std::vector<double>& times) {
  return *std::min_element(times.begin(), times.end());
}

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

std::vector<FileEntry> many_files() { return vellumark::testing::large_project().files; }

// A shown main window on its Files page, holding no project yet.
MainFrame* shown_window() {
  auto* frame = new MainFrame({.startup_mode = "Advanced"});
  frame->Show();
  frame->_select_category("Files");
  handle_pending_events();
  return frame;
}

void close_window(MainFrame* frame) {
  frame->dirty = false;
  frame->Destroy();
  handle_pending_events();
}

// One redraw of the entry lists of a shown window holding `project`, into empty lists.
void measure_redraw(benchmark::State& state, const Project& project) {
  MainFrame* frame = shown_window();
  for (auto _ : state) {
    frame->project = Project{};
    frame->_refresh_lists();
    handle_pending_events();
    frame->project = project;
    const auto start = Clock::now();
    frame->_refresh_lists();
    handle_pending_events();
    state.SetIterationTime(seconds_since(start));
  }
  state.counters["file rows"] = static_cast<double>(frame->files_list->GetItemCount());
  close_window(frame);
}

// A project whose only long list is its 10,000 files.
void BM_RedrawEntryLists(benchmark::State& state) {
  Project project;
  project.files = many_files();
  measure_redraw(state, project);
}
BENCHMARK(BM_RedrawEntryLists)->Unit(benchmark::kMillisecond)->UseManualTime();

// The floor: the Files list's cells, already made, appended to a bare list of four columns.
void BM_FillBareDataViewList(benchmark::State& state) {
  std::vector<std::array<wxString, 4>> rows;
  for (const FileEntry& entry : many_files())
    rows.push_back({wxString::FromUTF8(entry.source), wxString::FromUTF8(entry.destination),
                    wxString::FromUTF8(entry.sign_mode), wxString::FromUTF8(entry.flags)});
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Floor", wxDefaultPosition, wxSize(1120, 760));
  auto* list = new wxDataViewListCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      wxDV_SINGLE);
  for (const auto& [title, width] : {std::pair<const char*, int>{"Source", 330},
                                     {"Destination", 160},
                                     {"Code signing", 190},
                                     {"Flags", 200}})
    list->AppendTextColumn(title, wxDATAVIEW_CELL_INERT, width);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(list, 1, wxEXPAND);
  frame->SetSizer(sizer);
  frame->Show();
  handle_pending_events();
  for (auto _ : state) {
    list->DeleteAllItems();
    handle_pending_events();
    const auto start = Clock::now();
    for (const auto& row : rows) {
      wxVector<wxVariant> values;
      for (const wxString& cell : row) values.push_back(wxVariant(cell));
      list->AppendItem(values);
    }
    handle_pending_events();
    state.SetIterationTime(seconds_since(start));
  }
  state.counters["file rows"] = static_cast<double>(list->GetItemCount());
  frame->Destroy();
  handle_pending_events();
}
BENCHMARK(BM_FillBareDataViewList)->Unit(benchmark::kMillisecond)->UseManualTime();

// The large project's 10,000 files and 1,000 entries in each of the other ten lists.
void BM_RedrawEntryListsOfALargeProject(benchmark::State& state) {
  measure_redraw(state, vellumark::testing::large_project());
}
BENCHMARK(BM_RedrawEntryListsOfALargeProject)->Unit(benchmark::kMillisecond)->UseManualTime();

// ---- Opening a project ----

// The project file of `entries` entries in all, written once; its Windows path.
std::string project_file(int entries) {
  static std::map<int, std::string> written;
  if (auto found = written.find(entries); found != written.end()) return found->second;
  const fs::path folder = fs::temp_directory_path() / "vellumark-bench-lists";
  fs::create_directories(folder);
  const std::string path = from_host(folder / ("project-" + std::to_string(entries) + ".json"));
  if (entries == 0)
    Project{}.save(path);
  else
    vellumark::testing::large_project(entries / 2).save(path);
  return written[entries] = path;
}

// The texts of every row the window shows for `project`: each list's entries, each cell the
// field its column shows.
template <class Visit>
void for_each_row(const Project& project, Visit&& visit) {
  for (const EntryList& shown : MainFrame::ENTRY_LISTS)
    visit_entry_list(project, shown.project_list, [&](const auto& entries) {
      using Entry = typename std::decay_t<decltype(entries)>::value_type;
      std::vector<const std::string Entry::*> members;
      for (const EntryColumn& column : shown.columns)
        members.push_back(std::get<std::string Entry::*>(find_field<Entry>(column.field)->member));
      for (const Entry& entry : entries) {
        const std::string* cells[4] = {};
        for (size_t k = 0; k < members.size(); ++k) cells[k] = &(entry.*members[k]);
        visit(cells);
      }
    });
}

#ifdef __WXGTK__
// The floor's list: a bare GtkTreeView of four text columns in a window of its own.
struct BareList {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* view = gtk_tree_view_new();
  BareList() {
    gtk_window_set_default_size(GTK_WINDOW(window), 1120, 760);
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    for (int k = 0; k < 4; ++k) {
      GtkTreeViewColumn* column = gtk_tree_view_column_new_with_attributes(
          "Column", gtk_cell_renderer_text_new(), "text", k, nullptr);
      gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
      gtk_tree_view_column_set_fixed_width(column, 200);
      gtk_tree_view_append_column(GTK_TREE_VIEW(view), column);
    }
    // Rows of one height, as the program's lists have.
    gtk_tree_view_set_fixed_height_mode(GTK_TREE_VIEW(view), TRUE);
    gtk_container_add(GTK_CONTAINER(scrolled), view);
    gtk_container_add(GTK_CONTAINER(window), scrolled);
    gtk_widget_show_all(window);
  }
  ~BareList() { gtk_widget_destroy(window); }
  // Shows the rows of `project`, made anew.
  void show(const Project& project) {
    GtkListStore* store =
        gtk_list_store_new(4, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING);
    for_each_row(project, [&](const auto& cells) {
      auto text = [&](int k) { return cells[k] ? cells[k]->c_str() : ""; };
      gtk_list_store_insert_with_values(store, nullptr, -1, 0, text(0), 1, text(1), 2, text(2),
                                        3, text(3), -1);
    });
    gtk_tree_view_set_model(GTK_TREE_VIEW(view), GTK_TREE_MODEL(store));
    g_object_unref(store);
  }
  void draw() {
    handle_pending_events();
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS  // what wxWindow::Update does on GTK 3
    gdk_window_process_all_updates();
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  // Loads the file and shows its rows; seconds.
  double open(const std::string& path) {
    const auto start = Clock::now();
    show(Project::load(path));
    draw();
    const double took = seconds_since(start);
    gtk_tree_view_set_model(GTK_TREE_VIEW(view), nullptr);
    handle_pending_events();
    return took;
  }
  // With row `row` in view, a row appended and shown, then removed and shown; seconds each.
  std::pair<double, double> append_and_remove(int row) {
    GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
    gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(view), path, nullptr, TRUE, 0.5f, 0);
    gtk_tree_path_free(path);
    draw();
    auto* store = GTK_LIST_STORE(gtk_tree_view_get_model(GTK_TREE_VIEW(view)));
    auto start = Clock::now();
    GtkTreeIter added;
    gtk_list_store_insert_with_values(store, &added, -1, 0, "C:\\new.dat", 1, "{app}", 2,
                                      "Do not sign", 3, "ignoreversion", -1);
    draw();
    const double appended = seconds_since(start);
    start = Clock::now();
    gtk_list_store_remove(store, &added);
    draw();
    return {appended, seconds_since(start)};
  }
};
#endif

// Each iteration opens the project in the window, from an empty project, and takes the floor
// in turn; the iteration's time is the program's.
void BM_OpenProjectAgainstItsFloor(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  const std::string path = project_file(entries), blank = project_file(0);
  MainFrame* frame = shown_window();
#ifdef __WXGTK__
  BareList bare;
#endif
  std::vector<double> program_times, floor_times;
  for (auto _ : state) {
#ifdef __WXGTK__
    floor_times.push_back(bare.open(path));
#endif
    frame->_load_project_file(blank, false, false);
    show_now(frame);
    const auto start = Clock::now();
    if (!frame->_load_project_file(path, false, false))
      throw std::runtime_error("the project did not open");
    show_now(frame);
    program_times.push_back(seconds_since(start));
    state.SetIterationTime(program_times.back());
  }
  state.counters["rows"] = static_cast<double>(entries);
  if (!floor_times.empty()) {
    state.counters["ratio_fastest"] = fastest(program_times) / fastest(floor_times);
    std::printf("Open %d entries: the window %.0f ms, the floor %.0f ms (fastest of %zu): "
                "ratio %.2f (median %.2f; goal at most 1.5)\n",
                entries, fastest(program_times) * 1000, fastest(floor_times) * 1000,
                program_times.size(), fastest(program_times) / fastest(floor_times),
                median(program_times) / median(floor_times));
  }
  close_window(frame);
}
// Each size and its double, to see the time grow with the entries.
BENCHMARK(BM_OpenProjectAgainstItsFloor)
    ->Arg(10000)
    ->Arg(20000)
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_OpenProjectAgainstItsFloor)
    ->Arg(100000)
    ->Arg(200000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// ---- One edit ----

// Answers the entry editor with OK at once, after changing the destination when asked to, and
// notes when: what follows is the command's work after the user's OK.
class EditorAnswer : public wxModalDialogHook {
 public:
  std::string destination;
  int answer = wxID_OK;
  Clock::time_point answered;

 protected:
  int Enter(wxDialog* dialog) override {
    auto* editor = dynamic_cast<DataclassDialogBase*>(dialog);
    if (!editor) return wxID_CANCEL;
    if (!destination.empty())
      if (auto* field = dynamic_cast<wxTextEntry*>(editor->control("destination")))
        field->SetValue(wxString::FromUTF8(destination));
    answered = Clock::now();
    return answer;
  }
};

void BM_OneEditOfA10000RowList(benchmark::State& state) {
  MainFrame* frame = shown_window();
  frame->project = vellumark::testing::large_project(10000);
  frame->_load();
  show_now(frame);
  ReportList* list = frame->files_list;
  EditorAnswer answer;
  answer.Register();
#ifdef __WXGTK__
  // The floor: the toolkit's own list of the same rows, a row added and removed.
  BareList bare;
  Project files_only;
  files_only.files = frame->project.files;
  bare.show(files_only);
#endif
  wxCommandEvent event;
  std::map<std::string, std::vector<double>> times;
  double round_time = 0;  // this iteration's commands together
  auto select = [&](long row) {
    list->Select(row);
    list->Focus(row);
    show_now(frame);
  };
  // Runs `command` on `row` selected; the time from `from` (the command, or the editor's OK) to
  // the window shown.
  auto timed = [&](const char* name, long row, auto command, bool from_answer = false) {
    if (row >= 0) select(row);
    const auto start = Clock::now();
    command();
    show_now(frame);
    times[name].push_back(seconds_since(from_answer ? answer.answered : start));
    round_time += times[name].back();
  };
  int round = 0;
  for (auto _ : state) {
    round_time = 0;
    const long middle = list->GetItemCount() / 2;
    answer.destination = "{app}\\edited" + std::to_string(++round);
    timed("edit", middle, [&] { frame->on_entry_edit(event, "Files", "edit"); }, true);
    answer.destination.clear();
    timed("duplicate", middle, [&] { frame->on_entry_duplicate(event, "Files", "duplicate"); });
    timed("remove", middle + 1, [&] { frame->on_entry_remove(event, "Files", "remove"); });
    timed("move down", middle, [&] { frame->on_entry_down(event, "Files", "down"); });
    timed("move up", middle + 1, [&] { frame->on_entry_up(event, "Files", "up"); });
    timed("add", -1, [&] { frame->on_entry_add(event, "Files", "add"); }, true);
    timed("remove", list->GetItemCount() - 1,
          [&] { frame->on_entry_remove(event, "Files", "remove"); });
    // What of add and edit is the editor's own closing, which leaves the lists as they were.
    answer.answer = wxID_CANCEL;
    timed("editor closing", -1, [&] { frame->on_entry_add(event, "Files", "add"); }, true);
    answer.answer = wxID_OK;
#ifdef __WXGTK__
    const auto [appended, removed] = bare.append_and_remove(middle);
    times["the floor, a row appended,"].push_back(appended);
    times["the floor, a row removed,"].push_back(removed);
#endif
    state.SetIterationTime(round_time);
  }
  answer.Unregister();
  state.counters["rows"] = static_cast<double>(list->GetItemCount());
  for (const auto& [name, took] : times) {
    state.counters[name + "_ms"] = fastest(took) * 1000;
    std::printf("%s in a list of %d rows: %.1f ms (fastest of %zu; median %.1f ms; goal at "
                "most 16 ms)\n",
                name.c_str(), list->GetItemCount(), fastest(took) * 1000, took.size(),
                median(took) * 1000);
  }
  close_window(frame);
}
BENCHMARK(BM_OneEditOfA10000RowList)
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  return vellumark::bench::run_window_benchmarks(argv[0]);
}
