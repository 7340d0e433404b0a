// The Build page: the build settings, the row of build actions, the progress row shown while a
// build runs, the build log and the tree of compiler errors; and the proposal of a compiler.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/main_frame.h"
#include "platform/iscc.h"
#include "ui/accessibility.h"
#include "ui/text_size.h"
#include "ui/wrapping.h"

namespace vellumark {

// Builds the page top to bottom: each factory adds its control to the vertical sizer as it makes
// it, so the order of these calls is both the visual order and the tab order. The controls are
// kept in the frame's members for the handlers to read.
void MainFrame::_build_page() {
  wxPanel* page = _new_page("Build");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  // Comes with a Browse button. No wildcard is given here, so its file dialog offers the default
  // one.
  iscc = _text(page, sizer, "ISCC.exe", "Inno Setup compiler", {.browse = true});
  profile = _choice(page, sizer, "Build profile", "Build profile",
                    {"Debug", "Release", "Signed Release"});
  output_dir = _text(page, sizer, "Output directory", "Output directory");
  output_name = _text(page, sizer, "Output filename", "Output filename");
  compression =
      _choice(page, sizer, "Compression", "Compression", {"lzma2", "lzma", "zip", "bzip"});
  compression_threads = _text(page, sizer, "Compression threads", "Compression threads");
  solid = _check(page, sizer, "Use solid compression");
  disk_spanning = _check(page, sizer, "Enable disk spanning");
  use_setup_ldr = _check(page, sizer, "Use setup loader");
  defines = _text(page, sizer, "Compiler /D defines", "Compiler /D defines");
  verbose = _check(page, sizer, "Verbose compiler output");

  // Each button's command, in the row's order.
  using Handler = void (MainFrame::*)(wxCommandEvent&);
  // Each label is also the button's accessible name and its key in build_action_buttons.
  const std::pair<const char*, Handler> actions[] = {
      {"Validate", &MainFrame::on_validate},
      {"Preview ISS", &MainFrame::on_preview},
      {"Generate ISS", &MainFrame::on_generate},
      {"Compile", &MainFrame::on_compile},
      {"Run installer", &MainFrame::on_run},
      {"Open output folder", &MainFrame::on_open_output},
  };
  // The buttons wrap onto a further line where the page is too narrow for them.
  auto* buttons = new WrappingRow;
  // Emptied first, so that the map ends up holding only the six buttons made below.
  build_action_buttons.clear();
  for (const auto& [text, handler] : actions) {
    auto* button = set_name(new wxButton(page, wxID_ANY, text), text);
    // Bound with this, so each member handler runs on the frame rather than on the button.
    button->Bind(wxEVT_BUTTON, handler, this);
    build_action_buttons[text] = button;
    buttons->Add(button, 0, wxRIGHT | wxBOTTOM, 6);
  }
  sizer->Add(buttons, 0, wxEXPAND | wxALL, 7);

  auto* progress_row = new wxBoxSizer(wxHORIZONTAL);
  build_progress_label =
      set_name(new wxStaticText(page, wxID_ANY, "Build progress:"), "Build progress label");
  progress_row->Add(build_progress_label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  // The range is 100, so the gauge's value runs from 0 to 100.
  build_progress = set_name(new wxGauge(page, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize,
                                        wxGA_HORIZONTAL),
                            "Build progress");
  // Only the height is set, scaled to the text size. The width comes from the row, where
  // proportion 1 gives the gauge all the room the label leaves.
  build_progress->SetMinSize(wxSize(-1, scaled_to_text(build_progress, 18)));
  progress_row->Add(build_progress, 1, wxEXPAND);
  sizer->Add(progress_row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 7);
  // Shown only while a build runs.
  build_progress_label->Hide();
  build_progress->Hide();

  // The frame's unique_ptr owns the timer, which is only made here and not started. Binding by its
  // id sends only this timer's ticks to the progress handler.
  build_progress_timer = std::make_unique<wxTimer>(this);
  Bind(wxEVT_TIMER, &MainFrame::_on_build_progress_timer, this, build_progress_timer->GetId());

  sizer->Add(new wxStaticText(page, wxID_ANY, "Build log:"), 0, wxALL, 7);
  build_log = set_name(new wxTextCtrl(page, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                      wxDefaultSize,
                                      wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 |
                                          wxTE_DONTWRAP | wxHSCROLL),
                       "Build log");
  // A dozen lines at least: as many as a page shows on the smallest screen at the largest text.
  build_log->SetMinSize(wxSize(-1, text_lines_height(build_log, 12)));
  // Proportion 2 against the error tree's 1: of 300 pixels of spare height, the log gets 200 and
  // the tree 100.
  sizer->Add(build_log, 2, wxEXPAND | wxALL, 7);

  sizer->Add(set_name(new wxStaticText(page, wxID_ANY, "Compiler errors:"), "Compiler errors label"),
             0, wxLEFT | wxRIGHT | wxTOP, 7);
  build_error_tree = set_name(new ReportTree(page, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                             wxTR_HIDE_ROOT | wxTR_HAS_BUTTONS | wxTR_SINGLE),
                              "Compiler errors");
  // The root is hidden (wxTR_HIDE_ROOT), so the items added under it show as the top level.
  build_error_root = build_error_tree->AddRoot("Compiler errors");
  // Activation (Enter or a double click) and a plain change of selection go to separate handlers.
  build_error_tree->Bind(wxEVT_TREE_ITEM_ACTIVATED, &MainFrame::on_build_error_activated, this);
  build_error_tree->Bind(wxEVT_TREE_SEL_CHANGED, &MainFrame::on_build_error_selected, this);
  build_error_tree->SetMinSize(wxSize(-1, scaled_to_text(build_error_tree, 120)));
  sizer->Add(build_error_tree, 1, wxEXPAND | wxALL, 7);
  page->SetSizer(sizer);
}

// A const member wrapper around the platform's find_iscc, which takes no arguments.
std::string MainFrame::_find_iscc() const { return find_iscc(); }

}  // namespace vellumark
