// An imported script keeps its meaning: what the real compiler builds from the generated
// script is what it built from the original. Each script is compiled in a sandbox of stub
// files, imported, generated and compiled in the same place; the preprocessor saves both
// translations, which are compared section by section after normalising. The scripts of this
// repository are compiled once for every combination of the symbols their #ifdef and #ifndef
// lines test, so that both branches of each condition are compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

#include "platform/host_fs.h"
#include "platform/text.h"
#include "script/iss_generator.h"
#include "script/iss_importer.h"
#include "support/test_support.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// ---- Stub files ----

std::string u16(unsigned v) { return {char(v), char(v >> 8)}; }
std::string u32(std::uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// A 1 x 1 bitmap of 24 bits per pixel.
std::string tiny_bmp() {
  const std::string header = u32(40) + u32(1) + u32(1) + u16(1) + u16(24) + u32(0) + u32(4) +
                             u32(2835) + u32(2835) + u32(0) + u32(0);
  const std::string pixels("\xFF\xFF\xFF\x00", 4);
  return "BM" + u32(14 + 40 + 4) + u32(0) + u32(14 + 40) + header + pixels;
}

// A 1 x 1 icon of 32 bits per pixel.
std::string tiny_ico() {
  const std::string image = u32(40) + u32(1) + u32(2) + u16(1) + u16(32) + u32(0) + u32(8) +
                            u32(0) + u32(0) + u32(0) + u32(0) + std::string(4, '\xFF') +
                            std::string(4, '\0');
  return u16(0) + u16(1) + u16(1) + std::string{char(1), char(1), char(0), char(0)} + u16(1) +
         u16(32) + u32(image.size()) + u32(22) + image;
}

enum class StubKind { text, bitmap, icon, messages, include };

// The contents of a stub of `kind`.
std::string stub_bytes(StubKind kind) {
  switch (kind) {
    case StubKind::bitmap:
      return tiny_bmp();
    case StubKind::icon:
      return tiny_ico();
    case StubKind::messages:
      return testing::read_file(testing::iscc_exe().parent_path() / "Default.isl");
    case StubKind::include:
      return {};
    case StubKind::text:
      break;
  }
  return "stub\r\n";
}

// ---- Translations ----

// A script's text as the compiler reads it: UTF-8 after a byte-order mark, or else ANSI.
std::string script_text(std::string bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
  return is_valid_utf8(bytes) ? bytes : ansi_to_utf8(bytes);
}

// The translation as sections: lower-case name to its lines (trimmed, blank and ";" lines
// left out, [Code] lines kept whole), repeated sections joined as the compiler joins them.
using Sections = std::map<std::string, std::vector<std::string>>;

Sections read_sections(const std::string& text) {
  Sections sections;
  std::string current;
  for (const std::string_view raw : split_line_views(text)) {
    const std::string_view line = trim_view(raw);
    if (line.size() > 2 && line.front() == '[' && line.back() == ']' &&
        line.find(']') == line.size() - 1) {
      current = to_lower(trim(line.substr(1, line.size() - 2)));
      sections[current];
      continue;
    }
    if (line.empty() || (current != "code" && line.front() == ';')) continue;
    sections[current].emplace_back(line);
  }
  return sections;
}

// ---- Normalising ----

// [Setup] directives whose absence means something other than an empty value, with the value
// it means (keys lower case; AppId's default, the AppName, is taken apart).
const std::map<std::string, std::string, std::less<>> SETUP_DEFAULTS = {
    {"privilegesrequired", "admin"},  {"wizardstyle", "classic"},
    {"disableprogramgrouppage", "auto"}, {"compression", "lzma2/max"},
    {"compressionthreads", "auto"},   {"outputdir", "output"},
    {"outputbasefilename", "mysetup"}, {"uninstallable", "yes"},
    {"closeapplications", "yes"},     {"restartapplications", "yes"},
    {"disablereadypage", "no"},       {"allownoicons", "no"},
    {"solidcompression", "no"},       {"diskspanning", "no"},
    {"usesetupldr", "yes"},           {"slicesperdisk", "1"},
    {"createappdir", "yes"},          {"signeduninstaller", "yes"},
};

// Directives whose values are words the compiler reads without regard to letter case.
const std::set<std::string, std::less<>> WORD_DIRECTIVES = {
    "privilegesrequired", "wizardstyle", "disableprogramgrouppage", "compression",
    "compressionthreads", "outputdir", "architecturesallowed", "architecturesinstallin64bitmode",
    "privilegesrequiredoverridesallowed"};

std::string without_quotes(std::string_view value) {
  value = trim_view(value);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.substr(1, value.size() - 2);
  return std::string(value);
}

std::string setup_value(const std::string& key, std::string value) {
  value = without_quotes(value);
  const std::string lower = to_lower(value);
  if (lower == "yes" || lower == "true" || lower == "1") return "yes";
  if (lower == "no" || lower == "false" || lower == "0") return "no";
  if (WORD_DIRECTIVES.contains(key)) {
    value = lower;
    // A compression method without a level means its maximum level.
    if (key == "compression" && (value == "lzma" || value == "lzma2")) value += "/max";
    // Blank-separated words: runs of blanks count as one.
    std::string words;
    std::size_t at = 0;
    for (std::string_view word; !(word = next_token(value, at)).empty();)
      words += (words.empty() ? "" : " ") + std::string(word);
    value = words;
  }
  return value;
}

// The directives of [Setup]: key (lower case) to value, every default filled in.
std::map<std::string, std::string> setup_directives(const std::vector<std::string>& lines) {
  std::map<std::string, std::string> directives;
  for (const std::string& line : lines) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = to_lower(trim(line.substr(0, eq)));
    directives[key] = setup_value(key, line.substr(eq + 1));
  }
  for (const auto& [key, value] : SETUP_DEFAULTS) directives.try_emplace(key, value);
  directives.try_emplace("appid", directives.contains("appname") ? directives["appname"] : "");
  std::erase_if(directives, [](const auto& d) { return d.second.empty(); });
  return directives;
}

