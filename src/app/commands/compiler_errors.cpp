// The compiler-error list: the errors of the build log in the Build page's tree, the first, next
// and previous error commands, and the two ways an error is opened: the compiled script at the
// error's line, or a message box.
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/main_frame.h"
#include "app/text_view.h"
#include "platform/win_path.h"
#include "script/iss_generator.h"
#include "ui/accessibility.h"
#include "ui/message_box.h"
#include "ui/text_field.h"

namespace vellumark {

namespace {

wxString tree_item_text(std::size_t position, const BuildError& error) {
  wxString text = wxString::Format("Error %zu: ", position + 1);
  if (error.line()) text += wxString::Format("Line %d: ", *error.line());
  return text + wxString::FromUTF8(error.message());
}

wxString position_text(std::size_t position, std::size_t count) {
  return wxString::Format("Error %zu of %zu", position + 1, count);
}

wxString selection_text(std::size_t position, std::size_t count, const BuildError& error) {
  wxString text = wxString::Format("Compiler error %zu of %zu.", position + 1, count);
  if (error.line()) text += wxString::Format(" Line %d.", *error.line());
  return text + " " + wxString::FromUTF8(error.message());
}

// The error's position in `errors`, when `index` is one.
std::optional<std::size_t> valid_index(int index, const std::vector<BuildError>& errors) {
  if (index < 0 || static_cast<std::size_t>(index) >= errors.size()) return std::nullopt;
  return static_cast<std::size_t>(index);
}

// Where the error lies when it names a file other than the compiled script (an #include'd
// file, whose line numbers are its own): that file; nothing when its line is one of the compiled
// script's. An error that names no file is taken to be the compiled script's.
std::optional<std::string> other_file(const BuildError& error,
                                      const std::optional<std::string>& compiled_script) {
  const std::optional<std::string> file = build_error_file(error);
  if (!file) return std::nullopt;
  if (compiled_script &&
      WinPath::parse(*file).collapsed().same_as(WinPath::parse(*compiled_script).collapsed()))
    return std::nullopt;
  return file;
}

enum class Step { First, Next, Previous };

void go_to_error(MainFrame& frame, Step step) {
  frame._refresh_build_errors();
  if (frame.build_errors.empty()) {
    frame.speaker.say("No compiler error found.");
    if (frame.build_log) frame._focus_on_page(frame.build_log);
    return;
  }
  const int count = static_cast<int>(frame.build_errors.size());
  const int current = frame.build_error_index;
  switch (step) {
    case Step::First:
      frame.build_error_index = 0;
      break;
    case Step::Next:
      frame.build_error_index = (current + 1) % count;  // -1, no current error, gives the first
      break;
    case Step::Previous:
      // With no current error, the last one: as from the first, and as Next, which from there
      // goes to the first, leads the other way round.
      frame.build_error_index = current < 0 ? count - 1 : (current - 1 + count) % count;
      break;
  }
  frame._open_current_build_error();
}

// Splits `text` into lines that keep their line ends (LF, CR LF or a lone CR).
std::vector<wxString> lines_with_ends(const wxString& text) {
  std::vector<wxString> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.length(); ++i) {
    const wxUniChar c = text[i];
    if (c != '\n' && c != '\r') continue;
    if (c == '\r' && i + 1 < text.length() && text[i + 1] == '\n') ++i;
    lines.push_back(text.Mid(start, i + 1 - start));
    start = i + 1;
  }
  if (start < text.length()) lines.push_back(text.Mid(start));
  return lines;
}

}  // namespace

void MainFrame::_refresh_build_errors() {
  _show_build_errors(build_log ? build_log->GetValue().utf8_string() : std::string());
}

void MainFrame::_show_build_errors(const std::string& log) {
  // The tree goes first, unselected and empty, so that no selection event of the old items
  // can reach a handler once the list they point into has been replaced.
  if (build_error_tree) {
    build_error_tree->UnselectAll();
    build_error_tree->DeleteChildren(build_error_root);
  }
  build_error_tree_items.clear();

  build_errors = parse_build_errors(log);
  if (build_errors.empty())
    build_error_index = -1;
  else if (build_error_index >= static_cast<int>(build_errors.size()))
    build_error_index = static_cast<int>(build_errors.size()) - 1;
  if (!build_error_tree) return;

  for (std::size_t i = 0; i < build_errors.size(); ++i)
    build_error_tree_items.push_back(
        build_error_tree->AppendItem(build_error_root, tree_item_text(i, build_errors[i])));
}

