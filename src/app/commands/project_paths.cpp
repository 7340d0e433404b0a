// Where the project lives and how its paths are stored: duplicate, make portable, resolve
// paths, and opening a backup as a new project.
#include "app/main_frame.h"
#include "model/project_paths.h"
#include "platform/win_path.h"

namespace vellumark {

Project MainFrame::_project_with_absolute_paths() const {
  if (!project_path) return project;
  return resolve_project_paths(project, WinPath::parse(*project_path).parent().str());
}

}  // namespace vellumark
