#include "script/iss_importer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/errors.h"
#include "platform/file_io.h"
#include "platform/file_lookup.h"
#include "platform/host_fs.h"
#include "platform/text.h"
#include "script/included_files.h"
#include "script/iss_generator.h"
#include "script/script_defines.h"
#include "script/script_lines.h"

namespace vellumark {

namespace {

// ---- Tables ----

// Section names the importer understands, lower case. All but "setup" and "code" hold entries.
const std::set<std::string, std::less<>> KNOWN_SECTIONS = {
    "setup", "types",    "components",    "tasks",         "languages",       "files", "icons",
    "registry", "run",   "uninstallrun",  "installdelete", "uninstalldelete", "code"};

// [Setup] keys (lower case) stored as text.
const std::unordered_map<std::string_view, std::string Project::*> SETUP_MAP = {
    {"appid", &Project::app_id},
    {"appname", &Project::app_name},
    {"appversion", &Project::app_version},
    {"apppublisher", &Project::publisher},
    {"apppublisherurl", &Project::publisher_url},
    {"appsupporturl", &Project::support_url},
    {"appupdatesurl", &Project::updates_url},
    {"defaultdirname", &Project::default_dir},
    {"defaultgroupname", &Project::default_group},
    {"privilegesrequired", &Project::privileges},
    {"privilegesrequiredoverridesallowed", &Project::privileges_overrides_allowed},
    {"architecturesallowed", &Project::architectures_allowed},
    {"architecturesinstallin64bitmode", &Project::architectures_install_mode},
    {"minversion", &Project::min_version},
    {"wizardstyle", &Project::wizard_style},
    {"disableprogramgrouppage", &Project::disable_program_group_page},
    {"setupiconfile", &Project::setup_icon_file},
    {"wizardimagefile", &Project::wizard_image_file},
    {"wizardsmallimagefile", &Project::wizard_small_image_file},
    {"licensefile", &Project::license_file},
    {"infobeforefile", &Project::info_before_file},
    {"infoafterfile", &Project::info_after_file},
    {"outputdir", &Project::output_dir},
    {"outputbasefilename", &Project::output_base_filename},
    {"compression", &Project::compression},
    {"compressionthreads", &Project::compression_threads},
    {"signtool", &Project::sign_tool_name},
};

// [Setup] keys (lower case) stored as yes/no.
const std::unordered_map<std::string_view, bool Project::*> BOOL_MAP = {
    {"uninstallable", &Project::uninstallable},
    {"closeapplications", &Project::close_applications},
    {"restartapplications", &Project::restart_applications},
    {"disablereadypage", &Project::disable_ready_page},
    {"allownoicons", &Project::allow_no_icons},
    {"solidcompression", &Project::solid_compression},
    {"diskspanning", &Project::disk_spanning},
    {"usesetupldr", &Project::use_setup_ldr},
    {"signeduninstaller", &Project::signed_uninstaller},
};

// [Setup] keys (lower case) holding whole numbers, with the warning for a value that is not one.
struct NumberDirective {
  std::string_view key;
  std::int64_t Project::*field;
  std::string_view warning;
};
const NumberDirective NUMBER_DIRECTIVES[] = {
    {"signtoolretrycount", &Project::sign_retry_count, "Invalid SignToolRetryCount preserved."},
    {"signtoolretrydelay", &Project::sign_retry_delay, "Invalid SignToolRetryDelay preserved."},
};

// The sections the compiler knows besides those, which the import keeps as written (lower
// case); [ISSigKeys] came with Inno Setup 6.5. Any other section the compiler passes over.
const std::set<std::string, std::less<>> NOT_EDITED_SECTIONS = {
    "dirs", "ini", "messages", "custommessages", "langoptions", "issigkeys"};

constexpr std::string_view UNKNOWN_SECTIONS_WARNING =
    "Unknown sections were preserved under Advanced.";

// ---- Entry lines: their parameters, read in place ----

// One "name: value" parameter of an entry line: the name trimmed and in lower case, the value
// as it stands after the colon in the line (unquote reads it).
struct FieldView {
  std::string_view name;  // left empty for a parameter of the section read with its rule
  std::string_view value;
  int param = -1;  // the index of the name among the parameters of the line's section, or -1
  // Its part of the line holds no inline expression and no double quotes but two: a quoted
  // value is the text between them.
  bool plain = false;
};

// The parameters of one entry line, and the lower-case names of those that no rule matched,
// which their views point into.
struct LineFields {
  std::vector<FieldView> views;
  std::deque<std::string> names;

  void clear() {
    views.clear();
    if (!names.empty()) names.clear();
  }
};

struct SectionRule;
// The index of the parameter `written` (trimmed, as written) among those of `rule`, matched
// without regard to letter case; -1 when it is none of them, -2 when only its lower-case form
// can tell (it holds other than ASCII).
int param_of_written(const SectionRule& rule, std::string_view written);
int param_of_lower(const SectionRule& rule, std::string_view lower);

// A byte-wise comparison kept inline: parameter names are a few bytes long, for which a call to
// memcmp costs more than the comparison. From four bytes on, two words that may overlap cover
// the whole name.
[[gnu::always_inline]] inline bool same_bytes(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  const auto same_words = [&](auto word) {
    using W = decltype(word);
    W x, y, u, v;
    std::memcpy(&x, a.data(), sizeof(W));
    std::memcpy(&y, b.data(), sizeof(W));
    std::memcpy(&u, a.data() + n - sizeof(W), sizeof(W));
    std::memcpy(&v, b.data() + n - sizeof(W), sizeof(W));
    return ((x ^ y) | (u ^ v)) == 0;
  };
  if (n >= 8 && n <= 16) return same_words(std::uint64_t{});
  if (n >= 4 && n < 8) return same_words(std::uint32_t{});
  for (std::size_t k = 0; k < n; ++k)
    if (a[k] != b[k]) return false;
  return true;
}

// `text` without blanks and tabs at its ends; other white space, rarer, as trim_view_quick
// has it. It is asked of every name and value of every entry line.
[[gnu::always_inline]] inline std::string_view trimmed(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  text = std::string_view(text.data() + begin, end - begin);
  if (!text.empty()) {
    const auto first = static_cast<unsigned char>(text.front());
    const auto last = static_cast<unsigned char>(text.back());
    if (first <= ' ' || first >= 0x80 || last <= ' ' || last >= 0x80) return trim_view_quick(text);
  }
  return text;
}

// The parameter names of the last entry line read with a rule, by their place in the line,
// as written (white space around them included), with what they matched. The lines of a
// section mostly name the same parameters in the same order, and a name written as the one
// before it at its place is matched by that one without being read again. The names are views
// into the script, which outlives the import.
struct NameMemo {
  const SectionRule* rule = nullptr;
  std::vector<std::pair<std::string_view, int>> at;

  // The index of parameter `written` (untrimmed) as param_of_written gives it.
  int param(const SectionRule& of, std::size_t place, std::string_view written) {
    if (rule != &of) {
      rule = &of;
      at.clear();
    }
    if (place < at.size() && same_bytes(at[place].first, written)) return at[place].second;
    const int found = param_of_written(of, trimmed(written));
    if (found == -2) return found;
    if (place >= at.size()) at.resize(place + 1);
    at[place] = {written, found};
    return found;
  }
};

// Finds the '"' and ';' of an entry line in turn, and the '{' that may open an inline
// expression: every one before "#", and some others, which the reader takes as the plain text
// they are. Entry lines are long runs of other characters, so a chunk of bytes is tested at
// once, and each chunk only once however many of them it holds: sixteen bytes with SSE2, which
// every x86-64 processor has, else eight in a 64-bit word, whose test may also mark the byte
// after a found one (it borrows from it), so each later mark is checked. The lowest bits of a
// mask mark the first bytes.
class SpecialBytes {
 public:
  explicit SpecialBytes(std::string_view line) : line_(line) {}

  // The index of the first of them at or after `from` (line.size() when none). `from` never
  // goes back from one call to the next.
  std::size_t next(std::size_t from) {
    for (;;) {
      if (from >= chunk_ && from < chunk_ + kChunk) {
        for (Mask rest = mask_ & (~Mask{0} << (from - chunk_) * kBitsPerByte); rest;
             rest &= rest - 1) {
          const std::size_t at =
              chunk_ + static_cast<std::size_t>(std::countr_zero(rest)) / kBitsPerByte;
          if (special(at)) return at;
        }
        from = chunk_ + kChunk;
      }
      for (; from + kChunk <= line_.size(); from += kChunk) {
        const Mask found = marks(line_.data() + from, from + kChunk == line_.size());
        if (!found) continue;
        chunk_ = from;
        mask_ = found;
        // The lowest mark is always a '"', a ';' or a '{'.
        return from + static_cast<std::size_t>(std::countr_zero(found)) / kBitsPerByte;
      }
      if (from >= line_.size()) return line_.size();
      if (line_.size() < kChunk) {
        while (from < line_.size() && !special(from)) ++from;
        return from;
      }
      // The bytes left are fewer than a chunk: the chunk that ends the line holds them.
      chunk_ = line_.size() - kChunk;
      mask_ = marks(line_.data() + chunk_, true);
    }
  }

 private:
  // A "{" counts only when "#" follows it: "{app}" and the like are plain text.
  bool special(std::size_t at) const {
    const char c = line_[at];
    return c == '"' || c == ';' ||
           (c == '{' && at + 1 < line_.size() && line_[at + 1] == '#');
  }

  // `last`: the chunk ends the line, so the byte after its last one is not there to be read;
  // a "{" in that place is marked whatever follows (special tells).
#if defined(__SSE2__)
  using Mask = std::uint32_t;
  static constexpr std::size_t kChunk = 16;
  static constexpr std::size_t kBitsPerByte = 1;
  static Mask marks(const char* at, bool last) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const auto quote_or_semicolon = static_cast<Mask>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('"')), _mm_cmpeq_epi8(x, _mm_set1_epi8(';')))));
    const auto brace = static_cast<Mask>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('{'))));
    if (!brace) return quote_or_semicolon;
    // Bit i of `hash`: byte i + 1 is "#"; the one after the chunk is read only when it exists.
    Mask hash = static_cast<Mask>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('#')))) >> 1;
    if (last || at[kChunk] == '#') hash |= Mask{1} << (kChunk - 1);
    return quote_or_semicolon | (brace & hash);
  }
#else
  using Mask = std::uint64_t;
  static constexpr std::size_t kChunk = 8;
  static constexpr std::size_t kBitsPerByte = 8;
  static Mask marks(const char* at, bool) {
    static_assert(std::endian::native == std::endian::little);
    std::uint64_t x;
    std::memcpy(&x, at, 8);
    return chunk_byte_mask(x, '"') | chunk_byte_mask(x, ';') | chunk_byte_mask(x, '{');
  }
#endif

  std::string_view line_;
  std::size_t chunk_ = std::string_view::npos - kChunk;  // the chunk of `mask_`
  Mask mask_ = 0;
};

// True when an inline preprocessor expression "{#...}" starts at `i`.
bool expression_at(std::string_view text, std::size_t i) {
  return text[i] == '{' && i + 1 < text.size() && text[i + 1] == '#';
}

// Finds a parameter already read by its name, among those that no rule matched. A line names a
// handful, which are looked through; only a line of very many (a generated or broken one) gets
// a hash index, so that reading it stays linear.
class FieldIndex {
 public:
  FieldView* find(std::vector<FieldView>& fields, std::string_view name) {
    if (!index_) {
      for (FieldView& field : fields)
        if (field.param < 0 && field.name == name) return &field;
      return nullptr;
    }
    const auto it = index_->find(name);
    return it == index_->end() ? nullptr : &fields[it->second];
  }
  // The last of `fields` was added.
  void added(const std::vector<FieldView>& fields) {
    if (fields.size() < kLookThrough) return;
    if (!index_) {
      index_ = std::make_unique<std::unordered_map<std::string_view, std::size_t>>();
      for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].param < 0) index_->emplace(fields[i].name, i);
    } else if (fields.back().param < 0) {
      index_->emplace(fields.back().name, fields.size() - 1);
    }
  }

 private:
  static constexpr std::size_t kLookThrough = 16;
  std::unique_ptr<std::unordered_map<std::string_view, std::size_t>> index_;
};

// The parameters of an entry line in `fields` (emptied first), in the order in which the names
// first occur; a later occurrence of a name replaces the value of the first in place. With
// `rule`, each parameter gets its index among the rule's, and only the others their names.
void split_field_views(std::string_view line, LineFields& line_fields,
                       const SectionRule* rule = nullptr, NameMemo* memo = nullptr) {
  line_fields.clear();
  std::vector<FieldView>& fields = line_fields.views;
  std::size_t place = 0;  // of the part with a ":" among those of the line
  FieldIndex index;
  std::uint32_t given = 0;  // bit i: the rule's parameter i was read
  std::string lower;
  // Parts are not trimmed themselves: names and values are, and a part without ":" (the
  // empty ones included) is ignored.
  // `plain`: the part holds no inline expression and no double quotes but two.
  const auto take = [&](std::string_view part, bool plain) {
    const auto colon = part.find(':');
    if (colon == std::string_view::npos) return;
    const std::string_view value(part.data() + colon + 1, part.size() - colon - 1);
    int param = -1;
    if (rule) {
      const std::string_view written(part.data(), colon);
      param = memo ? memo->param(*rule, place++, written)
                   : param_of_written(*rule, trimmed(written));
      if (param == -2) {
        assign_trimmed_lower(lower, part.substr(0, colon));
        param = param_of_lower(*rule, lower);
      }
    }
    if (param >= 0) {
      if (given >> param & 1u) {
        for (FieldView& field : fields)
          if (field.param == param) {
            field.value = value;
            field.plain = plain;
          }
        return;
      }
      given |= 1u << param;
      FieldView& field = fields.emplace_back();
      field.value = value;
      field.param = param;
      field.plain = plain;
      return;
    }
    assign_trimmed_lower(lower, part.substr(0, colon));
    if (FieldView* earlier = index.find(fields, lower)) {
      earlier->value = value;
      earlier->plain = plain;
      return;
    }
    fields.push_back(FieldView{line_fields.names.emplace_back(lower), value, -1, plain});
    index.added(fields);
  };
  // Every character, quotes included, stays in its part, so a part is the stretch of the line
  // between two ";" outside double quotes. A doubled quote inside quotes leaves them open. An
  // inline preprocessor expression is expanded before the compiler reads the line, so its
  // quotes and semicolons part nothing.
  std::size_t start = 0;
  bool quoted = false;
  // What the part so far holds besides its text: how many double quotes, an expression.
  int quotes = 0;
  bool expression = false;
  SpecialBytes specials(line);
  for (std::size_t i = specials.next(0); i < line.size(); i = specials.next(i + 1)) {
    if (line[i] == '{') {
      if (expression_at(line, i)) {
        expression = true;
        i = bracket_end(line, i) - 1;
      }
    } else if (line[i] == '"') {
      quotes += 1;
      if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
        quotes += 1;
        ++i;
      } else {
        quoted = !quoted;
      }
    } else if (line[i] == ';' && !quoted) {
      take(std::string_view(line.data() + start, i - start), quotes <= 2 && !expression);
      start = i + 1;
      quotes = 0;
      expression = false;
    }
  }
  take(std::string_view(line.data() + start, line.size() - start), quotes <= 2 && !expression);
}

