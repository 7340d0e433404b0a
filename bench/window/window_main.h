#pragma once
// The main of a window benchmark: the toolkit started on the display with an application object
// that shows nothing, the benchmarks run inside an active event loop, everything shut down.
// Without a display it says so and ends with 0.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/evtloop.h>

#include <cstdio>

namespace vellumark::bench {

class WindowBenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

/// Runs the registered benchmarks; `benchmark::Initialize` has seen the arguments already.
inline int run_window_benchmarks(char* program) {
  wxApp::SetInstance(new WindowBenchApp);
  int wx_argc = 1;
  char* wx_argv[] = {program, nullptr};
  if (!wxEntryStart(wx_argc, wx_argv)) {
    std::fprintf(stderr, "Skipped: no display (run under xvfb-run).\n");
    return 0;
  }
  int result = 0;
  if (wxTheApp->CallOnInit()) {
    wxEventLoop loop;
    wxEventLoopActivator activate(&loop);
    benchmark::RunSpecifiedBenchmarks();
  } else {
    result = 1;
  }
  benchmark::Shutdown();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}

}  // namespace vellumark::bench
