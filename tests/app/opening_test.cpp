// Every route that opens a project file, with a file that cannot be read at that moment: each
// says why, and none gives a blank project under the file's name, which the next save would
// put over the user's work.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "app/app.h"
#include "app/startup_dialog.h"
#include "app_fixture.h"
#include "dialog_answers.h"
#include "model/runtime_paths.h"
#include "model/storage.h"
#include "platform/file_io.h"
#include "platform/host_fs.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::AppSandbox;
using testing::error_of;
using testing::ExpectMessageBox;

// The ways a project file cannot be read when the program comes to open it.
enum class Kind { Missing, Unsearchable, LinkLoop, BackslashName };

const char* name_of(Kind kind) {
  switch (kind) {
    case Kind::Missing: return "missing";
    case Kind::Unsearchable: return "in a folder the user may not search";
    case Kind::LinkLoop: return "a link loop";
    case Kind::BackslashName: return "a name holding a backslash";
  }
  return "?";
}

// A whole project file where a route finds it, spoiled at the moment the program opens it:
// chosen in a file dialog or listed while it is whole, by then it is gone, behind a folder the
// user may not search, or a link to itself. A name holding a backslash needs no spoiling: only a
// file dialog hands such a name over, and no Windows path names that file.
class Unreadable {
 public:
  // `host_path`: where the route looks; its folder is the file's alone.
  Unreadable(Kind kind, const fs::path& host_path) : kind_(kind), host_(host_path) {
    if (kind == Kind::BackslashName) host_ = host_.parent_path() / ("my\\" + host_.filename().string());
    fs::create_directories(host_.parent_path());
    Project whole;
    whole.app_name = "Whole";
    const fs::path written = host_.parent_path() / "whole.json";
    whole.save(from_host(written));
    fs::rename(written, host_);
  }
  ~Unreadable() {
    back_to_root();
    if (kind_ == Kind::Unsearchable) fs::permissions(host_.parent_path(), fs::perms::owner_all);
  }

  const fs::path& host() const { return host_; }
  std::string win() const { return from_host(host_); }

  // Spoils the file and notes what opening it must say.
  void spoil() {
    switch (kind_) {
      case Kind::Missing:
        fs::remove(host_);
        break;
      case Kind::LinkLoop:
        fs::remove(host_);
        fs::create_symlink(host_.filename(), host_);
        break;
      case Kind::Unsearchable:
        // The folders above stay open to others; the file's own is its owner's alone, and the
        // program goes on as another user (root searches every folder).
        testing::AsOrdinaryUser::let_search(host_.parent_path().parent_path());
        fs::permissions(host_.parent_path(), fs::perms::owner_all);
        as_other_user_.emplace();
        break;
      case Kind::BackslashName:
        break;
    }
    said_ = kind_ == Kind::BackslashName ? error_of([&] { (void)from_host(host_); })
                                         : error_of([&] { (void)read_regular_file(win()); });
  }
  void back_to_root() { as_other_user_.reset(); }

  // The box the route shows about the file, and what it says.
  wxString caption() const { return kind_ == Kind::BackslashName ? "Name not supported" : "Open failed"; }
  wxString said() const { return wxString::FromUTF8(said_); }
  class Box;
  Box box();

 private:
  Kind kind_;
  fs::path host_;
  std::string said_;
  std::optional<testing::AsOrdinaryUser> as_other_user_;
};

// Expects the box that says why the file cannot be opened, as it is once spoiled.
class Unreadable::Box : public wxExpectModalBase<wxMessageDialog, Unreadable::Box> {
 public:
  explicit Box(Unreadable& file) : file_(&file) {}

 protected:
  int OnInvoked(wxMessageDialog* dialog) const override {
    EXPECT_EQ(dialog->GetCaption(), file_->caption());
    EXPECT_EQ(dialog->GetMessage(), file_->said());
    EXPECT_EQ(dialog->GetMessageDialogStyle() & ~wxCENTRE, wxOK | wxICON_ERROR);
    EXPECT_EQ(dialog->GetName(), file_->caption());
    return wxID_OK;
  }
  wxString GetDefaultDescription() const override { return "message box \"" + file_->caption() + "\""; }

 private:
  Unreadable* file_;
};

Unreadable::Box Unreadable::box() { return Box(*this); }

// A file dialog that chooses the file, which is spoiled once chosen.
class ChooseThenSpoil : public testing::ExpectFileDialog {
 public:
  explicit ChooseThenSpoil(Unreadable& file) : ExpectFileDialog(file.host().string()), file_(&file) {}

 protected:
  int OnInvoked(wxFileDialog* dialog) const override {
    const int answer = ExpectFileDialog::OnInvoked(dialog);
    file_->spoil();
    return answer;
  }

 private:
  Unreadable* file_;
};

class OpeningTest : public ::testing::Test {
 protected:
  void TearDown() override { testing::close_main_frame(frame); }

  // A window editing "current.json", unchanged.
  void open_current_project() {
    Project current;
    current.app_name = "Current";
    current_path = testing::write_project(sandbox.win("current.json"), current);
    frame = testing::open_main_frame(sandbox, {.startup_action = "open", .startup_path = current_path});
  }
  // The window still holds what it held: the route changed nothing.
  void expect_current_project(const char* what) {
    EXPECT_EQ(frame->app_name->GetValue(), "Current") << what;
    EXPECT_EQ(frame->project_path, current_path) << what;
    EXPECT_FALSE(frame->dirty) << what;
    EXPECT_EQ(frame->GetTitle(), "current.json - Vellumark 1.0") << what;
  }
  // A window the route made: blank, with no file and nothing to save.
  void expect_blank_untitled(const char* what) {
    ASSERT_NE(frame, nullptr) << what;
    EXPECT_EQ(frame->app_name->GetValue(), "My Application") << what;
    EXPECT_FALSE(frame->project_path) << what;
    EXPECT_FALSE(frame->dirty) << what;
    EXPECT_EQ(frame->GetTitle(), "Untitled - Vellumark 1.0") << what;
  }