// `text` into `out`. A text longer than its room, as an entry's new field mostly is, is made
// afresh and moved in, which is one allocation and one copy.
void assign_text(std::string& out, std::string_view text) {
  if (text.size() > out.capacity()) {
    out = std::string(text);
  } else {
    out.clear();
    out.append(text);
  }
}

// The inside of a quoted value with every doubled `quote` read as one, into `out` (its content
// replaced).
void assign_undoubled(std::string& out, std::string_view inner, char quote) {
  std::size_t at = inner.find(quote);
  if (at == std::string_view::npos) {
    assign_text(out, inner);
    return;
  }
  out.clear();
  out.reserve(inner.size());
  for (; at != std::string_view::npos; at = inner.find(quote)) {
    out.append(inner.substr(0, at + 1));
    inner.remove_prefix(at + 1);
    if (!inner.empty() && inner.front() == quote) inner.remove_prefix(1);
  }
  out.append(inner);
}

// assign_undoubled of a double-quoted value holding inline preprocessor expressions, which
// are taken as they stand.
void assign_undoubled_with_expressions(std::string& out, std::string_view inner) {
  out.clear();
  for (std::size_t at = 0; at < inner.size();) {
    if (expression_at(inner, at)) {
      const std::size_t end = bracket_end(inner, at);
      out.append(inner.substr(at, end - at));
      at = end;
      continue;
    }
    out += inner[at];
    at += inner[at] == '"' && at + 1 < inner.size() && inner[at + 1] == '"' ? 2 : 1;
  }
}

// unquote into `out`, which an entry's field is: the text goes there without a copy between.
void assign_unquoted(std::string& out, std::string_view value, bool plain = false) {
  const std::string_view t = trimmed(value);
  if (t.size() < 2 || t.front() != '"' || t.back() != '"') return assign_text(out, t);
  const std::string_view inner(t.data() + 1, t.size() - 2);
  if (plain)
    assign_text(out, inner);
  else if (t.find("{#") != std::string_view::npos)
    assign_undoubled_with_expressions(out, inner);
  else
    assign_undoubled(out, inner, '"');
}

// unquote as a view: into the line when only the quotes around it go, else into `room`.
std::string_view unquoted_view(std::string_view value, bool plain, std::string& room) {
  const std::string_view t = trimmed(value);
  if (t.size() < 2 || t.front() != '"' || t.back() != '"') return t;
  if (plain) return std::string_view(t.data() + 1, t.size() - 2);
  assign_unquoted(room, value);
  return room;
}

// ---- Entry sections: which parameters each maps, into which field, with which default ----

// The name in RAW_FIELDS of the parameter `lower` (lower case), or the empty text.
std::string_view raw_field_name(std::string_view lower) {
  for (std::string_view raw : RAW_FIELDS)
    if (lower_equals(raw, lower)) return raw;
  return {};
}

template <class R>
struct Param {
  std::string_view name;
  std::string R::*field;
  std::string_view fallback;  // the import default, used when the parameter is missing
  // Reads the value into the entry instead of unquoting it into `field`.
  void (*read)(R&, std::string_view value, bool plain) = nullptr;
};

// The entry sections: the parameters a section supports are exactly the ones its rule maps.
struct SectionRule {
  std::vector<std::string_view> supported;
  // Bit i: supported[i] is written bare (is_raw_field).
  std::uint32_t raw = 0;
  // Adds the entry of a line whose parameters are all supported, each with its `param` set.
  std::function<void(Project&, const std::vector<FieldView>&)> add;
  // Makes room in the project's list for `more` entries, so that a long section is not moved
  // again and again as it grows. The room at least doubles, so that many short sections of
  // one name cost no more.
  std::function<void(Project&, std::size_t more)> make_room;

  // The index of `name` in `supported`, or -1.
  int param_of(std::string_view name) const {
    for (std::size_t i = 0; i < supported.size(); ++i)
      if (supported[i] == name) return static_cast<int>(i);
    return -1;
  }
};

int param_of_written(const SectionRule& rule, std::string_view written) {
  for (const char c : written)
    if (static_cast<unsigned char>(c) >= 0x80) return -2;
  for (std::size_t i = 0; i < rule.supported.size(); ++i) {
    const std::string_view name = rule.supported[i];
    if (name.size() != written.size()) continue;
    std::size_t k = 0;
    while (k < name.size() && ascii_lower(written[k]) == name[k]) ++k;
    if (k == name.size()) return static_cast<int>(i);
  }
  return -1;
}

int param_of_lower(const SectionRule& rule, std::string_view lower) { return rule.param_of(lower); }

template <class R>
SectionRule make_rule(std::vector<Param<R>> params, std::vector<R> Project::*list,
                      void (*finish)(R&) = nullptr) {
  SectionRule rule;
  for (const auto& p : params) {
    if (!raw_field_name(p.name).empty()) rule.raw |= 1u << rule.supported.size();
    rule.supported.push_back(p.name);
  }
  rule.add = [params = std::move(params), list, finish](Project& project,
                                                        const std::vector<FieldView>& fields) {
    // Each parameter of the line (names are unique) goes to the field of its rule, in one pass
    // over the line's parameters; fields the line does not name take the import defaults.
    R& entry = (project.*list).emplace_back();
    std::uint32_t given = 0;  // bit i: params[i] was on the line
    for (const FieldView& field : fields) {
      const Param<R>& param = params[field.param];
      if (param.read)
        param.read(entry, field.value, field.plain);
      else
        assign_unquoted(entry.*(param.field), field.value, field.plain);
      given |= 1u << field.param;
    }
    for (std::size_t i = 0; i < params.size(); ++i)
      if (!(given & (1u << i))) {
        std::string& field = entry.*(params[i].field);
        if (params[i].fallback.empty())
          field.clear();
        else
          field.assign(params[i].fallback);
      }
    if (finish) finish(entry);
  };
  rule.make_room = [list](Project& project, std::size_t more) {
    std::vector<R>& entries = project.*list;
    if (entries.capacity() - entries.size() < more)
      entries.reserve(std::max(entries.size() + more, 2 * entries.capacity()));
  };
  return rule;
}

// The words of a [Files] Flags value in turn, split at blanks (blank, tab to carriage return,
// U+001C to U+001F) as the text rules' tokens are. Flags are ASCII words as a rule: a value of
// at most 64 bytes has its blanks found sixteen bytes at a time into a mask of its word bytes,
// so that a word costs no test per byte; a longer one is read byte by byte. A value with a byte
// outside ASCII is split by the text rules' tokens, which know the other white space.
class FlagWords {
 public:
  explicit FlagWords(std::string_view flags) : flags_(flags) {
#if defined(__SSE2__)
    if (flags.size() <= kMasked) {
      alignas(16) char bytes[kMasked] = {};
      std::memcpy(bytes, flags.data(), flags.size());
      std::uint64_t blanks = 0;
      __m128i high = _mm_setzero_si128();
      for (std::size_t c = 0; c < kMasked; c += 16) {
        const __m128i x = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes + c));
        high = _mm_or_si128(high, x);
        const auto at_most = [&](char from, char span) {
          const __m128i y = _mm_sub_epi8(x, _mm_set1_epi8(from));
          return _mm_cmpeq_epi8(_mm_min_epu8(y, _mm_set1_epi8(span)), y);
        };
        const __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(' ')),
                                           _mm_or_si128(at_most(0x09, 4), at_most(0x1C, 3)));
        blanks |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(blank)))
                   << c;
      }
      ascii_ = _mm_movemask_epi8(high) == 0;
      const std::uint64_t in_value =
          flags.size() == kMasked ? ~std::uint64_t{0} : (std::uint64_t{1} << flags.size()) - 1;
      words_ = ~blanks & in_value;
      masked_ = true;
      return;
    }
#endif
    ascii_ = is_ascii(flags);
  }

  bool ascii() const { return ascii_; }

  // The next word, or the empty text after the last.
  std::string_view next() {
    if (!ascii_) return next_token(flags_, at_);
    if (masked_) {
      if (words_ == 0) return {};
      const auto start = static_cast<std::size_t>(std::countr_zero(words_));
      const auto length = static_cast<std::size_t>(std::countr_one(words_ >> start));
      words_ &= words_ + (words_ & (~words_ + 1));  // the lowest run of ones cleared
      return flags_.substr(start, length);
    }
    while (at_ < flags_.size() && blank(flags_[at_])) ++at_;
    const std::size_t start = at_;
    while (at_ < flags_.size() && !blank(flags_[at_])) ++at_;
    return flags_.substr(start, at_ - start);
  }

 private:
  static constexpr std::size_t kMasked = 64;

  static bool blank(char c) {
    // Blank, tab to carriage return and U+001C to U+001F, as bits of one word.
    constexpr std::uint64_t kBlanks = 1ull << ' ' | 0x3Eull << 8 | 0xFull << 0x1C;
    const auto b = static_cast<unsigned char>(c);
    return b <= ' ' && (kBlanks >> b & 1u);
  }

  std::string_view flags_;
  std::size_t at_ = 0;
  bool ascii_ = true;
  bool masked_ = false;
  std::uint64_t words_ = 0;  // bit i: byte i belongs to a word not yet given (masked_)
};

// [Files] Flags, read from the line: sign and signonce become the sign mode, and the flags
// kept go into the entry joined with single blanks, so that a value holding sign costs no
// more room than the flags that stay; recursesubdirs with createallsubdirs sets `recursive`,
// which finish_file confirms once the source is known.
void assign_file_flags(FileEntry& entry, std::string_view value, bool plain) {
  std::string unquoted;
  const std::string_view flags = unquoted_view(value, plain, unquoted);
  FlagWords words(flags);
  const auto is = [&](std::string_view flag, std::string_view lower) {
    if (!words.ascii()) return lower_equals(flag, lower);
    if (flag.size() != lower.size()) return false;
    for (std::size_t k = 0; k < flag.size(); ++k)
      if (ascii_lower(flag[k]) != lower[k]) return false;
    return true;
  };
  bool sign = false;
  bool sign_once = false;
  bool recurses = false;
  bool creates_all = false;
  // The kept flags are joined on the stack and given to the entry at once; they are never
  // longer than the value.
  char room[256];
  std::string long_room;
  char* kept = room;
  if (flags.size() > sizeof room) {
    long_room.resize(flags.size());
    kept = long_room.data();
  }
  std::size_t length = 0;
  for (std::string_view flag; !(flag = words.next()).empty();) {
    if (is(flag, "sign")) {
      sign = true;
    } else if (is(flag, "signonce")) {
      sign_once = true;
    } else {
      recurses = recurses || is(flag, "recursesubdirs");
      creates_all = creates_all || is(flag, "createallsubdirs");
      if (length > 0) kept[length++] = ' ';
      std::memcpy(kept + length, flag.data(), flag.size());
      length += flag.size();
    }
  }
  assign_text(entry.flags, std::string_view(kept, length));
  using namespace std::string_view_literals;
  const std::string_view sign_mode =
      sign ? "Sign file"sv : sign_once ? "Sign only if unsigned"sv : "Do not sign"sv;
  if (entry.sign_mode != sign_mode) entry.sign_mode.assign(sign_mode);
  entry.recursive = recurses && creates_all;
}

// A recursive entry is written with createallsubdirs and a source ending in a wildcard; a line
// without them stays an entry with its flags as written, so that it keeps its meaning.
void finish_file(FileEntry& entry) {
  if (!entry.recursive) return;
  const std::string_view source = trim_right_view(entry.source);
  entry.recursive = !source.empty() && (source.back() == '*' || source.back() == '?');
}

// [Icons] Name: the folder before the last backslash, the shortcut name after it. The name is
// cut in place, which needs no room of its own.
void finish_shortcut(ShortcutEntry& entry) {
  std::string& name = entry.name;
  const auto slash = name.rfind('\\');
  if (slash == 0 || slash == std::string::npos)
    entry.location = "{autoprograms}";
  else
    entry.location.assign(name, 0, slash);
  if (slash != std::string::npos && slash + 1 < name.size()) name.erase(0, slash + 1);
}

std::vector<Param<RunEntry>> run_params() {
  return {{"filename", &RunEntry::filename, ""},       {"parameters", &RunEntry::parameters, ""},
          {"workingdir", &RunEntry::working_dir, ""},  {"description", &RunEntry::description, ""},
          {"flags", &RunEntry::flags, ""},             {"statusmsg", &RunEntry::status_message, ""},
          {"tasks", &RunEntry::tasks, ""},             {"components", &RunEntry::components, ""}};
}

std::vector<Param<DeleteEntry>> delete_params() {
  return {{"type", &DeleteEntry::entry_type, "files"}, {"name", &DeleteEntry::name, ""}};
}

std::vector<Param<NameDescriptionEntry>> name_description_params() {
  using E = NameDescriptionEntry;
  return {{"name", &E::name, ""},   {"description", &E::description, ""},
          {"flags", &E::flags, ""}, {"types", &E::types, ""},
          {"components", &E::components, ""}, {"tasks", &E::tasks, ""}};
}