// Entry parameters whose values are blank-separated words, compared as sets.
const std::set<std::string, std::less<>> WORD_SET_PARAMS = {"flags", "attribs"};
// What an absent entry parameter means, per section.
const std::map<std::string, std::map<std::string, std::string>, std::less<>> ENTRY_DEFAULTS = {
    {"registry", {{"valuetype", "none"}}},
    {"installdelete", {}},
};

// One entry line in a form that ignores the order of its parameters, their quotes and the
// order and case of flags.
std::string normal_entry(const std::string& section, const std::string& line) {
  std::map<std::string, std::string> params;
  for (auto [name, value] : split_fields(line)) {
    if (WORD_SET_PARAMS.contains(name)) {
      std::set<std::string> words;
      std::size_t at = 0;
      for (std::string_view word; !(word = next_token(value, at)).empty();)
        words.insert(to_lower(word));
      value = join(std::vector<std::string>(words.begin(), words.end()), " ");
    }
    if (!value.empty()) params[name] = value;
  }
  if (const auto defaults = ENTRY_DEFAULTS.find(section); defaults != ENTRY_DEFAULTS.end())
    for (const auto& [name, value] : defaults->second)
      if (params.contains(name) && to_lower(params[name]) == value) params.erase(name);
  std::string out;
  for (const auto& [name, value] : params) out += name + ": " + value + "; ";
  return out;
}

const std::set<std::string, std::less<>> ENTRY_SECTIONS_LOWER = {
    "types",   "components", "tasks",        "languages",     "files",           "icons",
    "registry", "run",       "uninstallrun", "installdelete", "uninstalldelete", "dirs", "ini"};

// The lines of a section in normal form: entries normalised, key=value lines with the key in
// lower case, [Code] as it stands.
std::vector<std::string> normal_lines(const std::string& section,
                                      const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    if (ENTRY_SECTIONS_LOWER.contains(section)) {
      out.push_back(normal_entry(section, line));
    } else if (section != "code" && line.find('=') != std::string::npos) {
      const auto eq = line.find('=');
      out.push_back(to_lower(trim(line.substr(0, eq))) + "=" + trim(line.substr(eq + 1)));
    } else {
      out.push_back(line);
    }
  }
  return out;
}