void MainFrame::on_build_error_selected(wxTreeEvent& event) {
  const wxTreeItemId item = event.GetItem();
  for (std::size_t i = 0; i < build_error_tree_items.size(); ++i) {
    if (build_error_tree_items[i] != item) continue;
    if (i < build_errors.size()) {
      build_error_index = static_cast<int>(i);
      set_status(selection_text(i, build_errors.size(), build_errors[i]));
    }
    break;
  }
  event.Skip();
}

void MainFrame::on_build_error_activated(wxTreeEvent& event) {
  on_build_error_selected(event);
  if (valid_index(build_error_index, build_errors)) _open_current_build_error();
}

void MainFrame::on_first_error(wxCommandEvent&) { go_to_error(*this, Step::First); }

void MainFrame::on_next_error(wxCommandEvent&) { go_to_error(*this, Step::Next); }

void MainFrame::on_previous_error(wxCommandEvent&) { go_to_error(*this, Step::Previous); }

void MainFrame::_open_current_build_error() {
  const std::optional<std::size_t> index = valid_index(build_error_index, build_errors);
  if (!index) return;
  // A copy: selecting the item below runs the selection handler.
  const BuildError error = build_errors[*index];
  const wxString position = position_text(*index, build_errors.size());
  if (build_error_tree && *index < build_error_tree_items.size()) {
    build_error_tree->SelectItem(build_error_tree_items[*index]);
    build_error_tree->EnsureVisible(build_error_tree_items[*index]);
    // The item may have been selected already, and then no selection event tells the status bar.
    set_status(selection_text(*index, build_errors.size(), error));
  }

  const wxString message = wxString::FromUTF8(error.message());
  const std::optional<std::string> elsewhere = other_file(error, generated_iss);
  if (error.line() && !elsewhere) {
    _show_iss_at_line(*error.line(), message, position);
    return;
  }
  // No line, or a line of another file than the script the view would show.
  wxString text = message;
  if (error.line())
    text += wxString::Format("\n\nLine %d of %s", *error.line(), wxString::FromUTF8(*elsewhere));
  message_box(text, position, wxOK | wxICON_ERROR, this);
  if (build_error_tree) _focus_on_page(build_error_tree);
}

void MainFrame::_show_iss_at_line(int line_number, const wxString& message,
                                  const wxString& position) {
  std::string content = last_build_source;
  if (content.empty()) {
    _collect();
    content = generate(project);
  }
  const wxString text = wxString::FromUTF8(content);
  const TextView shown = make_text_view(
      this, wxString::Format("%s: ISS line %d", position, line_number), wxSize(900, 650), text,
      SCRIPT_VIEW_STYLE, "Generated ISS at compiler error", message,
      "Compiler error message");
  wxTextCtrl* view = shown.text;
  wxDialog* dialog = shown.dialog;

  // Positions count characters of the text as the control holds it.
  const std::vector<wxString> lines = lines_with_ends(text);
  long start = 0;
  const std::size_t before = static_cast<std::size_t>(std::max(0, line_number - 1));
  for (std::size_t i = 0; i < before && i < lines.size(); ++i)
    start += static_cast<long>(lines[i].length());
  wxString line;
  if (line_number >= 1 && static_cast<std::size_t>(line_number) <= lines.size())
    line = lines[static_cast<std::size_t>(line_number) - 1];
  while (!line.empty() && (line.Last() == '\n' || line.Last() == '\r')) line.RemoveLast();
  view->SetInsertionPoint(start);
  view->SetSelection(start, start + static_cast<long>(line.length()));
  view->ShowPosition(start);
  // Once the dialog has its size the view can scroll the line into sight.
  dialog->CallAfter([view, start] { view->ShowPosition(start); });
  view->SetFocus();
  show_text_view(shown);
  speaker.say(position.utf8_string());
}

void MainFrame::_clear_build_output() {
  last_build_source.clear();
  // Not an edit of the project: the change marking hears nothing.
  if (build_log) build_log->ChangeValue(wxEmptyString);
  _refresh_build_errors();
}

}  // namespace vellumark