const std::unordered_map<std::string_view, SectionRule>& section_rules() {
  static const std::unordered_map<std::string_view, SectionRule> rules = [] {
    std::unordered_map<std::string_view, SectionRule> r;
    r["files"] = make_rule<FileEntry>({{"source", &FileEntry::source, ""},
                                       {"destdir", &FileEntry::destination, ""},
                                       {"flags", &FileEntry::flags, "", assign_file_flags},
                                       {"tasks", &FileEntry::tasks, ""},
                                       {"components", &FileEntry::components, ""},
                                       {"check", &FileEntry::check, ""}},
                                      &Project::files, finish_file);
    r["icons"] = make_rule<ShortcutEntry>({{"name", &ShortcutEntry::name, ""},
                                           {"filename", &ShortcutEntry::filename, ""},
                                           {"parameters", &ShortcutEntry::parameters, ""},
                                           {"workingdir", &ShortcutEntry::working_dir, ""},
                                           {"iconfilename", &ShortcutEntry::icon_filename, ""},
                                           {"tasks", &ShortcutEntry::tasks, ""},
                                           {"components", &ShortcutEntry::components, ""}},
                                          &Project::shortcuts, finish_shortcut);
    r["registry"] = make_rule<RegistryEntry>({{"root", &RegistryEntry::root, "HKCU"},
                                              {"subkey", &RegistryEntry::subkey, ""},
                                              {"valuetype", &RegistryEntry::value_type, "none"},
                                              {"valuename", &RegistryEntry::value_name, ""},
                                              {"valuedata", &RegistryEntry::value_data, ""},
                                              {"flags", &RegistryEntry::flags, ""},
                                              {"tasks", &RegistryEntry::tasks, ""},
                                              {"components", &RegistryEntry::components, ""}},
                                             &Project::registry);
    r["run"] = make_rule(run_params(), &Project::run);
    r["uninstallrun"] = make_rule(run_params(), &Project::uninstall_run);
    r["installdelete"] = make_rule(delete_params(), &Project::install_delete);
    r["uninstalldelete"] = make_rule(delete_params(), &Project::uninstall_delete);
    r["languages"] = make_rule<LanguageEntry>(
        {{"name", &LanguageEntry::name, "english"},
         {"messagesfile", &LanguageEntry::messages_file, "compiler:Default.isl"},
         {"licensefile", &LanguageEntry::license_file, ""},
         {"infobeforefile", &LanguageEntry::info_before_file, ""},
         {"infoafterfile", &LanguageEntry::info_after_file, ""}},
        &Project::languages);
    r["types"] = make_rule(name_description_params(), &Project::types);
    r["components"] = make_rule(name_description_params(), &Project::components);
    r["tasks"] = make_rule<TaskEntry>({{"name", &TaskEntry::name, ""},
                                       {"description", &TaskEntry::description, ""},
                                       {"groupdescription", &TaskEntry::group_description, ""},
                                       {"flags", &TaskEntry::flags, ""},
                                       {"types", &TaskEntry::types, ""},
                                       {"components", &TaskEntry::components, ""},
                                       {"tasks", &TaskEntry::tasks, ""}},
                                      &Project::tasks);
    return r;
  }();
  return rules;
}

const SectionRule* find_rule(std::string_view lower_section) {
  const auto& rules = section_rules();
  const auto it = rules.find(lower_section);
  return it == rules.end() ? nullptr : &it->second;
}

// The parameter names of `fields` that `rule` does not map, sorted by character code, each once.
std::vector<std::string> unsupported_by(const SectionRule& rule,
                                        const std::vector<FieldView>& fields) {
  std::vector<std::string> extra;
  for (const FieldView& field : fields)
    if (field.param < 0 && rule.param_of(field.name) < 0) extra.emplace_back(field.name);
  std::sort(extra.begin(), extra.end());
  extra.erase(std::unique(extra.begin(), extra.end()), extra.end());
  return extra;
}

// ---- Text helpers ----


// `word` (lower case) at `at` in `text`, ASCII letters compared without regard to case.
bool word_at(std::string_view text, std::size_t at, std::string_view word) {
  if (at > text.size() || text.size() - at < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k)
    if (ascii_lower(text[at + k]) != word[k]) return false;
  return true;
}

std::size_t find_word(std::string_view text, std::string_view word, std::size_t from) {
  for (std::size_t at = from; at + word.size() <= text.size(); ++at)
    if (word_at(text, at, word)) return at;
  return std::string_view::npos;
}

// The code point that starts at `at` of valid UTF-8 text, and its length in bytes.
std::pair<char32_t, std::size_t> code_point_at(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  const std::u32string c = decode_utf8(text.substr(at, len), /*replace=*/true);
  return {c.empty() ? U'\uFFFD' : c.front(), len};
}

// The index after the run of white space that starts at `at`.
std::size_t skip_white_space(std::string_view text, std::size_t at) {
  while (at < text.size()) {
    const auto [c, len] = code_point_at(text, at);
    if (!is_space(c)) break;
    at += len;
  }
  return at;
}

// The yes/no words the compiler reads; nothing for any other value.
std::optional<bool> truth_value(std::string_view value) {
  const std::string lower = to_lower(value);
  if (lower == "1" || lower == "yes" || lower == "true") return true;
  if (lower == "0" || lower == "no" || lower == "false") return false;
  return std::nullopt;
}

// ---- [Setup] ----

// What the import knows of the [Setup] directives it has read.
struct SetupSeen {
  std::set<std::string, std::less<>> mapped;  // keys (lower case) stored in fields
  // A #define or other preprocessor line was kept among the custom directives: a later
  // directive that uses an inline expression may depend on it and is kept after it.
  bool directive_kept = false;
  // Keys (lower case) that [Setup] lines kept as written elsewhere give (in a condition that
  // holds section headers): the script writes such a key's field only where none of those
  // lines is, so a directive of that key stays as written too.
  std::set<std::string, std::less<>> given_elsewhere;
  // The script's [Setup] sets SignTool, which the import leaves off: the directives that go with
  // it go to the signing fields, and the report names them with it. Without one they mean what
  // they say as they stand (SignedUninstaller=yes takes a signed uninstaller from
  // SignedUninstallerDir), and stay as written.
  bool signs = false;
  // The signing directives mapped, as written, in order.
  std::vector<std::string> signing;
};

// The signing directives (lower case) that go to their fields only with a SignTool: the
// generated script writes them only when signing is on.
bool signs_with_tool(std::string_view key) {
  return key == "signeduninstaller" || key == "signtoolretrycount" || key == "signtoolretrydelay";
}

// `fixed`: the line is inside a conditional block, or a #define that other preprocessor lines
// precede; such a line keeps its place among the custom directives.
void import_setup_line(Project& project, ImportReport& report, std::string_view line, bool fixed,
                       SetupSeen& seen) {
  const auto keep = [&] {
    project.custom_setup_directives += line;
    project.custom_setup_directives += '\n';
  };
  const std::string_view stripped = trim_left_view(line);
  if (stripped.front() == '#') {
    if (conditional_step(stripped) == ConditionalStep::none) seen.directive_kept = true;
    return keep();
  }
  if (fixed) return keep();
  const std::size_t eq = line.find('=');
  // The key is everything before the first "=", and must hold at least one character.
  if (eq == std::string::npos || eq == 0) return keep();
  const std::string key = to_lower(trim_view(line.substr(0, eq)));
  const std::string value = trim(line.substr(eq + 1));
  if (seen.directive_kept && value.find("{#") != std::string::npos) return keep();
  if (!seen.given_elsewhere.empty() && seen.given_elsewhere.contains(key)) return keep();
  if (signs_with_tool(key) && !seen.signs) return keep();
  const auto signing = [&] {
    if (signs_with_tool(key)) seen.signing.emplace_back(trim_view(line.substr(0, eq)));
  };

  if (const auto it = SETUP_MAP.find(key); it != SETUP_MAP.end()) {
    project.*(it->second) = value;
    seen.mapped.insert(key);
    return;
  }
  if (const auto it = BOOL_MAP.find(key); it != BOOL_MAP.end()) {
    if (const auto truth = truth_value(value)) {
      project.*(it->second) = *truth;
      seen.mapped.insert(key);
      signing();
    } else {
      // An expression ("not IsPortable") or a word of its own ("force"): the yes/no field
      // cannot hold it, and the line, kept as written, wins over the field.
      keep();
      report.warnings.push_back(trim(line) +
                                " is kept as written among the custom Setup directives: its "
                                "value is not yes or no.");
    }
    return;
  }
  for (const auto& number : NUMBER_DIRECTIVES) {
    if (key != number.key) continue;
    if (const auto parsed = parse_whole_number(value)) {
      project.*(number.field) = *parsed;
      signing();
    } else {
      keep();
      report.warnings.emplace_back(number.warning);
    }
    return;
  }
  keep();
}

// What a script that does not name a directive means is the compiler's default, not the preset
// of a new project: an import starts from fields that write no line (or the compiler's own
// value), and from no language and no desktop-icon task, which the script would not have had.
void take_compiler_defaults(Project& p) {
  for (std::string* text :
       {&p.app_name, &p.app_version, &p.app_id, &p.default_dir, &p.default_group, &p.privileges,
        &p.architectures_allowed, &p.architectures_install_mode, &p.wizard_style,
        &p.disable_program_group_page, &p.output_dir, &p.compression, &p.compression_threads})
    text->clear();
  // The build finds the installer by this name, so it is written even at the default.
  p.output_base_filename = "mysetup";
  p.allow_no_icons = false;
  p.solid_compression = false;
  p.create_desktop_shortcut = false;
  p.languages.clear();
}

// The directives the generated script writes whatever the project holds, with the value that
// means what the compiler does without them.
constexpr std::pair<std::string_view, std::string_view> ALWAYS_WRITTEN[] = {
    {"Uninstallable", "yes"},     {"CloseApplications", "yes"}, {"RestartApplications", "yes"},
    {"DisableReadyPage", "no"},   {"AllowNoIcons", "no"},       {"SolidCompression", "no"},
    {"DiskSpanning", "no"},       {"UseSetupLdr", "yes"},       {"OutputBaseFilename", "mysetup"}};

// Where the script includes files that may set [Setup] directives of their own.
enum class Includes { none, in_head, after_head };

// The files the script includes that may set [Setup] directives: where the first of them is,
// and which directives they set when the import read every one of them.
struct IncludedSetup {
  Includes where = Includes::none;
  // One of them stands in the [Code] that the project keeps as its code.
  bool in_code = false;
  // The import read every one of them.
  bool all_read = true;
  // ... and `keys` are all they set: none sets one by an expression.
  bool keys_known = true;
  std::set<std::string, std::less<>> keys;  // lower case

  bool may_set(std::string_view key) const {
    return where != Includes::none && (!all_read || !keys_known || keys.contains(to_lower(key)));
  }
};

// After the last line: the AppId that the compiler would have used, and what the generated
// script will say differently from the script. `as_read`: the value of a directive (its key in
// lower case, its text) as the preprocessor reads it, where the import can tell.
void finish_setup(Project& p, ImportReport& report, const SetupSeen& seen,
                  const IncludedSetup& included,
                  const std::function<std::optional<std::string>(std::string_view, std::string_view)>& as_read) {
  const Includes includes = included.where;
  const auto in_custom = [&](std::string_view key) {
    if (seen.given_elsewhere.contains(key)) return true;
    for (const std::string_view line : split_line_views(p.custom_setup_directives)) {
      const std::size_t eq = line.find('=');
      if (eq != std::string_view::npos && lower_equals(trim_view(line.substr(0, eq)), key))
        return true;
    }
    return false;
  };
  // The compiler registers an installation under AppName when there is no AppId, and the next
  // installer upgrades it only under the same id.
  // A directive that an included file sets must not be given again: the compiler refuses
  // it. The directives that the generated script would write although the script does not
  // set them are written only where nothing included set them.
  std::string guarded;
  std::vector<std::string_view> guarded_keys;
  const auto guard = [&](std::string_view key, std::string_view value) {
    guarded += "#if SetupSetting(\"" + std::string(key) + "\") == \"\"\n" + std::string(key) +
               "=" + std::string(value) + "\n#endif\n";
    guarded_keys.push_back(key);
  };
  if (!seen.mapped.contains("appid") && !in_custom("appid") && seen.mapped.contains("appname")) {
    p.app_id = p.app_name;
    // An AppName made by the preprocessor is given as it reads, where the import can tell.
    std::string used = "the AppName";
    if (p.app_name.find("{#") != std::string::npos) {
      const auto value = as_read("appname", p.app_name);
      used += value ? ", " + *value : ", whatever the preprocessor makes of " + p.app_name;
    }
    report.warnings.push_back("The script has no AppId, so the compiler used " + used +
                              "; the project keeps it as the AppId: " + p.app_id);
    if (included.may_set("appid")) guard("AppId", p.app_id);
  }
  for (const auto& [key, value] : ALWAYS_WRITTEN)
    if (included.may_set(key) && !seen.mapped.contains(to_lower(key)) && !in_custom(to_lower(key)))
      guard(key, value);
  // Which files, said as the import knows them: all read, some setting directives by
  // expressions, or some not read.
  std::string set_by;
  if (included.all_read && included.keys_known) {
    std::string keys;
    for (std::size_t k = 0; k < guarded_keys.size(); ++k)
      keys += (k == 0 ? "" : k + 1 == guarded_keys.size() ? " and " : ", ") +
              std::string(guarded_keys[k]);
    set_by = "The files the script includes set " + keys + ". Those directives are written "
             "only where those files do not set them";
  } else if (included.all_read) {
    set_by = "The script includes files that set Setup directives by preprocessor expressions. "
             "The Setup directives that the script does not set itself are written only where "
             "those files do not set them";
  }
  if (!guarded.empty() && includes == Includes::in_head) {
    // After kept lines that may have left [Setup], they open it again.
    if (may_leave_section(p.custom_setup_directives)) p.custom_setup_directives += "[Setup]\n";
    p.custom_setup_directives += guarded;
    report.warnings.push_back(
        !set_by.empty()
            ? set_by + ": see the custom Setup directives."
            : "The script includes files that the import does not read. The Setup directives that "
              "the script does not set itself are written only where those files do not set them: "
              "see the custom Setup directives.");
  } else if (!guarded.empty()) {
    // A file included after [Setup] sets its directives where it stands: the test whether it
    // set one has to come after it, at the end of the script (the compiler joins the [Setup]
    // sections), and the generated [Setup] then leaves those directives to it.
    if (!p.custom_iss_sections.empty()) p.custom_iss_sections += "\n\n";
    p.custom_iss_sections += "[Setup]\n" + trim(guarded);
    report.warnings.push_back(
        !set_by.empty()
            ? set_by + ", in a [Setup] section at the end of the custom sections under Advanced."
            : "The script includes files after its [Setup] section that the import does not "
              "read. The Setup directives that the script does not set itself are written only "
              "where those files do not set them, in a [Setup] section at the end of the custom "
              "sections under Advanced.");
    // The project's code is written after the custom sections: what a file included there sets
    // comes after the test.
    if (included.in_code) {
      std::string keys;
      for (const std::string_view key : guarded_keys)
        keys += (keys.empty() ? "" : ", ") + std::string(key);
      report.warnings.push_back(
          "The script includes files in [Code]; the generated script tests the Setup directives "
          "it adds before its [Code], so one of these that those files set would be given "
          "twice: " + keys + ".");
    }
  }
  if (seen.mapped.contains("signtool") || !seen.signing.empty()) {
    // The directives that go with SignTool are named with it, as the script writes them.
    std::string lines = seen.mapped.contains("signtool") ? "SignTool" : "";
    for (std::size_t k = 0; k < seen.signing.size(); ++k) {
      const bool last = k + 1 == seen.signing.size();
      lines += (lines.empty() ? "" : last ? " or " : ", ") + seen.signing[k];
    }
    report.warnings.push_back(
        seen.mapped.contains("signtool")
            ? "The script signs the installer with SignTool; the import leaves signing off, so the "
              "generated script has no " + lines + " line. Turn signing on and give the sign "
              "command on the Signing page to sign again."
            : "The script's " + lines + " went to the signing fields, which the generated script "
              "writes only when signing is on: it has no such line. Turn signing on on the "
              "Signing page to write them.");
  }
  if (!trim_view(p.publisher_url).empty()) {
    std::string url = p.publisher_url;
    if (url.find("{#") != std::string::npos)
      if (const auto value = as_read("apppublisherurl", url)) url = *value;
    for (const auto& [key, value] : {std::pair<std::string_view, const std::string*>{
                                         "AppSupportURL", &p.support_url},
                                     {"AppUpdatesURL", &p.updates_url}}) {
      if (value->empty() && !in_custom(to_lower(key)))
        report.warnings.push_back("The script has no " + std::string(key) +
                                  "; the generated script gives it the AppPublisherURL value " +
                                  url + ".");
    }
  }
}

