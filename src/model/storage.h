#pragma once
// The program's file writes and JSON reads: every file it owns is replaced in one step, so a
// reader sees either the old or the new content, never half of it.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_io.h"  // keep_backup, FileReplacement

namespace vellumark {

/// How `atomic_write_text` encodes: plain UTF-8, or UTF-8 after the byte-order mark EF BB BF.
enum class TextEncoding { Utf8, Utf8Sig };

/// Replaces the file at Windows path `path` with `text` (valid UTF-8; "\n" is written as the
/// single byte 0A, "\r\n" unchanged), as FileReplacement replaces a file: in one step, through
/// a temporary file beside it, the target of a link rather than the link, keeping the file's
/// permissions, refusing a read-only one, making missing folders. Throws OsError naming `path`
/// (the target is then unchanged), ConversionError for text that is not UTF-8, or
/// InvalidValueError for a path holding a NUL character.
void atomic_write_text(const std::string& path, std::string_view text,
                       TextEncoding encoding = TextEncoding::Utf8);

/// Takes the pieces of a text one after another.
using TextSink = std::function<void(std::string_view piece)>;

/// atomic_write_text of a text handed over in pieces, so that it is never held whole: `write`
/// gives each piece in turn to the sink it is called with, and once it returns the file takes
/// the target's place. The pieces are written as they are, unchecked, so together they must
/// make valid UTF-8. `backup_of`, when given, is asked once the file is known to be one that
/// may be replaced, before the first piece, where to keep the file's present content: the path
/// it gives, if any, takes that content once the new content has taken the file's place
/// (FileReplacement::keep_backup). An exception from either ends the write and leaves the
/// target and its backup unchanged.
void atomic_write_pieces(const std::string& path, const std::function<void(const TextSink&)>& write,
                         const std::function<std::optional<std::string>()>& backup_of = {});

/// `data` in the file layout: two blanks of indent, ": " after keys, keys in the mapping's own
/// order, non-ASCII written as itself, "{}" and "[]" in place, one final line feed.
std::string format_json(const nlohmann::ordered_json& data);

/// `atomic_write_text` of `format_json(data)`.
void atomic_write_json(const std::string& path, const nlohmann::ordered_json& data);

/// The JSON object in the file at Windows path `path`, which must be there. Throws OsError
/// when the file cannot be read (nothing there included, and at once when it is no regular file
/// or is larger than MAX_READ_BYTES, as read_regular_file refuses it), ConversionError when it
/// is not UTF-8 (a byte-order mark included), not JSON, or nested deeper than MAX_JSON_DEPTH,
/// and InvalidValueError "<path> does not contain a JSON object." when its top level is
/// something else. `read_digest`, when given, takes the SHA-256 (hexadecimal) of the bytes read
/// (file_digest), which tells this version of the file from any other.
nlohmann::ordered_json read_json_file(const std::string& path, std::string* read_digest = nullptr);

/// read_json_file, except that when the system says nothing is at `path` (nothing_at), a copy
/// of `default_value` (an empty object when none is given), and `read_digest` is left as it is;
/// nothing is created. A path where the system cannot tell (a folder on the way that may not be
/// searched, a link loop) fails as reading it does.
nlohmann::ordered_json read_json(
    const std::string& path,
    const std::optional<nlohmann::ordered_json>& default_value = std::nullopt,
    std::string* read_digest = nullptr);

/// True for the values a hand-edited file may use for "nothing": null, false, zero, "", [], {}.
bool is_blank_json(const nlohmann::ordered_json& value);

/// Deepest nesting of objects and lists that `read_json` accepts.
inline constexpr int MAX_JSON_DEPTH = 512;

}  // namespace vellumark
