#pragma once
// A status bar a screen reader can read. On GTK the bar is drawn by wxWidgets and reaches the
// accessibility layer as a nameless panel, so its text ("Ready.", "Build running.") would never
// be heard: here every text shown in field 0 also becomes the bar's accessible name, and the bar
// takes the status-bar role. Its window name (set_name) becomes the accessible description.
// On Windows the native bar keeps its role, and the MSAA object set_name gives it answers the
// same name and description.
#include <wx/statusbr.h>

namespace vellumark {

class StatusBar : public wxStatusBar {
 public:
  explicit StatusBar(wxWindow* parent, wxWindowID id = wxID_ANY, long style = wxSTB_DEFAULT_STYLE);

 protected:
  // Reached by SetStatusText, PushStatusText and PopStatusText alike.
  void DoUpdateStatusText(int number) override;
};

}  // namespace vellumark
