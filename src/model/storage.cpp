#include "model/storage.h"

#include <algorithm>

#include "platform/errors.h"
#include "platform/file_io.h"
#include "platform/host_fs.h"
#include "platform/text.h"
#include "platform/win_path.h"

namespace vellumark {

namespace {

// The deepest nesting of objects and lists in JSON text, counting brackets outside texts. It
// is never less than the depth the parser reaches in the text, valid or not, before it stops.
std::size_t bracket_depth(std::string_view text) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool in_text = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_text) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_text = false;
      }
    } else if (c == '"') {
      in_text = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

void atomic_write_text(const std::string& path, std::string_view text, TextEncoding encoding) {
  if (!is_valid_utf8(text)) throw ConversionError("The text for " + path + " is not valid UTF-8.");
  const std::string_view bom = encoding == TextEncoding::Utf8Sig ? "\xEF\xBB\xBF" : "";
  atomic_write_pieces(path, [&](const TextSink& sink) {
    sink(bom);
    sink(text);
  });
}

void atomic_write_pieces(const std::string& path, const std::function<void(const TextSink&)>& write,
                         const std::function<std::optional<std::string>()>& backup_of) {
  FileReplacement file(path);
  if (backup_of)
    if (const std::optional<std::string> backup = backup_of()) file.keep_backup(*backup);
  write([&](std::string_view piece) { file.write(piece); });
  file.commit();
}

std::string format_json(const nlohmann::ordered_json& data) {
  try {
    return data.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::strict) + "\n";
  } catch (const nlohmann::ordered_json::exception& e) {
    throw ConversionError(std::string("Could not write JSON: ") + e.what());
  }
}

void atomic_write_json(const std::string& path, const nlohmann::ordered_json& data) {
  atomic_write_text(path, format_json(data));
}

nlohmann::ordered_json read_json(const std::string& path,
                                 const std::optional<nlohmann::ordered_json>& default_value,
                                 std::string* read_digest) {
  if (nothing_at(path)) return default_value ? *default_value : nlohmann::ordered_json::object();
  // A file gone since is an error of the read, never a default.
  return read_json_file(path, read_digest);
}

nlohmann::ordered_json read_json_file(const std::string& path, std::string* read_digest) {
  const std::string bytes = read_regular_file(path);
  if (read_digest) *read_digest = bytes_digest(bytes);
  if (!is_valid_utf8(bytes)) throw ConversionError(path + " is not valid UTF-8 text.");
  // The parser would skip a byte-order mark; the file format has none, so it is refused.
  if (starts_with(bytes, "\xEF\xBB\xBF"))
    throw ConversionError(path + " is not valid JSON: it starts with a byte-order mark.");

  struct TooDeep {};
  nlohmann::ordered_json data;
  try {
    // The parser itself is iterative; the limit protects the recursive writers and copies
    // that later walk the value. Checking it costs the parser a call per value, so a text
    // whose brackets never nest that deep is parsed without the check.
    if (bracket_depth(bytes) <= static_cast<std::size_t>(MAX_JSON_DEPTH)) {
      data = nlohmann::ordered_json::parse(bytes);
    } else {
      data = nlohmann::ordered_json::parse(
          bytes, [](int depth, nlohmann::ordered_json::parse_event_t, nlohmann::ordered_json&) {
            if (depth > MAX_JSON_DEPTH) throw TooDeep{};
            return true;
          });
    }
  } catch (const TooDeep&) {
    throw ConversionError(path + " is not valid JSON: it is nested deeper than " +
                          std::to_string(MAX_JSON_DEPTH) + " levels.");
  } catch (const nlohmann::ordered_json::exception& e) {
    throw ConversionError(path + " is not valid JSON: " + e.what());
  }
  if (!data.is_object())
    throw InvalidValueError(normalize_win_path(path) + " does not contain a JSON object.");
  return data;
}

bool is_blank_json(const nlohmann::ordered_json& value) {
  switch (value.type()) {
    case nlohmann::ordered_json::value_t::null:
      return true;
    case nlohmann::ordered_json::value_t::boolean:
      return !value.get<bool>();
    case nlohmann::ordered_json::value_t::number_integer:
    case nlohmann::ordered_json::value_t::number_unsigned:
    case nlohmann::ordered_json::value_t::number_float:
      return value.get<double>() == 0.0;
    case nlohmann::ordered_json::value_t::string:
      return value.get_ref<const std::string&>().empty();
    case nlohmann::ordered_json::value_t::object:
    case nlohmann::ordered_json::value_t::array:
      return value.empty();
    default:
      return false;
  }
}

}  // namespace vellumark