// ---- What the import deliberately does not carry ----

// The import never turns signing on: the signing directives of a script that signs do not reach
// the generated script, and the report names them.
const std::set<std::string, std::less<>> SIGNING_DIRECTIVES = {
    "signtool", "signeduninstaller", "signtoolretrycount", "signtoolretrydelay",
    "signtoolminimumtimebetween", "signtoolrunminimized"};

struct Difference {
  std::string text;
  bool deliberate = false;
};

std::string shown(const std::map<std::string, std::string>& d, const std::string& key) {
  const auto it = d.find(key);
  return it == d.end() ? "(absent)" : it->second;
}

std::vector<Difference> compare(const std::string& original, const std::string& generated,
                                const std::string& report) {
  std::vector<Difference> differences;
  const Sections a = read_sections(original);
  const Sections b = read_sections(generated);
  std::set<std::string> names;
  for (const auto& [name, lines] : a) names.insert(name);
  for (const auto& [name, lines] : b) names.insert(name);
  static const std::vector<std::string> none;
  for (const std::string& name : names) {
    const auto& la = a.contains(name) ? a.at(name) : none;
    const auto& lb = b.contains(name) ? b.at(name) : none;
    if (name == "setup") {
      const auto da = setup_directives(la);
      const auto db = setup_directives(lb);
      std::set<std::string> keys;
      for (const auto& [key, value] : da) keys.insert(key);
      for (const auto& [key, value] : db) keys.insert(key);
      for (const std::string& key : keys) {
        if (shown(da, key) == shown(db, key)) continue;
        Difference d{"[Setup] " + key + ": " + shown(da, key) + " -> " + shown(db, key)};
        // The generated script gives the support and updates URLs the publisher's URL when
        // the project has none, which the import report says.
        const bool url_fallback = (key == "appsupporturl" || key == "appupdatesurl") &&
                                  !da.contains(key) && shown(db, key) == shown(da, "apppublisherurl") &&
                                  report.find("no " + std::string(key == "appsupporturl"
                                                                      ? "AppSupportURL"
                                                                      : "AppUpdatesURL")) !=
                                      std::string::npos;
        const bool signing_named =
            SIGNING_DIRECTIVES.contains(key) && to_lower(report).find(key) != std::string::npos;
        d.deliberate = signing_named || url_fallback;
        differences.push_back(std::move(d));
      }
      continue;
    }
    const std::vector<std::string> na = normal_lines(name, la);
    const std::vector<std::string> nb = normal_lines(name, lb);
    if (na == nb) continue;
    std::multiset<std::string> sa(na.begin(), na.end());
    std::multiset<std::string> sb(nb.begin(), nb.end());
    if (sa == sb) {
      differences.push_back({"[" + name + "] the same lines in another order"});
      continue;
    }
    std::vector<std::string> only_a;
    std::vector<std::string> only_b;
    std::set_difference(sa.begin(), sa.end(), sb.begin(), sb.end(), std::back_inserter(only_a));
    std::set_difference(sb.begin(), sb.end(), sa.begin(), sa.end(), std::back_inserter(only_b));
    for (const std::string& line : only_a) differences.push_back({"[" + name + "] lost: " + line});
    for (const std::string& line : only_b) differences.push_back({"[" + name + "] added: " + line});
  }
  return differences;
}

// ---- The sandbox ----

// Symbols a build system passes to the compiler for some scripts, by script file name.
// Their values only have to be
// well-formed.
const std::map<std::string, std::string, std::less<>> BUILD_DEFINES = {
    {"Aegisub__Aegisub__aegisub3.iss", "/DBUILD_GIT_VERSION_STRING=3.4.2 /DINSTALLER_VERSION=3.4.2"},
    {"Aegisub__Aegisub__aegisub3_64.iss", "/DBUILD_GIT_VERSION_STRING=3.4.2 /DINSTALLER_VERSION=3.4.2"},
    {"docker__toolbox__Toolbox.iss", "/DMyAppVersion=1.0.0 /DMixpanelToken=token"},
    {"hluk__CopyQ__copyq.iss", "/DAppVersion=1.0.0 /DSource=src /DRoot=build"},
    {"hyphanet__wininstaller-innosetup__FreenetInstall_InnoSetup.iss", "/DAppVersion=1.0.0"},
    {"vslavik__poedit__poedit.iss", "/DPOEDIT_GIT_BUILD_NUMBER=1"},
    {"wez__wezterm__windows-installer.iss", "/DMyAppVersion=1.0.0"},
};