// ---- Entry sections ----

// Keeps an entry line as written, lists its section as preserved and says why.
void keep_line(Project& project, ImportReport& report, const std::string& section,
               std::string_view line, std::string warning) {
  project.preserved_section_lines[section].emplace_back(line);
  report.preserved_sections.push_back(section);
  report.warnings.push_back(std::move(warning));
}

// The entry sections (lower case) in which a line was kept as written: their later lines are
// kept as well, and the sections for which that was reported.
struct KeptOrder {
  std::set<std::string, std::less<>> keeping;
  std::set<std::string, std::less<>> reported;
};

// True when the Name of an [Icons] line is a folder, a backslash and a name, each part
// there, so that the shortcut entry writes it back as it stands.
bool folder_and_name(const SectionRule& rule, const std::vector<FieldView>& fields) {
  for (const FieldView& field : fields) {
    if (rule.supported[field.param] != "name") continue;
    std::string room;
    const std::string_view name = unquoted_view(field.value, field.plain, room);
    const auto slash = name.rfind('\\');
    return slash != std::string::npos && slash > 0 && slash + 1 < name.size() &&
           name[slash - 1] != '\\';
  }
  return false;
}

// A line of the entry section `section`, whose rule is `rule`; `line_fields` is room for its
// parameters.
// `lower`: the section name in lower case.
void import_entry_line(Project& project, ImportReport& report, const std::string& section,
                       const std::string& lower, const SectionRule& rule, std::string_view line,
                       LineFields& line_fields, NameMemo& memo, KeptOrder& order) {
  if (!order.keeping.empty() && order.keeping.contains(lower)) {
    project.preserved_section_lines[section].emplace_back(line);
    report.preserved_sections.push_back(section);
    if (order.reported.emplace(lower).second)
      report.warnings.push_back("[" + section +
                                "] lines after the first one preserved unchanged are preserved "
                                "too, so that the entries keep their order.");
    return;
  }
  // Kept lines are written after the section's entries: the lines after a kept one are kept
  // too, or they would move before it.
  const std::size_t kept_before = report.preserved_sections.size();
  struct KeepsOrder {
    KeptOrder& order;
    const ImportReport& report;
    std::size_t before;
    const std::string& section;
    ~KeepsOrder() {
      if (report.preserved_sections.size() > before) order.keeping.emplace(section);
    }
  } keeps_order{order, report, kept_before, lower};
  split_field_views(line, line_fields, &rule, &memo);
  const std::vector<FieldView>& fields = line_fields.views;
  if (fields.empty()) {
    // A line with no parameter at all has nothing an entry could hold; an entry of defaults
    // would lose the line and write an entry the compiler rejects.
    // One made by an inline expression gets its parameters when the preprocessor expands it.
    keep_line(project, report, section, line,
              "[" + section + "] line preserved unchanged because " +
                  (line.find("{#") != std::string_view::npos
                       ? "a preprocessor expression gives its parameters: "
                       : "it has no parameters: ") +
                  trim(line));
    return;
  }
  // The parameters that the rule does not match are those with names of their own.
  if (!line_fields.names.empty()) {
    preserve_known_line(project, report, section, std::string(line), unsupported_by(rule, fields));
    return;
  }
  for (const FieldView& field : fields) {
    // A value written bare is quoted when it needs quotes; whether one holding an inline
    // expression does depends on what the expression gives, which only the original quotes
    // tell. Such a line keeps them.
    // A plain part holds no expression.
    if (field.plain || !(rule.raw >> field.param & 1u)) continue;
    const std::string_view value = trimmed(field.value);
    if (value.size() >= 2 && value.front() == '"' && value.find("{#") != std::string_view::npos) {
      keep_line(project, report, section, line,
                "[" + section + "] line preserved unchanged because its " +
                    std::string(raw_field_name(rule.supported[field.param])) +
                    " value holds a preprocessor expression in double quotes: " + trim(line));
      return;
    }
  }
  static const SectionRule* const icons = find_rule("icons");
  if (&rule == icons && !folder_and_name(rule, fields)) {
    keep_line(project, report, section, line,
              "[" + section + "] line preserved unchanged because its Name is not a folder "
              "and a shortcut name: " + trim(line));
    return;
  }
  rule.add(project, fields);
}

// ---- Sound-support block ----

// The file that the generated procedure `name` (lower case) unpacks: after the first
// "procedure", white space, the name, an optional parameter list without ";" and a ";", the
// first call ExtractTemporaryFile('...'); with a Pascal string of at least one character.
// Letter case is ignored. Empty when there is none. Plain code rather than a pattern with a
// lazy gap: such a pattern is retried from every "procedure" and takes quadratic time on a
// large block; this is one pass.
std::string event_filename(std::string_view block, std::string_view name) {
  constexpr std::string_view procedure = "procedure";
  constexpr std::string_view extract = "extracttemporaryfile('";
  std::size_t body_from = std::string_view::npos;
  std::size_t next_semicolon = 0;  // reused while it lies ahead, so the search stays linear
  for (std::size_t at = find_word(block, procedure, 0); at != std::string_view::npos;
       at = find_word(block, procedure, at + 1)) {
    const std::size_t name_at = skip_white_space(block, at + procedure.size());
    if (name_at == at + procedure.size() || !word_at(block, name_at, name)) continue;
    const std::size_t after = name_at + name.size();
    if (after < block.size() && block[after] == ';') {
      body_from = after + 1;
    } else if (after < block.size() && block[after] == '(') {
      if (next_semicolon <= after) next_semicolon = block.find(';', after);
      if (next_semicolon == std::string_view::npos) break;
      if (block[next_semicolon - 1] == ')' && next_semicolon - 1 > after)
        body_from = next_semicolon + 1;
    }
    if (body_from != std::string_view::npos) break;
  }
  if (body_from == std::string_view::npos) return {};

  for (std::size_t at = find_word(block, extract, body_from); at != std::string_view::npos;
       at = find_word(block, extract, at + 1)) {
    // The string runs to the first single quote that is not doubled; only there can "');"
    // close the call.
    const std::size_t start = at + extract.size();
    std::size_t end = start;
    while (end < block.size()) {
      if (block[end] != '\'') {
        ++end;
      } else if (end + 1 < block.size() && block[end + 1] == '\'') {
        end += 2;
      } else {
        break;
      }
    }
    if (end > start && block.substr(end, 3) == "');")
      return importer_detail::unpascal_string(block.substr(start, end - start));
  }
  return {};
}


// True when one of the tokens of `text` is `lower` in lower case.
bool has_token(std::string_view text, std::string_view lower) {
  std::size_t at = 0;
  for (std::string_view token; !(token = next_token(text, at)).empty();)
    if (lower_equals(token, lower)) return true;
  return false;
}

// ---- Reading ----

// Whether `bytes` look like UTF-16 text without a byte-order mark, and in which byte order (true:
// big-endian). A script is mostly ASCII, whose every other byte is zero in UTF-16, while UTF-8
// and ANSI text holds hardly any zero byte.
std::optional<bool> unmarked_utf16_big_endian(std::string_view bytes) {
  const std::size_t pairs = std::min<std::size_t>(bytes.size() / 2, 4096);
  std::size_t zero_first = 0, zero_second = 0;
  for (std::size_t i = 0; i < pairs; ++i) {
    zero_first += bytes[2 * i] == '\0';
    zero_second += bytes[2 * i + 1] == '\0';
  }
  if (zero_second * 2 > pairs && zero_first * 4 < zero_second) return false;
  if (zero_first * 2 > pairs && zero_second * 4 < zero_first) return true;
  return std::nullopt;
}

// The script's text as UTF-8: a view of `bytes` when they are UTF-8 already (a byte-order mark
// dropped), else the text decoded into `decoded`. Inno Setup reads a script without a byte-order
// mark that is not UTF-8 in the system's ANSI code page, and so does the import: replacing its
// accented letters would lose them. UTF-16 without its mark is read all the same, with a
// warning: the compiler would not read it. What could not be read as written is reported.
std::string_view decode_encoding(std::string_view bytes, std::string& decoded, ImportReport& report) {
  constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";
  constexpr std::string_view utf16le_bom = "\xFF\xFE";
  constexpr std::string_view utf16be_bom = "\xFE\xFF";
  constexpr std::string_view replaced =
      "Some characters of the script could not be read; each shows as U+FFFD.";
  const bool marked_utf8 = starts_with(bytes, utf8_bom);
  if (marked_utf8) bytes.remove_prefix(utf8_bom.size());
  const bool marked = marked_utf8 || starts_with(bytes, utf16le_bom) || starts_with(bytes, utf16be_bom);
  if (const auto big_endian = marked ? std::nullopt : unmarked_utf16_big_endian(bytes)) {
    bool lost = false;
    decoded = utf16_to_utf8(bytes, *big_endian, &lost);
    report.warnings.emplace_back(
        "The script is UTF-16 text without a byte-order mark, which the compiler does not read "
        "as UTF-16; it was imported as UTF-16 text.");
    if (lost) report.warnings.emplace_back(replaced);
    return decoded;
  }
  if (is_valid_utf8(bytes)) return bytes;
  if (marked_utf8) {
    decoded = utf8_lossy(bytes);
    report.warnings.emplace_back(replaced);
  } else if (starts_with(bytes, utf16le_bom) || starts_with(bytes, utf16be_bom)) {
    bool lost = false;
    decoded = utf16_to_utf8(bytes.substr(2), starts_with(bytes, utf16be_bom), &lost);
    if (lost) report.warnings.emplace_back(replaced);
  } else {
    decoded = ansi_to_utf8(bytes);
    report.warnings.push_back("The script is not UTF-8 text and was read in the Windows code page " +
                              std::to_string(ansi_code_page()) +
                              ". Check its accented and other non-ASCII characters.");
  }
  return decoded;
}

// The script's text as UTF-8 (decode_encoding), without NUL characters: no value may hold one
// (the toolkit's fields and the compiler end a text there), so they are left out, with a warning.
std::string_view decode_script(std::string_view bytes, std::string& decoded, ImportReport& report) {
  const std::string_view text = decode_encoding(bytes, decoded, report);
  if (text.find('\0') == std::string_view::npos) return text;
  std::string kept;
  kept.reserve(text.size());
  for (char c : text)
    if (c != '\0') kept.push_back(c);
  decoded = std::move(kept);
  report.warnings.emplace_back("The script holds NUL characters, which were left out.");
  return decoded;
}

// The lines joined with LF.
std::string join_views(const std::vector<std::string_view>& lines) {
  std::size_t size = lines.size();
  for (const std::string_view line : lines) size += line.size();
  std::string out;
  out.reserve(size);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

// ---- The generated sound support, read back ----

// The sound-support block of [Code] text: the file names (lower case) that its procedures
// unpack, and the code without it (trimmed).
struct SoundBlock {
  bool found = false;
  std::string launch;
  std::string complete;
  std::string rest;
};

SoundBlock read_sound_block(std::string_view code) {
  SoundBlock sound;
  const auto begin = code.find(SOUND_BLOCK_BEGIN);
  if (begin == std::string_view::npos) return sound;
  const auto block_start = begin + SOUND_BLOCK_BEGIN.size();
  const auto end = code.find(SOUND_BLOCK_END, block_start);
  if (end == std::string_view::npos) return sound;
  const std::string_view block = code.substr(block_start, end - block_start);
  sound.found = true;
  sound.launch = to_lower(event_filename(block, "vmkinstallerlaunchsound"));
  sound.complete = to_lower(event_filename(block, "vmkinstallercompletesound"));
  std::string rest(code.substr(0, begin));
  rest += code.substr(end + SOUND_BLOCK_END.size());
  sound.rest = trim(rest);
  return sound;
}

// True when the flags of a [Files] entry are those of a packed sound.
bool packs_sound(const FileEntry& entry) {
  // The two words and a blank are 21 bytes: shorter flags, as most are, are not read.
  return entry.flags.size() >= 21 && has_token(entry.flags, "dontcopy") &&
         has_token(entry.flags, "noencryption");
}

// The entries of `files` that pack the sounds of `sound`, which become the project's installer
// sounds (the last of a name wins).
std::vector<bool> take_sounds(Project& project, const SoundBlock& sound,
                              const std::vector<FileEntry>& files) {
  // Whether the file name of `source` may be `lower`: an ASCII letter lowers to one letter
  // whatever stands around it, so a last byte of ASCII that differs turns the name away without
  // finding it.
  const auto may_name = [](std::string_view source, std::string_view lower) {
    if (lower.empty() || source.empty()) return false;
    const auto last = static_cast<unsigned char>(source.back());
    return last >= 0x80 || static_cast<unsigned char>(lower.back()) >= 0x80 ||
           ascii_lower(static_cast<char>(last)) == lower.back();
  };
  std::vector<bool> marked(files.size(), false);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const FileEntry& entry = files[i];
    const bool maybe_launch = may_name(entry.source, sound.launch);
    const bool maybe_complete = may_name(entry.source, sound.complete);
    if (!maybe_launch && !maybe_complete) continue;
    // The name, compared without a copy, turns most entries away before their flags are read.
    const std::string_view base = sound_basename_view(entry.source);
    const bool is_launch = maybe_launch && lower_equals(base, sound.launch);
    const bool is_complete = maybe_complete && lower_equals(base, sound.complete);
    if ((!is_launch && !is_complete) || !packs_sound(entry)) continue;
    if (is_launch) project.installer_launch_sound = entry.source;
    if (is_complete) project.installer_complete_sound = entry.source;
    marked[i] = true;
  }
  return marked;
}

// ---- The rule of position ----

// The generated script writes its blocks in a fixed order (the defines, the lines before the
// first section, the directives of the fields, the custom directives, the entry sections in
// their order, the custom sections, [Code]); the preprocessor reads it top to bottom. A line
// that reads a name (or a [Setup] directive, through SetupSetting) must see the same lines
// changing it before it as in the script, and lines that change a name must keep their order.
// The import records where each line goes; where two lines of one name changed their order,
// the later one is kept in its place (a #define that stays where it stands, a directive among
// the custom ones, a section among the custom sections, in the script's order) and the import
// runs again, until the order holds or nothing more can be kept.

