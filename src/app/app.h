#pragma once
// The application object and the start-up sequence it runs.
#include <wx/app.h>

namespace vellumark {

class MainFrame;

class App : public wxApp {
 public:
  /// Runs start_up; false (the user ended the start-up dialog, or start-up failed) ends the
  /// program before any main window exists.
  bool OnInit() override;
  /// An error thrown inside an event handler goes to the unhandled-error hook (logged, then the
  /// "Unexpected error" box) and the program keeps running.
  bool OnExceptionInMainLoop() override;
};

/// The start-up sequence: storage folders, diagnostic log, unhandled-error hook, settings,
/// recovery of autosaved work, the start-up dialog and the main window. Returns the main window,
/// shown and made `app`'s top window, or nullptr when the user ended the start-up dialog without
/// a choice. An error that escapes leaves no window of its own open.
MainFrame* start_up(wxApp& app);

}  // namespace vellumark