struct Outcome {
  std::string name;
  bool original_compiles = false;
  bool generated_compiles = false;
  bool compared = false;  // both translations were saved
  std::vector<Difference> differences;
  std::string detail;  // compiler output where a compile failed
  std::vector<std::string> report;  // the import report's warnings
  std::string script_dir;  // the Windows path of the folder the script was imported from
  fs::path script;
};

class Sandbox {
 public:
  // `siblings`: where the files that the script includes may be found, by their names.
  Sandbox(const std::string& defines, std::function<fs::path(const std::string&)> siblings)
      : defines_(defines), siblings_(std::move(siblings)) {
    // The script sits a few folders deep, so that the "..\" paths of real scripts stay inside.
    script_dir_ = dir_.host() / "s" / "a" / "b";
    fs::create_directories(script_dir_);
  }

  const fs::path& script_dir() const { return script_dir_; }

  // Compiles `script` (bytes) as `name` with a last line that saves the translation; returns
  // whether it compiled, the compiler's output, and the translation (empty when not saved).
  std::tuple<bool, std::string, std::string> compile(const std::string& name, const std::string& script) {
    const std::string saved = name + ".pre.iss";
    fs::remove(script_dir_ / saved);
    testing::write_file(script_dir_ / name,
                        script + "\r\n#expr SaveToFile(AddBackslash(SourcePath) + \"" + saved + "\")\r\n");
    const auto result = testing::run_iscc(
        script_dir_ / name, "/Q '/O" + dir_.win("out") + "' " + defines_);
    const fs::path translation = script_dir_ / saved;
    return {result.exit_code == 0, result.output,
            fs::exists(translation) ? script_text(testing::read_file(translation)) : std::string()};
  }

  // Creates stubs for the files a failed compile of the original missed; false when there was
  // nothing new to create.
  bool add_stubs(const std::string& translation, const std::string& output) {
    const std::size_t before = made_.size();
    if (!translation.empty()) stubs_from_translation(translation);
    stubs_from_errors(output);
    return made_.size() > before;
  }

 private:
  // Creates the stub for Windows path `path` (relative to the script's folder), unless it
  // lies outside the sandbox or holds a constant.
  void make(std::string path, StubKind kind) {
    path = without_quotes(path);
    if (path.empty() || path.find('{') != std::string::npos) return;
    std::replace(path.begin(), path.end(), '\\', '/');
    fs::path host;
    const std::string sandbox_win = dir_.win();
    std::string sandbox_fwd = sandbox_win;
    std::replace(sandbox_fwd.begin(), sandbox_fwd.end(), '\\', '/');
    if (path.size() > 1 && path[1] == ':') {
      if (!lower_equals(path.substr(0, sandbox_fwd.size()), to_lower(sandbox_fwd))) return;
      host = dir_.host() / path.substr(sandbox_fwd.size() + 1);
    } else {
      host = script_dir_ / source_dir_ / path;
    }
    // Wildcards name any file; the stub is one that matches.
    std::string file = host.filename().string();
    std::replace(file.begin(), file.end(), '*', 's');
    std::replace(file.begin(), file.end(), '?', 's');
    host = (host.parent_path() / file).lexically_normal();
    const std::string inside = host.lexically_relative(dir_.host()).string();
    if (inside.empty() || inside.starts_with("..")) return;
    if (host.string().find('*') != std::string::npos || fs::exists(host)) return;
    if (!made_.insert(host.string()).second) return;
    std::error_code ignored;
    fs::create_directories(host.parent_path(), ignored);
    const fs::path sibling = kind == StubKind::include ? siblings_(host.filename().string()) : fs::path();
    testing::write_file(host, sibling.empty() ? stub_bytes(kind) : testing::read_file(sibling));
  }