// Where the generated script writes a line: its block, then its place in the block.
enum class Slot : std::uint8_t {
  defines,            // section 0: moved there by the import; 1: taken from the custom text
  head,               // the custom lines before the first section
  fields,             // order: the place among the directives the fields write
  custom_directives,
  entries,            // section: the entry section; kept: among its kept lines
  custom,
  code,
  none,               // not written
};

struct Place {
  Slot slot = Slot::none;
  std::uint8_t section = 0;
  bool kept = false;
  std::uint32_t order = 0;
  auto operator<=>(const Place&) const = default;
};

// The directive lines that the project's fields give [Setup] (field_directives), and where each
// stands among them.
struct FieldDirectives {
  std::vector<std::pair<std::string, std::string>> lines;
  std::unordered_map<std::string, std::uint32_t> ranks;  // by key in lower case

  // The index in `lines` of the line of `key` (lower case), or nothing.
  std::optional<std::uint32_t> rank_of(const std::string& key) const {
    const auto it = ranks.find(key);
    return it == ranks.end() ? std::nullopt : std::optional<std::uint32_t>(it->second);
  }
};

class PositionRule {
 public:
  // Reads what the lines of `script`, and of the files `included` read for it, do with the
  // preprocessor's names.
  PositionRule(const ClassifiedScript& script, const IncludedFiles& included,
               const ImportStop* stop);

  // False when no line reads a name that another changes and no name is changed twice: the
  // places are then not recorded at all.
  bool active() const { return active_; }

  // What the rule decided for line `n`.
  bool stays(std::size_t n) const { return has(n, kStays); }
  bool custom(std::size_t n) const { return has(n, kCustom); }
  bool hoisted(std::size_t n) const { return has(n, kHoisted) && !has(n, kStays); }
  // Line `n` of [Setup] and the lines after it in its part stay in their place among the custom
  // sections.
  bool rest_of_setup(std::size_t n) const { return has(n, kSetupRest); }
  // The report's sentence for line `n` or part `p`, or nullptr.
  const std::string* line_note(std::size_t n) const {
    if (line_notes_.empty()) return nullptr;
    const auto it = line_notes_.find(n);
    return it == line_notes_.end() ? nullptr : &it->second;
  }
  const std::string* part_note(std::size_t p) const {
    return p < part_notes_.size() && !part_notes_[p].empty() ? &part_notes_[p] : nullptr;
  }
  // A #define of part `p` that stays in its place, or nothing.
  std::optional<std::size_t> stays_in(std::size_t p) const {
    for (const std::size_t n : staying_)
      if (script_.lines[n].part == p) return n;
    return std::nullopt;
  }
  // What the rule could not keep, for the report.
  const std::vector<std::string>& unresolved() const { return unresolved_; }
  // `text`, of line `n`, with each inline expression that only names a variable replaced by
  // its value as the preprocessor reads it there: where the last change of the variable before
  // that line is a #define of a string or a whole number outside any condition. Nothing when
  // an expression is any other.
  std::optional<std::string> as_read(std::string_view text, std::size_t n) const;

  // Checks the places of a run (one per line); true when it decided more, so that the import
  // runs again. `fields`: the directives that the fields of what the run made give.
  bool revise(const std::vector<Place>& places, const FieldDirectives& fields);

 private:
  static constexpr std::uint8_t kStays = 1;    // a #define stays where it stands
  static constexpr std::uint8_t kCustom = 2;   // a directive of [Setup] stays among the custom ones
  static constexpr std::uint8_t kHoisted = 4;  // a #define of [Code] goes to the defines
  static constexpr std::uint8_t kSetupRest = 8;  // the rest of a [Setup] part from the line stays

  struct Event {
    std::uint32_t n;
    Place place;
    const NameUse* use;
  };

  bool has(std::size_t n, std::uint8_t flag) const {
    return !flags_.empty() && (flags_[n] & flag) != 0;
  }
  bool decide(std::size_t n, std::uint8_t flag, std::string note);
  // True when line `n` may go to the top of the script: it stands in no condition of its part,
  // and no #include comes before it, which may define what its value reads, nor a line that
  // changes how the preprocessor reads it (is_option_directive).
  bool may_go_to_top(std::size_t n) const;
  bool hold(std::size_t part, std::string note);
  // Keeps the line of [Setup] of `e` in its place among the custom sections, with the lines
  // after it in its part (from the condition that holds it, when one does), instead of the
  // whole section; `why` follows the line in the report.
  bool keep_setup_rest(const Event& e, const std::string& why);
  bool in_mapped_setup(const Event& e) const {
    return e.place.slot == Slot::fields || e.place.slot == Slot::custom_directives;
  }
  bool resolve(const Event& a, const Event& b);
  // Adds `text` to what the rule could not keep, unless it is there already.
  void note_unresolved(std::string text) {
    if (std::find(unresolved_.begin(), unresolved_.end(), text) == unresolved_.end())
      unresolved_.push_back(std::move(text));
  }
  void check_name(const std::vector<Event>& writers, const std::vector<Event>& readers,
                  std::vector<std::pair<Event, Event>>& conflicts);

  // Sentences of the report.
  enum class Wording { with_name, bare, participle };
  // `by_itself`: the sentence names the line already, so an #include line is not named again.
  std::string wording(const Event& e, Wording form, bool by_itself = false) const;
  std::string phrase(const Event& e) const { return wording(e, Wording::with_name); }
  std::string participle(const Event& e) const { return wording(e, Wording::participle); }
  // What cannot be seen of the file of #include line `n`: ", whose file the import did not read".
  std::string brings(std::size_t n) const;
  // What line `n` does to how the preprocessor reads `what`: ", which changes how the
  // preprocessor reads the lines after it".
  std::string reads_otherwise(std::size_t n, std::string_view what = "the lines after it") const;
  // Where the generated script writes the line of `e`: "among the #defines at its top".
  std::string written_at(const Event& e) const;
  std::string where(std::size_t part, std::size_t relative_to) const;
  // "[Run]", or "a line" for a line of the same part.
  std::string who(std::size_t part, std::size_t relative_to) const {
    return part == relative_to ? "a line" : "[" + script_.parts[part].name + "]";
  }
  std::string quoted(std::size_t n) const;

  const ClassifiedScript& script_;
  const IncludedFiles& included_;
  const ScriptNames names_;
  bool active_ = false;
  std::vector<std::uint8_t> flags_;  // per line, once something is decided
  std::vector<std::size_t> staying_;
  std::map<std::size_t, std::string> line_notes_;
  std::vector<std::string> part_notes_;  // per part; empty when not held
  std::vector<std::string> unresolved_;
  std::vector<std::uint32_t> first_change_;  // per name: the line that changes it first, or none
};

PositionRule::PositionRule(const ClassifiedScript& script, const IncludedFiles& included,
                           const ImportStop* stop)
    : script_(script),
      included_(included),
      names_(script, &included, stop),
      first_change_(names_.names.size(), UINT32_MAX) {
  std::vector<std::pair<int, int>> counts(names_.names.size());  // changes, reads
  for (const NameUse& use : names_.uses) {
    ++(use.effect == NameEffect::changes ? counts[use.name].first : counts[use.name].second);
    // An #include of a file not read may change a name: a #define after it defines it, again
    // or not.
    if (use.effect == NameEffect::changes && use.how != Change::maybe)
      first_change_[use.name] = std::min(first_change_[use.name], use.line);
  }
  for (std::size_t k = 0; k < counts.size() && !active_; ++k) {
    const auto [changes, reads] = counts[k];
    active_ = (reads > 0 && (changes > 0 || names_.names[k].setup)) || changes > 1;
  }
}

bool PositionRule::decide(std::size_t n, std::uint8_t flag, std::string note) {
  if (flags_.empty()) flags_.assign(script_.lines.size(), 0);
  if (flags_[n] & flag) return false;
  flags_[n] |= flag;
  if (flag == kStays) staying_.push_back(n);
  line_notes_[n] = std::move(note);
  return true;
}

std::optional<std::string> PositionRule::as_read(std::string_view text, std::size_t n) const {
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = text.find("{#"); at != std::string_view::npos; at = text.find("{#", from)) {
    out += text.substr(from, at - from);
    const std::size_t end = bracket_end(text, at);
    if (end == text.size() && text.back() != '}') return std::nullopt;
    const std::string_view named = trim_view(text.substr(at + 2, end - at - 3));
    from = end;
    // The variable's last change before the line, a #define outside any condition.
    const NameUse* given = nullptr;
    for (const NameUse& use : names_.uses) {
      if (use.line >= n) break;
      if (use.effect == NameEffect::changes && !names_.names[use.name].setup &&
          iequals(names_.names[use.name].written, named))
        given = &use;
    }
    if (!given || given->how != Change::define || given->via != NameUse::kDirect) return std::nullopt;
    const ScriptLine& line = script_.lines[given->line];
    if (line.kind != LineKind::define) return std::nullopt;
    int depth = 0;
    for (const std::size_t d : script_.directives) {
      if (d >= given->line) break;
      if (script_.lines[d].kind == LineKind::opens) ++depth;
      if (script_.lines[d].kind == LineKind::closes && depth > 0) --depth;
    }
    const auto define = parse_define(line.stripped());
    if (depth > 0 || !define) return std::nullopt;
    const std::string& value = define->value;
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"' &&
        value.find('"', 1) == value.size() - 1) {
      out += value.substr(1, value.size() - 2);
    } else if (const auto number = parse_whole_number(value)) {
      out += std::to_string(*number);
    } else {
      return std::nullopt;
    }
  }
  out += text.substr(from);
  return out;
}

bool PositionRule::may_go_to_top(std::size_t n) const {
  const std::size_t header = script_.parts[script_.lines[n].part].header;
  int depth = 0;
  for (const std::size_t d : script_.directives) {
    if (d >= n) break;
    const ScriptLine& line = script_.lines[d];
    if (line.kind == LineKind::include) return false;
    if (line.kind == LineKind::directive && is_option_directive(line.stripped())) return false;
    if (d < header) continue;
    if (line.kind == LineKind::opens) ++depth;
    if (line.kind == LineKind::closes && depth > 0) --depth;
  }
  return depth == 0;
}

bool PositionRule::hold(std::size_t part, std::string note) {
  if (part == 0) return false;
  if (part_notes_.empty()) part_notes_.resize(script_.parts.size());
  if (!part_notes_[part].empty()) return false;
  part_notes_[part] = std::move(note);
  return true;
}

std::string PositionRule::quoted(std::size_t n) const {
  return "\"" + std::string(script_.lines[n].stripped()) + "\"";
}

std::string PositionRule::where(std::size_t part, std::size_t relative_to) const {
  if (part == relative_to) return "in the same section";
  if (part == 0) return "above the first section";
  return "in [" + script_.parts[part].name + "]";
}

// What line `e` does with its name, for the report: with the name ("uses AppVer", "reads
// AppName through SetupSetting", "defines AppVer again", "changes Count by calling Step"),
// without it ("uses"), or as a participle ("used"). A change that an #include line makes is
// said to come through it, unless the sentence names that line already.
std::string PositionRule::wording(const Event& e, Wording form, bool by_itself) const {
  const PreprocessorName& name = names_.names[e.use->name];
  const auto put = [&](std::string_view verb, std::string_view after, std::string_view participle) {
    std::string out(form == Wording::participle ? participle : verb);
    if (form == Wording::with_name) out += " " + name.written;
    if (form != Wording::participle && !after.empty()) out += " " + std::string(after);
    return out;
  };
  if (e.use->effect == NameEffect::reads)
    return name.setup ? put("reads", "through SetupSetting", "read through SetupSetting")
                      : put("uses", "", "used");
  std::string out;
  const bool again = first_change_[e.use->name] < e.n;
  switch (e.use->how) {
    case Change::undefine:
      out = put("undefines", "", "undefined");
      break;
    case Change::assign:
      out = put("changes", "", "changed");
      break;
    case Change::set:
      out = put("sets", "", "set");
      break;
    case Change::maybe:
      out = name.setup ? put("may set", "", "perhaps set") : put("may change", "", "perhaps changed");
      break;
    default:
      out = again ? put("defines", "again", "defined again") : put("defines", "", "defined");
      break;
  }
  if (e.use->via != NameUse::kDirect) out += " by calling " + names_.names[e.use->via].written;
  if (!by_itself && script_.lines[e.n].kind == LineKind::include) out += " through " + quoted(e.n);
  return out;
}

std::string PositionRule::written_at(const Event& e) const {
  const std::string& part = script_.parts[script_.lines[e.n].part].name;
  switch (e.place.slot) {
    case Slot::defines:
      return "among the #defines at its top";
    case Slot::head:
      return "before its [Setup]";
    case Slot::fields:
      return "among the directives of its [Setup]";
    case Slot::custom_directives:
      return "among the custom directives of its [Setup]";
    case Slot::entries:
      return "in its [" + std::string(ENTRY_SECTIONS[e.place.section]) + "]";
    case Slot::custom:
      return part.empty() ? "among its custom sections" : "in [" + part + "] among its custom sections";
    case Slot::code:
      return "in its [Code]";
    case Slot::none:
      break;
  }
  return "nowhere";
}

std::string PositionRule::brings(std::size_t n) const {
  const Inclusion* inclusion = included_.at(n);
  if (inclusion && inclusion->all_read()) return ", whose file holds section headers of its own";
  return ", whose file the import did not read";
}

std::string PositionRule::reads_otherwise(std::size_t n, std::string_view what) const {
  return (script_.lines[n].kind == LineKind::include ? ", whose file changes"
                                                      : ", which changes") +
         std::string(" how the preprocessor reads ") + std::string(what);
}

bool PositionRule::keep_setup_rest(const Event& e, const std::string& why) {
  // From the outermost condition that holds the line within its part, so that no condition is
  // parted from its #endif.
  const std::size_t header = script_.parts[script_.lines[e.n].part].header;
  std::size_t from = e.n;
  int depth = 0;
  std::size_t opened = e.n;
  for (std::size_t n = header + 1; n < e.n; ++n) {
    const LineKind kind = script_.lines[n].kind;
    if (kind == LineKind::opens && depth++ == 0) opened = n;
    if (kind == LineKind::closes && depth > 0) --depth;
  }
  if (depth > 0) from = opened;
  for (std::size_t n = header + 1; n < from; ++n)
    if (has(n, kSetupRest)) return false;  // kept from an earlier line already
  return decide(from, kSetupRest,
                "Kept in place under Advanced with " +
                    std::string(from == e.n ? "" : "the condition that holds it and ") +
                    "the lines after it in [" + script_.parts[script_.lines[e.n].part].name +
                    "]: " + quoted(e.n) + " " + why);
}

