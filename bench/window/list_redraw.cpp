// The redraw of the entry lists with 10,000 file entries, next to the floor: a bare
// wxDataViewListCtrl filled with the same rows, one row at a time, as plainly as the toolkit
// allows. Both windows are shown, and both measurements include the work the toolkit does
// afterwards (layout, drawing, what the accessible learns), by handling the pending events.
//
// Needs a display: run it under xvfb-run (and dbus-run-session, for the accessibility bus a
// screen reader would use). Without a display it says so and exits with 0.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dataview.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <vector>

#include "app/main_frame.h"
#include "support/large_inputs.h"
#include "window_main.h"

namespace {

using namespace vellumark;

void handle_pending_events() {
  for (int i = 0; i < 3; ++i) {
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_ALL);
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
  }
}

std::vector<FileEntry> many_files() { return vellumark::testing::large_project().files; }

// One redraw of the entry lists of a shown window holding `project`, its Files page in view.
void measure_redraw(benchmark::State& state, Project project) {
  auto* frame = new MainFrame({.startup_mode = "Advanced"});
  frame->project = std::move(project);
  frame->Show();
  frame->_select_category("Files");
  handle_pending_events();
  for (auto _ : state) {
    frame->_refresh_lists();
    handle_pending_events();
  }
  state.counters["file rows"] = static_cast<double>(frame->files_list->GetItemCount());
  frame->Destroy();
  handle_pending_events();
}

// A project whose only long list is its 10,000 files.
void BM_RedrawEntryLists(benchmark::State& state) {
  Project project;
  project.files = many_files();
  measure_redraw(state, std::move(project));
}
BENCHMARK(BM_RedrawEntryLists)->Unit(benchmark::kMillisecond);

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
    for (const auto& row : rows) {
      wxVector<wxVariant> values;
      for (const wxString& cell : row) values.push_back(wxVariant(cell));
      list->AppendItem(values);
    }
    handle_pending_events();
  }
  state.counters["file rows"] = static_cast<double>(list->GetItemCount());
  frame->Destroy();
  handle_pending_events();
}
BENCHMARK(BM_FillBareDataViewList)->Unit(benchmark::kMillisecond);

// Every command redraws all eleven lists: the large project's 10,000 files and 1,000 entries
// in each of the other ten lists.
void BM_RedrawEntryListsOfALargeProject(benchmark::State& state) {
  measure_redraw(state, vellumark::testing::large_project());
}
BENCHMARK(BM_RedrawEntryListsOfALargeProject)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  return vellumark::bench::run_window_benchmarks(argv[0]);
}