  void stubs_from_translation(const std::string& translation) {
    const Sections sections = read_sections(translation);
    const auto lines_of = [&](const char* name) -> const std::vector<std::string>& {
      static const std::vector<std::string> none;
      const auto it = sections.find(name);
      return it == sections.end() ? none : it->second;
    };
    // Relative paths are read from the folder that SourceDir names.
    for (const std::string& line : lines_of("setup")) {
      const auto eq = line.find('=');
      if (eq != std::string::npos && lower_equals(trim(line.substr(0, eq)), "sourcedir")) {
        std::string dir = without_quotes(line.substr(eq + 1));
        std::replace(dir.begin(), dir.end(), '\\', '/');
        if (dir.size() < 2 || dir[1] != ':') source_dir_ = dir;
      }
    }
    for (const std::string& line : lines_of("setup")) {
      const auto eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = to_lower(trim(line.substr(0, eq)));
      const std::string value = line.substr(eq + 1);
      if (key == "setupiconfile") make(value, StubKind::icon);
      if (key == "wizardimagefile" || key == "wizardsmallimagefile")
        for (const std::string& part : split_at(value, ',')) make(part, StubKind::bitmap);
      if (key == "licensefile" || key == "infobeforefile" || key == "infoafterfile")
        make(value, StubKind::text);
    }
    for (const std::string& line : lines_of("files")) {
      const EntryFields fields = split_fields(line);
      std::string source;
      bool external = false;
      for (const auto& [name, value] : fields) {
        if (name == "source") source = value;
        if (name == "flags") external = to_lower(value).find("external") != std::string::npos;
      }
      if (!external) make(source, StubKind::text);
    }
    for (const std::string& line : lines_of("languages")) {
      for (const auto& [name, value] : split_fields(line)) {
        if (name == "messagesfile")
          for (const std::string& part : split_at(value, ','))
            if (!to_lower(trim(part)).starts_with("compiler:")) make(part, StubKind::messages);
        if (name == "licensefile" || name == "infobeforefile" || name == "infoafterfile")
          make(value, StubKind::text);
      }
    }
  }

  // Missing files that the compiler names in its errors: an #include, a source file.
  void stubs_from_errors(const std::string& output) {
    for (const std::string_view line : split_line_views(output)) {
      for (const std::string_view mark : {std::string_view("File not found: "),
                                          std::string_view("Source file \""),
                                          std::string_view("No files found matching \""),
                                          std::string_view("Could not read \"")}) {
        const auto at = line.find(mark);
        if (at == std::string_view::npos) continue;
        std::string_view rest = line.substr(at + mark.size());
        const bool quoted = mark.back() == '"';
        const auto end = quoted ? rest.find('"') : rest.rfind('.');
        if (end == std::string_view::npos) continue;
        const std::string path(rest.substr(0, end));
        const std::string lower = to_lower(path);
        // An #include names a path from the script's own folder, not from SourceDir.
        const fs::path source_dir =
            std::exchange(source_dir_, mark.starts_with("File not found") ? fs::path() : source_dir_);
        make(path, mark.starts_with("File not found") ? StubKind::include
                   : lower.ends_with(".bmp") ? StubKind::bitmap
                   : lower.ends_with(".ico") ? StubKind::icon
                   : lower.ends_with(".isl") ? StubKind::messages
                                             : StubKind::text);
        source_dir_ = source_dir;
      }
    }
  }

  static std::vector<std::string> split_at(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);) parts.push_back(trim(part));
    return parts;
  }

  TempDir dir_;
  fs::path script_dir_;
  std::string defines_;
  std::function<fs::path(const std::string&)> siblings_;
  fs::path source_dir_;
  std::set<std::string> made_;
};

// One compile of a script: the script and the symbols defined on the compiler's command line.
struct Job {
  fs::path script;
  std::vector<std::string> symbols;
};

