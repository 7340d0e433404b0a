#pragma once
// Answers for the dialogs that give a window its project: the project wizard, the start-up
// dialog and the recovery dialog. Kept out of app_fixture.h: the wizard's header brings a
// `named` template into the program's namespace, which would win over a test's own `named`
// helper.
#include <wx/testing.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/recovery_dialog.h"
#include "app/startup_dialog.h"
#include "ui/wizard.h"

namespace vellumark::testing {

/// Answers the project wizard without showing it: finished with an application name, or
/// cancelled (nullptr).
class ExpectWizard : public wxExpectModalBase<ProjectWizard, ExpectWizard> {
 public:
  explicit ExpectWizard(const char* app_name) : app_name_(app_name) {}

 protected:
  int OnInvoked(ProjectWizard* wizard) const override;

 private:
  const char* app_name_;
};

/// What the start-up dialog was shown with, and the answer the test gives.
struct StartupAnswer {
  bool close = false;  // ended without a choice
  std::string mode = "Basic";
  std::string action = "new";
  std::string path;
  std::vector<std::string> shown_recent;
  std::string shown_mode;
};

/// Answers the start-up dialog with `answer`, after noting what it shows.
class ExpectStartup : public wxExpectModalBase<StartupDialog, ExpectStartup> {
 public:
  explicit ExpectStartup(StartupAnswer& answer) : answer_(&answer) {}

 protected:
  int OnInvoked(StartupDialog* dialog) const override;

 private:
  StartupAnswer* answer_;
};

/// What the recovery dialog listed, and the answer: a row to recover, or declining.
struct RecoveryAnswer {
  int recover = -1;  // -1: "Do not recover"
  std::function<void()> while_shown;
  std::vector<std::pair<std::string, std::string>> rows;
};

/// Answers the recovery dialog with `answer`, after noting its rows and running `while_shown`.
class ExpectRecovery : public wxExpectModalBase<RecoveryDialog, ExpectRecovery> {
 public:
  explicit ExpectRecovery(RecoveryAnswer& answer) : answer_(&answer) {}

 protected:
  int OnInvoked(RecoveryDialog* dialog) const override;

 private:
  RecoveryAnswer* answer_;
};

}  // namespace vellumark::testing