void PositionRule::check_name(const std::vector<Event>& writers, const std::vector<Event>& readers,
                              std::vector<std::pair<Event, Event>>& conflicts) {
  // Events come in the script's order. The changes of a name keep their order, and a line that
  // reads it has the same changes before it.
  bool ordered = true;
  std::vector<Place> placed;  // of the changes written, in the script's order
  const Event* last = nullptr;
  for (const Event& w : writers) {
    if (w.place.slot == Slot::none) continue;
    if (last && w.place < last->place) {
      conflicts.emplace_back(*last, w);
      ordered = false;
    }
    last = &w;
    placed.push_back(w.place);
  }
  for (const Event& r : readers) {
    if (r.place.slot == Slot::none) continue;
    if (ordered) {
      // The changes before it in the script, all written, and as many before it in the
      // generated script: the same ones, since their order holds.
      const auto before = std::partition_point(writers.begin(), writers.end(),
                                               [&](const Event& w) { return w.n < r.n; });
      const bool all_written = std::none_of(writers.begin(), before, [](const Event& w) {
        return w.place.slot == Slot::none;
      });
      const auto written_before = std::lower_bound(placed.begin(), placed.end(), r.place);
      if (all_written && before - writers.begin() == written_before - placed.begin()) continue;
    }
    // The change nearest to it names the conflict best.
    for (auto it = writers.rbegin(); it != writers.rend(); ++it) {
      const Event& w = *it;
      if (w.n == r.n) continue;
      const bool before = w.n < r.n;
      const bool written_before = w.place.slot != Slot::none && w.place < r.place;
      if (before == written_before) continue;
      if (before)
        conflicts.emplace_back(w, r);
      else
        conflicts.emplace_back(r, w);
      break;
    }
  }
}

// `a` comes before `b` in the script, and after it (or nowhere) in the generated script.
bool PositionRule::resolve(const Event& a, const Event& b) {
  const ScriptLine& line_a = script_.lines[a.n];
  const ScriptLine& line_b = script_.lines[b.n];
  const PreprocessorName& named = names_.names[b.use->name];
  const std::string name = named.written;
  // Why `b` (or its part) stays, after its own description; why `a`'s part stays, after its
  // name; why `a`, a line of [Setup], stays, after the line. What an #include brings that the
  // import cannot see is no name: each part keeps its side of the #include line.
  std::string because;
  std::string b_line_because;
  std::string a_kept_because;
  std::string a_line_because;
  if (named.contents) {
    const bool a_includes = a.use->effect == NameEffect::changes;
    const std::size_t include = a_includes ? a.n : b.n;
    const std::size_t other_part = script_.lines[a_includes ? b.n : a.n].part;
    const std::size_t include_part = script_.lines[include].part;
    const std::string line_and_file = quoted(include) + brings(include);
    const Inclusion* inclusion = included_.at(include);
    const std::string reason = inclusion && inclusion->all_read()
                                   ? "its file holds section headers of its own"
                                   : "the import did not read its file";
    if (a_includes) {
      because = "comes after " + quoted(include) + " " + where(include_part, other_part) +
                brings(include) + ".";
      b_line_because = because;
      a_kept_because = "holds " + line_and_file + ", which " + who(other_part, include_part) +
                       " after it must follow.";
      a_line_because = "must come before " + who(other_part, include_part) +
                       " after it: " + reason + ".";
    } else {
      because = "holds " + line_and_file + ", which " + who(other_part, include_part) +
                " before it must precede.";
      b_line_because = "must come after " + who(other_part, include_part) + " before it: " +
                       reason + ".";
      a_kept_because = "comes before " + quoted(include) + " " + where(include_part, other_part) +
                       brings(include) + ".";
      a_line_because = a_kept_because;
    }
  } else if (named.options) {
    // The line that changes how the preprocessor reads is the one that changes the name.
    const bool a_changes = a.use->effect == NameEffect::changes;
    const std::size_t option = a_changes ? a.n : b.n;
    const std::size_t other_part = script_.lines[a_changes ? b.n : a.n].part;
    const std::size_t option_part = script_.lines[option].part;
    if (a_changes) {
      because = "comes after " + quoted(option) + " " + where(option_part, other_part) +
                reads_otherwise(option) + ".";
      b_line_because = because;
      a_kept_because = "holds " + quoted(option) +
                       reads_otherwise(option, who(other_part, option_part) + " after it") + ".";
      a_line_because = "changes how the preprocessor reads " + who(other_part, option_part) +
                       " after it.";
    } else {
      because = "holds " + quoted(option) + reads_otherwise(option) + "; " +
                who(other_part, option_part) + " before it must stay before it.";
      b_line_because = "changes how the preprocessor reads the lines after it; " +
                       who(other_part, option_part) + " before it must stay before it.";
      a_kept_because = "comes before " + quoted(option) + " " + where(option_part, other_part) +
                       reads_otherwise(option) + ".";
      a_line_because = a_kept_because;
    }
  } else {
    because = phrase(b) + ", " + participle(a) + " before it " + where(line_a.part, line_b.part) + ".";
    b_line_because = wording(b, Wording::with_name, true) + ", " + participle(a) + " before it " +
                     where(line_a.part, line_b.part) + ".";
    a_kept_because = phrase(a) + ", which " + who(line_b.part, line_a.part) + " after it " +
                     wording(b, Wording::bare) + ".";
    a_line_because = wording(a, Wording::with_name, true) + ", which " +
                     who(line_b.part, line_a.part) + " after it " + wording(b, Wording::bare) + ".";
  }
  if (a.place.slot != Slot::none) {
    // A #define the import moved to the defines, or into the lines before [Setup]: it stays.
    if (line_b.kind == LineKind::define &&
        ((b.place.slot == Slot::defines && b.place.section == 0) || b.place.slot == Slot::head) &&
        !stays(b.n) &&
        decide(b.n, kStays,
               "Kept in place " + where(line_b.part, script_.parts.size()) + ": " + quoted(b.n) +
                   " " + because))
      return true;
    // A directive of the fields: it stays among the custom directives, in the script's order.
    if (b.place.slot == Slot::fields &&
        decide(b.n, kCustom,
               "Kept in place among the custom Setup directives: " + quoted(b.n) + " " + because))
      return true;
    // A #define of [Code], which the script writes last, used after it: it goes to the defines
    // (and stays in [Code] should that change what another line sees).
    if (line_a.kind == LineKind::define && a.place.slot == Slot::code && !stays(a.n) &&
        !line_a.repeated && may_go_to_top(a.n) &&
        decide(a.n, kHoisted,
               "Moved to the #defines: " + quoted(a.n) + " of [Code], since " +
                   who(line_b.part, line_a.part) + " after it " + phrase(b) +
                   " and the generated script writes [Code] last."))
      return true;
    // A part kept in its place goes among the custom sections; of a [Setup] that the import
    // maps, only the line and the lines after it go there, and its directives before them stay
    // fields.
    const auto keep_a = [&] {
      if (in_mapped_setup(a)) return keep_setup_rest(a, a_line_because);
      return hold(line_a.part, "Kept in place under Advanced: [" + script_.parts[line_a.part].name +
                                   "] " + a_kept_because);
    };
    const auto keep_b = [&] {
      if (in_mapped_setup(b)) return keep_setup_rest(b, b_line_because);
      return hold(line_b.part,
                  "Kept in place under Advanced: [" + script_.parts[line_b.part].name + "] " + because);
    };
    // A #define that the generated script takes out of the custom sections: the line before it
    // joins them too, so that it stays.
    if (b.place.slot == Slot::defines && b.place.section == 1) {
      if (a.place.slot != Slot::head && a.place.slot != Slot::custom && keep_a()) return true;
    } else {
      // Sections: the later one stays among the custom sections, which keep the script's order,
      // and so does the earlier one when it is written after them.
      bool held = false;
      if (a.place.slot > Slot::custom) held = keep_a();
      if (b.place.slot != Slot::custom && b.place.slot != Slot::head) held = keep_b() || held;
      if (held) return true;
    }
  }
  const std::string differs =
      named.contents  ? "what the file of the #include brings may come elsewhere."
      : named.options ? "the preprocessor may read the later of them otherwise."
                      : "a value of " + name + " may differ.";
  // The places named are those of the generated script.
  const std::string text =
      a.place.slot == Slot::none
          ? "The generated script does not write " + quoted(a.n) + " (" +
                where(line_a.part, script_.parts.size()) + " of the script), which " +
                (named.contents || named.options ? "comes" : phrase(a)) + " before " + quoted(b.n) +
                ", written " + written_at(b) + ": " + differs
          : "The generated script writes " + quoted(b.n) + " " + written_at(b) + ", before " +
                quoted(a.n) + " " + written_at(a) +
                ", which come the other way round in the script: " + differs;
  note_unresolved(text);
  return false;
}

bool PositionRule::revise(const std::vector<Place>& places, const FieldDirectives& fields) {
  unresolved_.clear();
  std::vector<std::vector<Event>> writers(names_.names.size());
  std::vector<std::vector<Event>> readers(names_.names.size());
  for (const NameUse& use : names_.uses)
    (use.effect == NameEffect::changes ? writers : readers)[use.name].push_back(
        {use.line, places[use.line], &use});
  std::vector<std::pair<Event, Event>> conflicts;
  for (std::size_t k = 0; k < names_.names.size(); ++k)
    if (!readers[k].empty() || writers[k].size() > 1) check_name(writers[k], readers[k], conflicts);
  // One decision for a line or a part per run: it may well settle the other conflicts of the
  // line, which the next run tells.
  bool changed = false;
  std::set<std::size_t> decided;  // lines, and parts (as their header lines) held in this run
  for (const auto& [a, b] : conflicts) {
    const auto involved = [&](const Event& e) {
      return decided.contains(e.n) || decided.contains(script_.parts[script_.lines[e.n].part].header);
    };
    if (involved(a) || involved(b)) continue;
    if (!resolve(a, b)) continue;
    changed = true;
    for (const Event* e : {&a, &b}) {
      decided.insert(e->n);
      decided.insert(script_.parts[script_.lines[e->n].part].header);
    }
  }
  // The directives the generated script gives although the script does not: what SetupSetting
  // reads of them before the script gives them differs.
  for (std::size_t k = 0; k < names_.names.size(); ++k) {
    const PreprocessorName& name = names_.names[k];
    if (!name.setup || readers[k].empty()) continue;
    const auto rank = fields.rank_of(name.lower);
    if (!rank) continue;
    const Place given{Slot::fields, 0, false, *rank};
    const auto& [key, value] = fields.lines[*rank];
    for (const Event& r : readers[k]) {
      const bool set_before = std::any_of(writers[k].begin(), writers[k].end(),
                                          [&](const Event& w) { return w.n < r.n; });
      if (set_before || r.place.slot == Slot::none || r.place < given) continue;
      const std::string text = quoted(r.n) + " " + where(script_.lines[r.n].part, script_.parts.size()) +
                               " reads " + name.written +
                               " through SetupSetting, which the script does not set before it; "
                               "the generated script sets it first (" +
                               key + "=" + value +
                               "), so the value read may differ.";
      note_unresolved(text);
    }
  }
  return changed;
}

// ---- The import, from the classified lines ----

// Why a part of the script is kept as written among the custom sections although its section
// is one the import maps.
enum class Held : std::uint8_t {
  no,
  in_block,            // its header stands in a condition that holds section headers
  after_block,         // such a condition holds its section before it
  code_before_block,   // it is [Code] before code in such a condition
  in_place,            // the rule of position keeps it in its place
  after_kept,          // a part of its section before it is kept in its place
  code_before_kept,    // it is [Code] before [Code] kept in its place
};

// Why a part that the import maps is kept as written, after "[Section] section preserved
// unchanged under Advanced"; nothing where the reason is said elsewhere.
const char* held_because(Held held) {
  switch (held) {
    case Held::after_block:
      return "to stay after the condition that holds its section before it.";
    case Held::code_before_block:
      return "to stay before the code in a condition that holds section headers.";
    case Held::after_kept:
      return "to stay after the earlier one kept in place.";
    case Held::code_before_kept:
      return "to stay before the [Code] kept in place.";
    default:
      return nullptr;
  }
}

class ScriptImport {
 public:
  ScriptImport(const ClassifiedScript& script, const IncludedFiles& included, Project& project,
               ImportReport& report, const PositionRule& rule)
      : script_(script), included_(included), project_(project), report_(report), rule_(rule) {}

  void run();
  // Where the generated script writes each line (when the rule is active).
  const std::vector<Place>& places() const { return places_; }
  // The directives that the fields of the project made give (when the rule is active).
  const FieldDirectives& field_directives() const { return field_directives_; }

 private:
  void plan();
  void enter_part(const ScriptLine& header);
  void keep_block(const HeaderBlock& block);
  template <class TakeLine>
  void read_lines(TakeLine&& take_line);
  void take_placed_line(const ScriptLine& line);
  // Kept inline: it is asked of every line.
  [[gnu::always_inline]] inline void read_line(const ScriptLine& line);
  // From line `line` on, the [Setup] part being read goes to the custom sections as written.
  void setup_rest_to_custom(const ScriptLine& line);
  void note_custom_section(const SectionPart& part);
  IncludedSetup included_setup() const;
  // The sentences that say which sections and lines went to the custom sections, and why.
  void report_custom_sections();
  // The script's line `n` (SIZE_MAX: a line of the import's own) goes to the custom sections.
  void to_custom(std::string_view text, std::size_t n);
  std::size_t index_of(const ScriptLine& line) const {
    return static_cast<std::size_t>(&line - script_.lines.data());
  }
  void finish_places();

  const ClassifiedScript& script_;
  const IncludedFiles& included_;
  Project& project_;
  ImportReport& report_;
  const PositionRule& rule_;
  std::vector<Held> held_;  // per part
  std::vector<Place> places_;  // per line, while the rule is active
  std::vector<std::size_t> custom_origin_;  // the script's line of each custom line (SIZE_MAX: none)
  std::vector<std::pair<std::size_t, std::string>> field_lines_;  // line and key (lower case)
  FieldDirectives field_directives_;
  std::uint8_t section_rank_ = 0;  // of the entry section being read

  // The part being read.
  std::string section_;  // as written; empty in the head
  std::string sl_;       // lower case
  bool in_setup_ = false;
  bool in_code_ = false;
  bool code_part_ = false;  // a [Code] part, mapped or kept as written: its #define lines are code
  bool to_custom_ = true;  // its lines go to the custom sections as written
  bool keep_as_written_ = false;  // an entry section kept as written
  const SectionRule* entry_rule_ = nullptr;  // of an entry section that is mapped
  // In [Setup]: an #include came before whose file the import cannot see whole; what follows it
  // may be in another section, and keeps its place among the custom directives.
  bool after_unseen_include_ = false;

  // What went to the custom sections: sections the compiler knows that the program does not
  // edit (as written, each once), sections it does not know, lines before the first section.
  std::vector<std::string> not_edited_;
  bool unknown_section_ = false;
  bool head_kept_ = false;