Outcome measure(const Job& job) {
  const fs::path& script = job.script;
  Outcome outcome;
  const std::string file_name = script.filename().string();
  outcome.name = file_name;
  std::string command_line;
  if (const auto defines = BUILD_DEFINES.find(file_name); defines != BUILD_DEFINES.end())
    command_line = defines->second;
  if (!job.symbols.empty()) outcome.name += " with " + join(job.symbols, " ");
  for (const std::string& symbol : job.symbols) command_line += " /D" + symbol;
  const std::string bytes = testing::read_file(script);
  // A corpus script's included files are in the corpus under its own prefix ("owner__repo__").
  const std::string prefix = file_name.substr(0, file_name.rfind("__") + 2);
  Sandbox sandbox(command_line,
                  [&](const std::string& name) {
                    const fs::path sibling = script.parent_path() / (prefix + name);
                    return fs::is_regular_file(sibling) ? sibling : fs::path();
                  });
  // Files beside a fixture of this repository (included scripts) come with it, and so does the
  // folder of its name, whose files and subfolders go beside the script.
  if (script.parent_path().filename() == "import_meaning") {
    for (const auto& item : fs::directory_iterator(script.parent_path()))
      if (item.path().extension() == ".inc")
        fs::copy_file(item.path(), sandbox.script_dir() / item.path().filename());
    const fs::path own = script.parent_path() / script.stem();
    if (fs::is_directory(own)) fs::copy(own, sandbox.script_dir(), fs::copy_options::recursive);
  }

  auto [compiles, output, original] = sandbox.compile("original.iss", bytes);
  for (int round = 0; !compiles && round < 30 && sandbox.add_stubs(original, output); ++round)
    std::tie(compiles, output, original) = sandbox.compile("original.iss", bytes);
  outcome.original_compiles = compiles;
  if (!compiles) outcome.detail = "original: " + output;

  // The import reads the files the script includes where the compiler found them.
  const auto [project, report] =
      import_iss_bytes(bytes, from_host(sandbox.script_dir() / "original.iss"), included_files_on_disk());
  const auto [generated_compiles, generated_output, generated] =
      sandbox.compile("generated.iss", "\xEF\xBB\xBF" + generate(project));
  outcome.generated_compiles = generated_compiles;
  if (!generated_compiles) outcome.detail += "\ngenerated: " + generated_output;
  outcome.compared = !original.empty() && !generated.empty();
  outcome.report = report.warnings;
  outcome.script_dir = from_host(sandbox.script_dir());
  outcome.script = script;
  if (outcome.compared) outcome.differences = compare(original, generated, report.summary());
  return outcome;
}

// The symbols that the #ifdef and #ifndef lines of `text` test, each once, in order.
std::vector<std::string> tested_symbols(const std::string& text) {
  std::vector<std::string> symbols;
  for (const std::string_view raw : split_line_views(text)) {
    std::string_view line = trim_view(raw);
    if (line.empty() || line.front() != '#') continue;
    line = trim_view(line.substr(1));
    std::size_t at = 0;
    const std::string_view word = next_token(line, at);
    if (!lower_equals(word, "ifdef") && !lower_equals(word, "ifndef")) continue;
    const std::string symbol(next_token(line, at));
    if (!symbol.empty() && std::find(symbols.begin(), symbols.end(), symbol) == symbols.end())
      symbols.push_back(symbol);
  }
  return symbols;
}

// Every script of this repository once for each set of the symbols it tests.
std::vector<Job> fixtures() {
  std::vector<fs::path> scripts;
  const fs::path dir = VELLUMARK_IMPORT_MEANING_DIR;
  for (const auto& item : fs::directory_iterator(dir))
    if (item.path().extension() == ".iss") scripts.push_back(item.path());
  std::sort(scripts.begin(), scripts.end());
  std::vector<Job> jobs;
  for (const fs::path& script : scripts) {
    const std::vector<std::string> symbols = tested_symbols(testing::read_file(script));
    for (std::size_t set = 0; set < (std::size_t{1} << symbols.size()); ++set) {
      Job& job = jobs.emplace_back(Job{script, {}});
      for (std::size_t i = 0; i < symbols.size(); ++i)
        if (set & (std::size_t{1} << i)) job.symbols.push_back(symbols[i]);
    }
  }
  return jobs;
}

