// The generator and the importer share one script format: what the generator writes for a
// project comes back from the importer as the same project, for everything the script holds.
#include <gtest/gtest.h>

#include <type_traits>

#include "script/iss_generator.h"
#include "script/iss_importer.h"

namespace vellumark {
namespace {

// A project using every kind of entry, both installer sounds and all custom content. Only
// what the script carries is set. The generator adds its own entries (desktop-icon task,
// program shortcuts, launch entry) from settings the script does not hold, and those come
// back as ordinary entries: here the main executable is unset and the desktop-icon task is
// an entry of its own, so nothing is added (and an import never asks for the added task).
Project rich_project() {
  Project p;
  // With this false, desktopicon exists only as the explicit task entry below, so the field
  // comparison sees it exactly once.
  p.create_desktop_shortcut = false;
  // The embedded quotes must survive escaping in the script and unescaping on import.
  p.app_name = "Round \"Trip\"";
  p.app_version = "2.0.1";
  p.publisher = "Co";
  p.publisher_url = "https://example.com";
  p.support_url = "https://example.com/support";
  p.updates_url = "https://example.com/updates";
  p.default_dir = "{autopf}\\Round Trip";
  p.default_group = "Round Trip";
  p.privileges = "lowest";
  p.privileges_overrides_allowed = "dialog";
  p.architectures_allowed = "x86compatible x64compatible";
  p.architectures_install_mode = "x64os";
  p.min_version = "10.0";
  p.uninstallable = false;
  p.close_applications = false;
  p.restart_applications = false;
  p.wizard_style = "classic";
  p.disable_program_group_page = "yes";
  p.disable_ready_page = true;
  p.allow_no_icons = false;
  p.setup_icon_file = "C:\\Art\\setup.ico";
  p.wizard_image_file = "C:\\Art\\big.bmp";
  p.wizard_small_image_file = "C:\\Art\\small.bmp";
  p.license_file = "C:\\Docs\\license.txt";
  p.info_before_file = "C:\\Docs\\before.txt";
  p.info_after_file = "C:\\Docs\\after.txt";
  p.installer_launch_sound = "C:\\Media\\Start.wav";
  // Forward slashes and an apostrophe in a path must come back unchanged.
  p.installer_complete_sound = "D:/snd/Bob's done.wav";
  p.output_dir = "dist";
  p.output_base_filename = "round-trip-setup";
  p.compression = "zip";
  p.compression_threads = "2";
  p.solid_compression = false;
  p.use_setup_ldr = false;
  // The trailing newline is part of the value and must be reproduced exactly.
  p.script_defines = "#define AppExe \"app.exe\"\n#define public Build 42\n";
  p.custom_setup_directives = "ShowLanguageDialog=no\nSetupLogging=yes\n";
  // [Messages] is not edited by the program, so it returns through custom content, with its blank
  // line and comment intact. It counts as a preserved section and adds the last warning.
  p.custom_iss_sections = "[Messages]\nBeveledLabel=Round Trip\n\n; kept comment\nWelcomeLabel1=Hi";
  // This becomes the [Code] section, which the report lists as mapped.
  p.code_section = "function InitializeSetup(): Boolean;\nbegin\n  Result := True;\nend;";

  // These entries mix tasks, check, components, a recursive wildcard source and two sign modes.
  // Each must be written in a form the importer maps back to the same field.
  p.files = {
      FileEntry{.source = "C:\\Build\\app.exe", .tasks = "docs", .check = "IsX64"},
      FileEntry{.source = "C:\\Build\\readme \"a\".txt", .destination = "{app}\\doc",
                .flags = "", .components = "main"},
      FileEntry{.source = "C:\\Build\\lib\\*",
                .flags = "ignoreversion recursesubdirs createallsubdirs",
                .recursive = true,
                .sign_mode = "Sign only if unsigned"},
      FileEntry{.source = "C:\\Build\\tool.dll", .sign_mode = "Sign file"},
  };
  // The surrounding spaces check that quoted values are not trimmed on the way through.
  p.shortcuts = {ShortcutEntry{.name = "Round Trip", .filename = "{app}\\app.exe",
                               .location = "{group}", .parameters = "  --start  ",
                               .working_dir = "{app}", .icon_filename = "C:\\Art\\app.ico",
                               .tasks = "icons", .components = "main"}};
  p.registry = {RegistryEntry{.root = "HKLM", .subkey = "Software\\Co\\Round",
                              .value_type = "dword", .value_name = "Level", .value_data = "3",
                              .flags = "uninsdeletekey", .tasks = "reg", .components = "main"}};
  p.run = {RunEntry{.filename = "{app}\\setup-helper.exe", .parameters = "/quiet",
                    .working_dir = "{app}", .description = "Helper", .flags = "runhidden",
                    .status_message = "Configuring...", .tasks = "helper",
                    .components = "main"}};
  p.uninstall_run = {RunEntry{.filename = "{app}\\cleanup.exe", .flags = "runhidden"}};
  p.install_delete = {DeleteEntry{.entry_type = "filesandordirs", .name = "{app}\\old"}};
  p.uninstall_delete = {DeleteEntry{.name = "{app}\\*.log"}};
  // An all-default language sits beside a filled one, and both must come back, so a default entry
  // is still written and read as an entry.
  p.languages = {LanguageEntry{},
                 LanguageEntry{.name = "german", .messages_file = "compiler:Languages\\German.isl",
                               .license_file = "C:\\Docs\\lizenz.txt"}};
  p.types = {NameDescriptionEntry{.name = "full", .description = "Full installation"},
             NameDescriptionEntry{.name = "custom", .description = "Custom", .flags = "iscustom"}};
  p.components = {NameDescriptionEntry{.name = "main", .description = "Program files",
                                       .flags = "fixed", .types = "full custom"}};
  // Every task named by the file, shortcut, registry and run entries above is declared here.
  p.tasks = {TaskEntry{.name = "docs", .description = "Documentation",
                       .group_description = "Extras:", .flags = "unchecked",
                       .components = "main"},
             TaskEntry{.name = "icons", .description = "Icons"},
             TaskEntry{.name = "reg", .description = "Registry"},
             TaskEntry{.name = "helper", .description = "Helper"},
             TaskEntry{.name = "desktopicon", .description = "Desktop icon"}};
  // These lines carry keys the importer cannot edit (Attribs, Comment). They return under their
  // own section and make Files and Icons appear as both mapped and preserved, each with a warning.
  p.preserved_section_lines["Files"] = {"Source: \"C:\\Build\\data.bin\"; Attribs: hidden"};
  p.preserved_section_lines["Icons"] = {"Name: \"{group}\\Web\"; Filename: \"https://x\"; "
                                        "Comment: \"Site\""};
  return p;
}

TEST(ImportRoundTrip, GeneratedScriptImportsBackIntoTheSameProject) {
  const Project original = rich_project();
  const std::string script = generate(original);
  // The byte order mark in front checks that the importer skips it before parsing.
  auto [imported, report] = import_iss_bytes("\xEF\xBB\xBF" + script);

  // Project::fields() lists every member. visit_field passes the imported value, and std::get
  // picks the matching pointer-to-member from field.member to read the original.
  for (const auto& field : Project::fields()) {
    visit_field(imported, field, [&](const auto& value) {
      using T = std::decay_t<decltype(value)>;
      EXPECT_TRUE(value == original.*std::get<T Project::*>(field.member))
          << "field " << field.name << " changed on the way through the script";
    });
  }
  // Regenerating must give the identical script, so nothing is lost outside the compared fields
  // and the output depends only on the project.
  EXPECT_EQ(generate(imported), script);
  // Mapped and preserved names are counted separately, giving 13 mapped and 3 preserved (Files,
  // Icons, Messages). Warnings follow in the order the importer raised them.
  EXPECT_EQ(report.summary(),
            "Import completed.\n"
            "Mapped 13 section types.\n"
            "Preserved 3 section types.\n"
            "\n"
            "Mapped sections:\n"
            "- Code\n- Components\n- Files\n- Icons\n- InstallDelete\n- Languages\n"
            "- Registry\n- Run\n- Setup\n- Tasks\n- Types\n- UninstallDelete\n- UninstallRun\n"
            "\n"
            "Preserved as advanced content:\n"
            "- Files\n- Icons\n- Messages\n"
            "\n"
            "Warnings:\n"
            "- [Files] line preserved unchanged because these fields are not editable yet: "
            "attribs.\n"
            "- [Icons] line preserved unchanged because these fields are not editable yet: "
            "comment.\n"
            "- The section [Messages], which the program does not edit, was preserved under "
            "Advanced.");
}

// Only main_executable is set, so every task, shortcut and run entry in the script comes from the
// generator.
TEST(ImportRoundTrip, GeneratedAdditionsComeBackAsOrdinaryEntries) {
  Project original;
  original.main_executable = "C:\\Build\\Tool.exe";
  // No byte order mark here, so input without one must import too.
  auto [imported, report] = import_iss_bytes(generate(original));
  ASSERT_EQ(imported.tasks.size(), 1u);
  EXPECT_EQ(imported.tasks[0].name, "desktopicon");
  ASSERT_EQ(imported.shortcuts.size(), 2u);
  // The second shortcut is the desktop one; the first is in the program group.
  EXPECT_EQ(imported.shortcuts[1].location, "{autodesktop}");
  ASSERT_EQ(imported.run.size(), 1u);
  EXPECT_EQ(imported.run[0].flags, "nowait postinstall skipifsilent");
  // A second pass is stable: the program's own entries are not added twice over.
  const Project again = import_iss_bytes(generate(imported)).first;
  // Scripts are compared rather than projects, so an extra entry added on the second pass shows up
  // as a differing script.
  EXPECT_EQ(generate(again), generate(imported));
}

}  // namespace
}  // namespace vellumark