  std::vector<std::string_view> unknown_sections_;  // the custom sections' lines
  std::deque<std::string> made_;  // lines the import writes there itself
  std::vector<std::string_view> code_lines_;
  bool sound_block_ = false;
  // The [Files] entries that may pack a sound, and how many entries came before each.
  std::vector<FileEntry> held_files_;
  std::vector<std::size_t> held_at_;
  LineFields fields_;  // of the current entry line
  NameMemo names_;
  SetupSeen setup_seen_;
  KeptOrder kept_order_;
  int depth_ = 0;  // of the conditions outside [Code]
  // The lines of `unknown_sections_` before the first section: the script's head. A #define
  // of [Setup] that has to stay after the head's preprocessor lines joins them there (unless a
  // preprocessor line came after the head), so that the directives that use it can stay
  // fields: the script writes [Setup]'s fields before its custom lines.
  std::size_t head_lines_ = 0;
  bool head_done_ = false;
  bool directive_after_head_ = false;
  // An entry section with preprocessor lines is kept as written: its entries may hang on an
  // #ifdef, come from an #include or repeat in a #for, and as records they would lose that and
  // be written before the lines that condition them. Later sections of the same name are kept
  // too, so that their entries stay after the kept lines.
  std::set<std::string, std::less<>> kept_as_written_;  // lower case
};

// A condition that holds section headers is kept whole in its place among the custom sections,
// which the script writes after the entry sections and before [Code]. Where a line of a section
// stands among the lines of that section is what the compiler goes by (the order in which [Run]
// entries run, a [Code] function declared before its use), so a later part of a section that
// the condition holds is kept after it too, and [Code] before code in a condition is kept
// before it. A part that the rule of position keeps in its place holds the same for its section.
void ScriptImport::plan() {
  const auto& parts = script_.parts;
  // Whether the script's [Setup] sets SignTool, outside the conditions that hold section
  // headers, which are kept whole.
  for (std::size_t n = 0; n < script_.lines.size() && !setup_seen_.signs; ++n) {
    const ScriptLine& line = script_.lines[n];
    setup_seen_.signs = line.kind == LineKind::text && !line.block && line.part != 0 &&
                        script_.part_of(line).lower == "setup" &&
                        lower_equals(directive_key(line.stripped()), "signtool");
  }
  held_.assign(parts.size(), Held::no);
  std::unordered_map<std::string_view, std::size_t> first_block;  // section (lower) to its line
  std::size_t last_code_block = 0;
  for (const HeaderBlock& block : script_.blocks) {
    const auto involve = [&](std::uint32_t part) {
      if (part == 0) return;
      first_block.try_emplace(parts[part].lower, block.open);
      if (parts[part].lower == "code") last_code_block = block.open;
    };
    involve(block.opened_in);
    for (const std::uint32_t part : block.parts) {
      held_[part] = Held::in_block;
      involve(part);
    }
  }
  std::unordered_map<std::string_view, std::size_t> first_kept;
  std::size_t last_code_kept = 0;
  for (std::size_t p = 1; p < parts.size(); ++p) {
    if (held_[p] != Held::no || !rule_.part_note(p)) continue;
    held_[p] = Held::in_place;
    first_kept.try_emplace(parts[p].lower, parts[p].header);
    if (parts[p].lower == "code") last_code_kept = parts[p].header;
  }
  for (std::size_t p = 1; p < parts.size(); ++p) {
    if (held_[p] != Held::no) continue;
    const SectionPart& part = parts[p];
    if (part.lower == "code") {
      if (part.header < last_code_block)
        held_[p] = Held::code_before_block;
      else if (part.header < last_code_kept)
        held_[p] = Held::code_before_kept;
    } else if (part.lower != "setup") {
      const auto block = first_block.find(part.lower);
      const auto kept = first_kept.find(part.lower);
      if (block != first_block.end() && block->second < part.header)
        held_[p] = Held::after_block;
      else if (kept != first_kept.end() && kept->second < part.header)
        held_[p] = Held::after_kept;
    }
  }
  // Whether the [Code] that is mapped holds the generated sound support: the entries that may
  // pack its sounds are then held aside while the entries are read, so that lifting them
  // out does not move every entry after them.
  for (std::size_t p = 1; p < parts.size() && !sound_block_; ++p) {
    if (parts[p].lower != "code" || held_[p] != Held::no) continue;
    const std::size_t end = script_.part_end(p);
    for (std::size_t n = parts[p].header + 1; n < end && !sound_block_; ++n)
      sound_block_ = script_.lines[n].part == p &&
                     script_.lines[n].text.find(SOUND_BLOCK_BEGIN) != std::string_view::npos;
  }
  // Directives of [Setup] inside such a condition, or in a [Setup] kept in its place.
  const auto given_elsewhere = [&](std::size_t from, std::size_t end) {
    for (std::size_t n = from; n < end; ++n) {
      const ScriptLine& line = script_.lines[n];
      if (line.kind != LineKind::text || script_.part_of(line).lower != "setup") continue;
      if (const std::string_view key = directive_key(line.stripped()); !key.empty())
        setup_seen_.given_elsewhere.insert(to_lower(key));
    }
  };
  for (const HeaderBlock& block : script_.blocks) given_elsewhere(block.open, block.end);
  for (std::size_t p = 1; p < parts.size(); ++p)
    if (held_[p] == Held::in_place && parts[p].lower == "setup")
      given_elsewhere(parts[p].header, script_.part_end(p));
  if (rule_.active()) places_.assign(script_.lines.size(), Place{});
}

void ScriptImport::to_custom(std::string_view text, std::size_t n) {
  unknown_sections_.push_back(text);
  if (!places_.empty()) custom_origin_.push_back(n);
}

// The places of the lines that went to the custom text, and of the directives of the fields,
// as the generated script writes them: the custom text's #define lines that nothing holds in
// place go to the defines, its lines before the first section header before [Setup].
void ScriptImport::finish_places() {
  if (places_.empty()) return;
  const std::vector<bool> taken = embedded_defines_taken(unknown_sections_);
  DirectivePlace head_place;
  bool head = true;
  for (std::size_t i = 0; i < unknown_sections_.size(); ++i) {
    if (!taken[i] && head) head = !ends_custom_head(head_place, unknown_sections_[i]);
    const std::size_t n = custom_origin_[i];
    if (n == SIZE_MAX || places_[n].slot != Slot::none) continue;
    const auto order = static_cast<std::uint32_t>(i);
    places_[n] = taken[i] ? Place{Slot::defines, 1, false, order}
                 : head   ? Place{Slot::head, 0, false, order}
                          : Place{Slot::custom, 0, false, order};
  }
  field_directives_.lines = vellumark::field_directives(project_);
  for (std::uint32_t rank = 0; rank < field_directives_.lines.size(); ++rank)
    field_directives_.ranks.try_emplace(to_lower(field_directives_.lines[rank].first), rank);
  for (const auto& [n, key] : field_lines_)
    if (const auto rank = field_directives_.rank_of(key))
      places_[n] = Place{Slot::fields, 0, false, *rank};
}

// A section the import does not map goes to the custom sections: one the compiler knows, or
// one it passes over.
void ScriptImport::note_custom_section(const SectionPart& part) {
  if (KNOWN_SECTIONS.contains(part.lower)) return;
  if (!NOT_EDITED_SECTIONS.contains(part.lower))
    unknown_section_ = true;
  else if (std::find(not_edited_.begin(), not_edited_.end(), part.name) == not_edited_.end())
    not_edited_.push_back(part.name);
}

void ScriptImport::enter_part(const ScriptLine& header) {
  const SectionPart& part = script_.part_of(header);
  const Held held = held_[header.part];
  if (!head_done_) {
    head_lines_ = unknown_sections_.size();
    head_kept_ = !unknown_sections_.empty();
  }
  head_done_ = true;
  after_unseen_include_ = false;
  section_ = part.name;
  sl_ = part.lower;
  note_custom_section(part);
  const bool known = KNOWN_SECTIONS.contains(sl_);
  const bool mapped = known && held == Held::no;
  in_setup_ = mapped && sl_ == "setup";
  code_part_ = sl_ == "code";
  in_code_ = mapped && code_part_;
  to_custom_ = !mapped;
  keep_as_written_ = false;
  entry_rule_ = mapped ? find_rule(sl_) : nullptr;
  if (entry_rule_) {
    section_rank_ = 0;
    while (!places_.empty() && section_rank_ < std::size(ENTRY_SECTIONS) &&
           !lower_equals(ENTRY_SECTIONS[section_rank_], sl_))
      ++section_rank_;
    // A #define that the rule of position keeps in its place is a preprocessor line like any.
    const auto staying = part.directive.empty() ? rule_.stays_in(header.part) : std::nullopt;
    if (!part.directive.empty() || staying) {
      kept_as_written_.insert(sl_);
      report_.warnings.push_back(
          "[" + section_ + "] section preserved unchanged because it holds preprocessor lines: " +
          std::string(staying ? script_.lines[*staying].stripped() : part.directive));
      if (staying) report_.warnings.push_back(*rule_.line_note(*staying));
      keep_as_written_ = true;
    } else if (kept_as_written_.contains(sl_)) {
      report_.warnings.push_back("[" + section_ +
                                 "] section preserved unchanged to stay after the earlier one "
                                 "with preprocessor lines.");
      keep_as_written_ = true;
    } else {
      entry_rule_->make_room(project_, part.lines);
    }
    if (keep_as_written_) entry_rule_ = nullptr;
  }
  if (held == Held::in_place)
    report_.warnings.push_back(*rule_.part_note(header.part));
  else if (const char* why = held_because(held))
    report_.warnings.push_back("[" + section_ + "] section preserved unchanged under Advanced " +
                               why);
  (mapped && !keep_as_written_ ? report_.mapped_sections : report_.preserved_sections)
      .push_back(section_);
  // A later [Code] header continues the code: Inno Setup joins repeated sections, and
  // included files often bring their own [Code].
  if (to_custom_) to_custom(header.text, index_of(header));
}

// A conditional block that holds section headers cannot be taken apart into sections without
// changing what the condition covers: it is kept whole, in its place among the custom
// sections, and so are the lines after it up to the next header (they belong to the section
// the block opened last).
void ScriptImport::keep_block(const HeaderBlock& block) {
  if (block.opened_in != 0 && !to_custom_)
    to_custom(made_.emplace_back("[" + section_ + "]"), SIZE_MAX);
  for (std::size_t n = block.open; n < block.end; ++n)
    for (const std::string_view written : script_.written(script_.lines[n]))
      to_custom(trim_right_view(written), n);
  for (const std::uint32_t part : block.parts) {
    report_.preserved_sections.push_back(script_.parts[part].name);
    note_custom_section(script_.parts[part]);
  }
  report_.warnings.push_back("The lines from \"" +
                             std::string(script_.lines[block.open].stripped()) +
                             "\" to its #endif were preserved unchanged under Advanced because "
                             "the condition holds section headers.");
  const SectionPart& last = script_.parts[block.parts.back()];
  section_ = last.name;
  sl_ = last.lower;
  in_setup_ = in_code_ = keep_as_written_ = after_unseen_include_ = false;
  code_part_ = sl_ == "code";
  to_custom_ = true;
  entry_rule_ = nullptr;
  if (!head_done_) {
    head_lines_ = unknown_sections_.size();
    head_kept_ = head_lines_ > 0;
  }
  head_done_ = directive_after_head_ = true;
}

// read_line, noting where the line went: the places are asked only while the rule is active,
// and the lines of a script that needs no rule are read without it.
void ScriptImport::take_placed_line(const ScriptLine& line) {
  const std::size_t n = index_of(line);
  // A decision about a line of a part that is kept as written anyway changes nothing.
  if (const std::string* note = rule_.line_note(n);
      note && !rule_.rest_of_setup(n) &&
      (rule_.custom(n) ? in_setup_ : rule_.hoisted(n) ? in_code_ : !to_custom_ && !keep_as_written_))
    report_.warnings.push_back(*note);
  const std::size_t custom = unknown_sections_.size();
  const std::size_t head = head_lines_;
  const std::size_t defines = project_.script_defines.size();
  const std::size_t directives = project_.custom_setup_directives.size();
  const std::size_t preserved = report_.preserved_sections.size();
  const std::size_t code = code_lines_.size();
  const bool kept = keep_as_written_;
  read_line(line);
  const auto order = static_cast<std::uint32_t>(n);
  if (unknown_sections_.size() > custom) {
    if (head_lines_ > head)
      custom_origin_.insert(custom_origin_.begin() + static_cast<std::ptrdiff_t>(head), n);
    else
      custom_origin_.resize(unknown_sections_.size(), n);
  } else if (project_.script_defines.size() > defines) {
    places_[n] = Place{Slot::defines, 0, false, order};
  } else if (kept) {
    places_[n] = Place{Slot::entries, section_rank_, true, order};
  } else if (project_.custom_setup_directives.size() > directives) {
    places_[n] = Place{Slot::custom_directives, 0, false, order};
  } else if (in_setup_) {
    if (const std::string_view key = directive_key(line.stripped()); !key.empty())
      field_lines_.emplace_back(n, to_lower(key));
  } else if (entry_rule_) {
    places_[n] = Place{Slot::entries, section_rank_, report_.preserved_sections.size() > preserved, order};
  } else if (code_lines_.size() > code) {
    places_[n] = Place{Slot::code, 0, false, order};
  }
}