// What the report must say of a script of this repository, in the file beside it named like it
// with ".report": a line is a sentence the report holds, one that starts with "!" a text that
// it must not hold anywhere; "{dir}" stands for the Windows path of the script's folder.
void check_report(const Outcome& o) {
  fs::path expected = o.script;
  expected.replace_extension(".report");
  if (!fs::exists(expected)) return;
  const std::string all = join(o.report, "\n");
  for (std::string line : split_lines(testing::read_file(expected))) {
    if (trim_view(line).empty()) continue;
    for (std::size_t at; (at = line.find("{dir}")) != std::string::npos;)
      line.replace(at, 5, o.script_dir);
    if (line.front() == '!')
      EXPECT_EQ(all.find(line.substr(1)), std::string::npos) << "the report says " << line.substr(1)
                                                             << "\n" << all;
    else
      EXPECT_NE(std::find(o.report.begin(), o.report.end(), line), o.report.end())
          << "the report does not say " << line << "\n" << all;
  }
}

// Measures the scripts a few at a time; prints the table and checks every outcome.
// `own`: the scripts are this repository's, each written to compile.
void measure_all(const std::vector<Job>& scripts, bool own) {
  std::vector<Outcome> outcomes(scripts.size());
  std::atomic<std::size_t> next = 0;
  std::vector<std::thread> workers;
  const unsigned count = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u);
  for (unsigned w = 0; w < count; ++w)
    workers.emplace_back([&] {
      for (std::size_t i; (i = next++) < scripts.size();) outcomes[i] = measure(scripts[i]);
    });
  for (std::thread& worker : workers) worker.join();

  std::ostringstream table;
  table << "original compiles | generated compiles | differences (deliberate) | script\n";
  for (const Outcome& o : outcomes) {
    const auto deliberate = std::count_if(o.differences.begin(), o.differences.end(),
                                          [](const Difference& d) { return d.deliberate; });
    table << (o.original_compiles ? "yes" : "no ") << " | " << (o.generated_compiles ? "yes" : "no ")
          << " | " << (o.compared ? std::to_string(o.differences.size()) : std::string("-"))
          << " (" << deliberate << ") | " << o.name << "\n";
    // Why a compile failed: the compiler's first error (a column is followed by the message).
    const auto detail = split_line_views(o.detail);
    for (std::size_t i = 0; i < detail.size(); ++i)
      if (detail[i].find("Error") != std::string_view::npos) {
        table << "    " << detail[i];
        if (detail[i].ends_with(":") && i + 1 < detail.size()) table << " " << detail[i + 1];
        table << "\n";
        break;
      }
    for (const Difference& d : o.differences)
      table << "    " << (d.deliberate ? "deliberate: " : "") << d.text << "\n";
  }
  std::cout << table.str();

  for (const Outcome& o : outcomes) {
    SCOPED_TRACE(o.name);
    if (own) {
      EXPECT_TRUE(o.original_compiles) << o.detail;
    }
    if (o.original_compiles) {
      EXPECT_TRUE(o.generated_compiles) << o.detail;
    }
    for (const Difference& d : o.differences) EXPECT_TRUE(d.deliberate) << d.text;
    if (own) check_report(o);
  }
}

TEST(ImportMeaning, RealScriptsBuildTheSameInstallerAfterImport) {
  VELLUMARK_REQUIRE_ISCC();
  const auto corpus = testing::corpus_scripts();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus of real scripts is not here";
  std::vector<Job> jobs;
  for (const fs::path& script : corpus) jobs.push_back({script, {}});
  measure_all(jobs, false);
}

// Scripts that show what the corpus does not: each numbered rule of keeping a script's meaning.
TEST(ImportMeaning, OwnScriptsBuildTheSameInstallerAfterImport) {
  VELLUMARK_REQUIRE_ISCC();
  measure_all(fixtures(), true);
}

}  // namespace
}  // namespace vellumark
