#pragma once
// The preflight report: a plain-text summary of a project to read before a build.
#include <string>

#include "model/model.h"

namespace vellumark {

/// Identity, entry counts and a full validation (existence checks included) with every error
/// and warning, as LF-separated lines with no line break at the end.
std::string build_project_report(const Project& project);

}  // namespace vellumark