inline void ScriptImport::read_line(const ScriptLine& line) {
  if (in_setup_ && rule_.rest_of_setup(index_of(line))) setup_rest_to_custom(line);
  if (!in_code_) {
    if (head_done_ && is_directive_kind(line.kind)) directive_after_head_ = true;
    if (line.kind == LineKind::opens) ++depth_;
    if (line.kind == LineKind::closes && depth_ > 0) --depth_;
  }
  if (keep_as_written_) {
    // Blank lines part nothing. The generator's own headings come again with every
    // generation: above kept lines, and above the custom sections, whose lines before
    // their first header end up in the section written last.
    if (line.kind == LineKind::blank || line.text == PRESERVED_COMMENT ||
        line.text == CUSTOM_CONTENT_COMMENT)
      return;
    // As written: a line spread over several stays so.
    auto& kept = project_.preserved_section_lines[section_];
    for (const std::string_view written : script_.written(line))
      if (!trim_view_quick(written).empty()) kept.emplace_back(trim_right_view(written));
    return;
  }
  if (line.kind == LineKind::blank || line.kind == LineKind::comment) {
    if (to_custom_ && !unknown_sections_.empty())
      unknown_sections_.push_back(line.text);
    else if (in_code_)
      code_lines_.push_back(line.text);
    return;
  }
  // A #define that nothing holds to its place goes to the project's defines, which the
  // script writes first; any other stays in its place. One of [Code] is code, kept with it,
  // unless the rule of position moves it there.
  if (line.kind == LineKind::define &&
      (code_part_ ? in_code_ && rule_.hoisted(index_of(line)) : !rule_.stays(index_of(line)))) {
    if (!line.fixed || in_code_) {
      project_.script_defines += line.text;
      project_.script_defines += '\n';
      return;
    }
    // One that other preprocessor lines of the head hold back can still go before [Setup]'s
    // fields; one that gives a name again stays among the custom directives, where the
    // directives before it keep the earlier value.
    if (in_setup_ && depth_ == 0 && !directive_after_head_ && !line.repeated) {
      unknown_sections_.insert(
          unknown_sections_.begin() + static_cast<std::ptrdiff_t>(head_lines_), line.text);
      ++head_lines_;
      return;
    }
  }
  if (in_setup_) {
    import_setup_line(project_, report_, line.text,
                      depth_ > 0 || after_unseen_include_ || rule_.custom(index_of(line)),
                      setup_seen_);
    if (line.kind == LineKind::include && !after_unseen_include_) {
      const Inclusion* inclusion = included_.at(index_of(line));
      after_unseen_include_ = !inclusion || !inclusion->all_read() || inclusion->sections();
    }
  } else if (entry_rule_) {
    const std::size_t files = project_.files.size();
    import_entry_line(project_, report_, section_, sl_, *entry_rule_, line.text, fields_, names_,
                      kept_order_);
    if (sound_block_ && project_.files.size() > files && packs_sound(project_.files.back())) {
      held_files_.push_back(std::move(project_.files.back()));
      project_.files.pop_back();
      held_at_.push_back(project_.files.size());
    }
  } else if (in_code_) {
    code_lines_.push_back(line.text);
  } else {
    unknown_sections_.push_back(line.text);
  }
}

void ScriptImport::setup_rest_to_custom(const ScriptLine& line) {
  if (const std::string* note = rule_.line_note(index_of(line))) report_.warnings.push_back(*note);
  to_custom(made_.emplace_back("[" + section_ + "]"), SIZE_MAX);
  report_.preserved_sections.push_back(section_);
  in_setup_ = false;
  to_custom_ = true;
  // The generated [Setup] leaves these directives to the custom section that gives them.
  const std::size_t end = script_.part_end(line.part);
  for (std::size_t n = index_of(line); n < end; ++n)
    if (const std::string_view key = directive_key(script_.lines[n].stripped()); !key.empty())
      setup_seen_.given_elsewhere.insert(to_lower(key));
}

IncludedSetup ScriptImport::included_setup() const {
  IncludedSetup found;
  // A file included by many lines sets the same directives each time.
  std::set<std::pair<const IncludedFile*, bool>> counted;
  for (const std::size_t n : script_.directives) {
    const ScriptLine& line = script_.lines[n];
    if (line.kind != LineKind::include) continue;
    // A file the import read that sets no directive changes nothing here. The lines before its
    // first section header are in the section of the #include line.
    const Inclusion* inclusion = included_.at(n);
    const bool read = inclusion && inclusion->all_read();
    const bool in_setup = line.part != 0 && script_.part_of(line).lower == "setup";
    if (read) {
      const IncludedFile& file = *inclusion->file;
      const bool known = file.setup_keys_known && (!in_setup || file.head_setup_keys_known);
      if (known && file.setup_keys.empty() && (!in_setup || file.head_setup_keys.empty())) continue;
      found.keys_known = found.keys_known && known;
      if (counted.emplace(&file, in_setup).second) {
        found.keys.insert(file.setup_keys.begin(), file.setup_keys.end());
        if (in_setup) found.keys.insert(file.head_setup_keys.begin(), file.head_setup_keys.end());
      }
    }
    found.all_read = found.all_read && read;
    if (found.where != Includes::after_head)
      found.where = line.part != 0 ? Includes::after_head : Includes::in_head;
    found.in_code = found.in_code ||
                    (held_[line.part] == Held::no && script_.part_of(line).lower == "code");
  }
  return found;
}

void ScriptImport::report_custom_sections() {
  if (!head_done_) head_kept_ = !unknown_sections_.empty();
  if (!not_edited_.empty()) {
    std::string names;
    for (std::size_t k = 0; k < not_edited_.size(); ++k)
      names += (k == 0 ? "[" : k + 1 == not_edited_.size() ? " and [" : ", [") + not_edited_[k] + "]";
    report_.warnings.push_back((not_edited_.size() == 1 ? "The section " : "The sections ") +
                               names + ", which the program does not edit, " +
                               (not_edited_.size() == 1 ? "was" : "were") +
                               " preserved under Advanced.");
  }
  if (unknown_section_) report_.warnings.emplace_back(UNKNOWN_SECTIONS_WARNING);
  if (head_kept_)
    report_.warnings.emplace_back("The lines before the first section were preserved under Advanced.");
}

template <class TakeLine>
void ScriptImport::read_lines(TakeLine&& take_line) {
  const std::vector<ScriptLine>& lines = script_.lines;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const ScriptLine& line = lines[n];
    if (const HeaderBlock* block = script_.block_of(line)) {
      keep_block(*block);
      n = block->end - 1;
    } else if (line.kind == LineKind::header) {
      enter_part(line);
    } else {
      take_line(line);
    }
  }
}

void ScriptImport::run() {
  plan();
  // Only while the rule of position is active are the places of the lines noted.
  if (places_.empty())
    read_lines([this](const ScriptLine& line) { read_line(line); });
  else
    read_lines([this](const ScriptLine& line) { take_placed_line(line); });
  if (!code_lines_.empty()) {
    std::string code = trim(join_views(code_lines_));
    if (sound_block_) {
      const SoundBlock sound = read_sound_block(code);
      const std::vector<bool> taken = take_sounds(project_, sound, held_files_);
      std::size_t back = 0;  // entries put back so far
      for (std::size_t i = 0; i < held_files_.size(); ++i) {
        if (taken[i]) continue;
        const auto at = static_cast<std::ptrdiff_t>(held_at_[i] + back++);
        project_.files.insert(project_.files.begin() + at, std::move(held_files_[i]));
      }
      if (sound.found) code = sound.rest;
    }
    project_.code_section = std::move(code);
  }
  if (!unknown_sections_.empty()) {
    project_.custom_iss_sections = trim(join_views(unknown_sections_));
    report_custom_sections();
  }
  finish_setup(project_, report_, setup_seen_, included_setup(),
               [this](std::string_view key, std::string_view text) -> std::optional<std::string> {
                 // The line that gave the directive last.
                 for (std::size_t n = script_.lines.size(); n-- > 0;) {
                   const ScriptLine& line = script_.lines[n];
                   if (line.kind == LineKind::text && script_.part_of(line).lower == "setup" &&
                       lower_equals(directive_key(line.stripped()), key))
                     return rule_.as_read(text, n);
                 }
                 return std::nullopt;
               });
  finish_places();
}

// Says of each #include line of `script` whose file the import did not read, or that includes
// one not read however deep, which line that is and why. Lines not read for the same reason are
// said in one sentence, the first few of them by name.
void report_unread_includes(const ClassifiedScript& script, const IncludedFiles& included,
                            ImportReport& report) {
  // The first line not read of a file read, however deep: the file that holds it, and its index.
  struct Unread {
    const IncludedFile* in = nullptr;
    std::size_t line = 0;
  };
  std::unordered_map<const IncludedFile*, Unread> first_unread;
  const std::function<Unread(const IncludedFile&)> unread_in = [&](const IncludedFile& file) {
    if (const auto it = first_unread.find(&file); it != first_unread.end()) return it->second;
    Unread found;
    for (const std::size_t d : file.script->directives) {
      const Inclusion* deeper = file.at(d);
      if (!deeper || deeper->all_read()) continue;
      found = deeper->file ? unread_in(*deeper->file) : Unread{&file, d};
      break;
    }
    first_unread.emplace(&file, found);
    return found;
  };
  // The script's lines not read for one reason: each text once, with how often the script
  // holds it. `deeper`: the line of an included file that was not read, and that file.
  struct Reason {
    std::string deeper;
    std::string why;
    std::vector<std::string> lines;
    std::unordered_map<std::string, std::size_t> times;
  };
  std::vector<Reason> reasons;  // in the order first met
  std::unordered_map<std::string, std::size_t> by_reason;
  for (const std::size_t n : script.directives) {
    const Inclusion* inclusion = included.at(n);
    if (!inclusion || inclusion->all_read()) continue;
    std::string deeper;
    const std::string* why = &inclusion->unread;
    if (inclusion->file) {
      const Unread unread = unread_in(*inclusion->file);
      if (!unread.in) continue;
      deeper = "\"" + std::string(unread.in->script->lines[unread.line].stripped()) + "\" in " +
               unread.in->path;
      why = &unread.in->at(unread.line)->unread;
    }
    const auto [at, added] = by_reason.try_emplace(deeper + '\n' + *why, reasons.size());
    if (added) reasons.push_back({deeper, *why, {}, {}});
    Reason& reason = reasons[at->second];
    std::string text = "\"" + std::string(script.lines[n].stripped()) + "\"";
    if (reason.times[text]++ == 0) reason.lines.push_back(std::move(text));
  }
  constexpr std::size_t kNamed = 3;
  for (const Reason& reason : reasons) {
    const std::size_t shown = std::min(reason.lines.size(), kNamed);
    std::string named;
    for (std::size_t k = 0; k < shown; ++k)
      named += (k == 0 ? "" : k + 1 == shown && reason.lines.size() <= kNamed ? " and " : ", ") +
               reason.lines[k];
    if (reason.lines.size() > kNamed)
      named += " and " + std::to_string(reason.lines.size() - kNamed) + " more #include lines";
    const bool one = reason.lines.size() == 1;
    std::string sentence =
        reason.deeper.empty()
            ? (one ? "The import did not read the file of " : "The import did not read the files of ") +
                  named + ": " + reason.why + "."
            : "The import did not read the file of " + reason.deeper + ", which " + named +
                  (one ? " includes: " : " include: ") + reason.why + ".";
    if (const std::size_t times = reason.times.at(reason.lines.front()); one && times > 1)
      sentence += " The script holds that line " + std::to_string(times) + " times.";
    report.warnings.push_back(
        sentence + (one ? " The line counts" : " Each of those lines counts") +
        " as changing every preprocessor name, and the parts of the script before and after it "
        "stay on their sides of it.");
  }
  for (const std::string& note : included.notes()) report.warnings.push_back(note);
}

}  // namespace

// ---- Entry-line functions ----

EntryFields split_fields(std::string_view line) {
  LineFields views;
  split_field_views(line, views);
  EntryFields fields;
  fields.reserve(views.views.size());
  for (const FieldView& field : views.views)
    fields.emplace_back(std::string(field.name), unquote(field.value));
  return fields;
}

std::string unquote(std::string_view value) {
  std::string out;
  assign_unquoted(out, value);
  return out;
}

std::vector<std::string> unsupported_fields(std::string_view section, const EntryFields& fields) {
  const SectionRule* rule = find_rule(to_lower(section));
  if (!rule) return {};
  std::vector<FieldView> views;
  for (const auto& [name, value] : fields) views.push_back({name, value});
  return unsupported_by(*rule, views);
}

void preserve_known_line(Project& project, ImportReport& report, const std::string& section,
                         const std::string& line, const std::vector<std::string>& extra_fields) {
  keep_line(project, report, section, line,
            "[" + section +
                "] line preserved unchanged because these fields are not editable yet: " +
                join(extra_fields, ", ") + ".");
}

// ---- Sound-support block ----

namespace importer_detail {

std::string unpascal_string(std::string_view value) {
  std::string out;
  assign_undoubled(out, value, '\'');
  return out;
}

std::string lift_generated_sound_support(Project& project, std::string_view code) {
  const SoundBlock block = read_sound_block(code);
  if (!block.found) return std::string(code);
  const std::vector<bool> sounds = take_sounds(project, block, project.files);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < project.files.size(); ++i)
    if (!sounds[i]) {
      if (kept != i) project.files[kept] = std::move(project.files[i]);
      ++kept;
    }
  project.files.resize(kept);
  return block.rest;
}

}  // namespace importer_detail

// ---- The import ----

IncludeReader included_files_on_disk() {
  // One finder for the whole import: each folder is listed once, however many names it is
  // asked for.
  auto finder = std::make_shared<PathFinder>();
  IncludeReader reader;
  reader.find = [finder](const std::string& folder, const std::string& name) {
    FoundInclude found;
    try {
      if (const std::optional<FoundPath> path = finder->find_in(folder, name)) {
        found.outcome = FoundInclude::Outcome::file;
        found.path = path->path;
        found.alike = path->alike;
      }
    } catch (const OsError& error) {
      found.outcome = FoundInclude::Outcome::unknown;
      found.reason = error.what();
    }
    return found;
  };
  reader.read = [](const std::string& path, std::uint64_t max_bytes) {
    return read_regular_file(path, max_bytes);
  };
  return reader;
}

std::pair<Project, ImportReport> import_iss(std::string_view path, const ImportStop* stop) {
  return import_iss_bytes(read_regular_file(path), path, included_files_on_disk(), stop);
}

std::pair<Project, ImportReport> import_iss_bytes(std::string_view bytes, std::string_view path,
                                                  const IncludeReader& read, const ImportStop* stop) {
  check_stop(stop);
  Project project;
  take_compiler_defaults(project);
  ImportReport report;
  // Most scripts are ASCII, which is UTF-8 as it stands and holds nothing to leave out: the
  // lines are read from the bytes at once, and read again only from a text that decoding
  // changed.
  std::string_view body = bytes;
  if (starts_with(body, "\xEF\xBB\xBF")) body.remove_prefix(3);
  std::optional<ClassifiedScript> script(std::in_place, body);
  std::string decoded;
  if (!script->plain_ascii()) {
    const std::string_view text = decode_script(bytes, decoded, report);
    if (text.data() != body.data() || text.size() != body.size()) script.emplace(text);
  }
  check_stop(stop);
  const IncludedFiles included(*script, path, read, stop);
  report_unread_includes(*script, included, report);
  check_stop(stop);
  // The import runs again as long as the rule of position keeps more lines in their places;
  // each run keeps at least one more, so the runs are as many as the script has lines at most.
  PositionRule rule(*script, included, stop);
  for (std::size_t runs = 0;; ++runs) {
    check_stop(stop);
    Project made = project;
    ImportReport said = report;
    ScriptImport import(*script, included, made, said, rule);
    import.run();
    if (!rule.active() || runs > script->lines.size() ||
        !rule.revise(import.places(), import.field_directives())) {
      for (const std::string& text : rule.unresolved()) said.warnings.push_back(text);
      return {std::move(made), std::move(said)};
    }
  }
}

}  // namespace vellumark
