// The compiler-error list: the errors of the build log in the Build page's tree.
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include "app/main_frame.h"

namespace vellumark {

namespace {

wxString tree_item_text(std::size_t position, const BuildError& error) {
  wxString text = wxString::Format("Error %zu: ", position + 1);
  if (error.line()) text += wxString::Format("Line %d: ", *error.line());
  return text + wxString::FromUTF8(error.message());
}

}  // namespace

void MainFrame::_refresh_build_errors() {
  // The tree goes first, unselected and empty, so that no selection event of the old items
  // can reach a handler once the list they point into has been replaced.
  if (build_error_tree) {
    build_error_tree->UnselectAll();
    build_error_tree->DeleteChildren(build_error_root);
  }
  build_error_tree_items.clear();

  build_errors = parse_build_errors(build_log ? build_log->GetValue().utf8_string() : std::string());
  if (build_errors.empty())
    build_error_index = -1;
  else if (build_error_index >= static_cast<int>(build_errors.size()))
    build_error_index = static_cast<int>(build_errors.size()) - 1;
  if (!build_error_tree) return;

  for (std::size_t i = 0; i < build_errors.size(); ++i)
    build_error_tree_items.push_back(
        build_error_tree->AppendItem(build_error_root, tree_item_text(i, build_errors[i])));
}

}  // namespace vellumark