  // The window the start-up sequence makes from the start-up dialog's choice, which is `file`.
  void open_as_chosen(const StartupDialog& dialog, Unreadable& file, const char* what) {
    wxTEST_DIALOG(frame = testing::open_main_frame(sandbox, {.startup_action = dialog.action,
                                                             .startup_path = dialog.selected_path}),
                  file.box());
    file.back_to_root();
    expect_blank_untitled(what);
  }

  AppSandbox sandbox;
  MainFrame* frame = nullptr;
  std::string current_path;
};

// The routes, each run with each kind it can meet: the file dialogs take every kind; a recent
// project, a start-up choice and an autosave are stored paths, which no name with a backslash
// reaches.
TEST_F(OpeningTest, EveryRouteSaysWhyAFileCannotBeReadAndNeverAdoptsABlankProject) {
  struct Route {
    const char* name;
    bool from_a_file_dialog;
    std::function<void(Kind, const char*)> run;
  };
  int round = 0;
  // A folder of its own for each round's file.
  const auto place = [&](const std::string& name) {
    return sandbox.host("round" + std::to_string(++round)) / name;
  };
  const std::vector<Route> routes = {
      {"Ctrl+O", true,
       [&](Kind kind, const char* what) {
         open_current_project();
         Unreadable file(kind, place("real.json"));
         wxTEST_DIALOG(testing::press('O', wxMOD_CONTROL), ChooseThenSpoil(file), file.box());
         file.back_to_root();
         expect_current_project(what);
       }},
      {"Restore backup", true,
       [&](Kind kind, const char* what) {
         open_current_project();
         Unreadable file(kind, place("real.json.bak"));
         wxTEST_DIALOG(testing::choose(frame, frame->ID_RESTORE_BACKUP), ChooseThenSpoil(file),
                       file.box());
         file.back_to_root();
         expect_current_project(what);
       }},
      {"Start-up dialog, Open project", true,
       [&](Kind kind, const char* what) {
         Unreadable file(kind, place("real.json"));
         StartupDialog dialog(nullptr, {}, "Basic", sandbox.settings_path());
         const int ended = testing::show_modal_and(dialog, [&] {
           // A name no path can hold is refused there and then.
           if (kind == Kind::BackslashName) {
             wxTEST_DIALOG(testing::click(dialog.open_button), ChooseThenSpoil(file), file.box());
           } else {
             wxTEST_DIALOG(testing::click(dialog.open_button), ChooseThenSpoil(file));
           }
         });
         if (kind == Kind::BackslashName) {
           EXPECT_NE(ended, wxID_OK) << what << ": the dialog ended";
           return;
         }
         ASSERT_EQ(ended, wxID_OK) << what;
         open_as_chosen(dialog, file, what);
       }},
      {"Start-up dialog, recent project", false,
       [&](Kind kind, const char* what) {
         Unreadable file(kind, place("real.json"));
         StartupDialog dialog(nullptr, {file.win()}, "Basic", sandbox.settings_path());
         file.spoil();
         const int ended = testing::show_modal_and(dialog, [&] {
           dialog.recent->SetSelection(0);
           if (kind == Kind::Missing) {  // known gone: offered for removal, the dialog stays
             wxTEST_DIALOG(testing::click(dialog.open_recent),
                           ExpectMessageBox("Recent project missing", wxNO));
           } else {
             testing::click(dialog.open_recent);
           }
         });
         if (kind == Kind::Missing) {
           EXPECT_NE(ended, wxID_OK) << what;
           return;
         }
         ASSERT_EQ(ended, wxID_OK) << what << ": a file that may be there was not opened";
         open_as_chosen(dialog, file, what);
       }},
      {"Close project, then the start-up dialog", false,
       [&](Kind kind, const char* what) {
         open_current_project();
         Unreadable file(kind, place("real.json"));
         testing::StartupAnswer answer{.action = "open", .path = file.win()};
         file.spoil();
         wxTEST_DIALOG(testing::choose(frame, frame->ID_CLOSE_PROJECT), testing::ExpectStartup(answer),
                       file.box());
         file.back_to_root();
         expect_blank_untitled(what);
       }},
      {"Recovery of an autosave", false,
       [&](Kind kind, const char* what) {
         Project saved;
         saved.app_name = "Saved";
         const std::string real = testing::write_project(sandbox.win("recovered\\real.json"), saved);
         const std::string before = testing::read_file(to_host(real));
         atomic_write_json(sandbox.settings_path(), {{"recent_projects", {real}}});
         Unreadable autosave(kind, to_host(autosave_path(sandbox.runtime().data_dir, real)));
         testing::RecoveryAnswer recovery{.recover = 0, .while_shown = [&] { autosave.spoil(); }};
         wxTEST_DIALOG(frame = start_up(*wxTheApp), testing::ExpectRecovery(recovery), autosave.box());
         autosave.back_to_root();
         testing::pump_events();
         expect_blank_untitled(what);
         EXPECT_EQ(testing::read_file(to_host(real)), before) << what;
         fs::remove(to_host(real));
       }},
  };
  for (const Route& route : routes) {
    for (const Kind kind : {Kind::Missing, Kind::Unsearchable, Kind::LinkLoop, Kind::BackslashName}) {
      if (kind == Kind::BackslashName && !route.from_a_file_dialog) continue;
      const std::string what = std::string(route.name) + ", " + name_of(kind);
      route.run(kind, what.c_str());
      testing::close_main_frame(frame);
    }
  }
}

}  // namespace
}  // namespace vellumark
