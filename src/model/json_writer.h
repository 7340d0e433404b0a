#pragma once
// JSON text written straight from the program's values, without building a JSON tree first:
// the project file's layout and its canonical form for the digest, byte for byte as nlohmann's
// dump writes them (see format_json and canonical_payload).
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark {

/// Appends JSON to a text. With `indent` 2 the layout is that of format_json (without its final
/// line feed); with `indent` -1 it is compact, as in canonical_payload. Texts are written as
/// themselves apart from the escapes of the file format. A key or text that is not valid UTF-8
/// cannot be written: the writer then only records that it failed (`ok()` turns false) and
/// the caller takes the route that reports the error.
///
/// Given a `sink`, the writer hands the text to it in pieces of about 64 KiB as it grows, and
/// the rest at flush(), instead of keeping it whole.
class JsonWriter {
 public:
  using Sink = std::function<void(std::string_view piece)>;
  explicit JsonWriter(int indent, Sink sink = {}) : indent_(indent), sink_(std::move(sink)) {}

  /// Room for a text of `bytes` made at once.
  void reserve(std::size_t bytes) { room(bytes); }
  /// Hands what the sink has not had yet to it.
  void flush();
  /// Bytes written so far, those handed to the sink included.
  std::size_t written() const { return handed_ + size_; }

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  /// The key of the next member of the innermost object.
  void key(std::string_view name);
  /// key() for a name known to hold only ASCII characters that JSON needs not escape (the
  /// field names of the records).
  void plain_key(std::string_view name) {
    next_item();
    char* p = room(name.size() + 4);
    *p++ = '"';
    p = std::copy(name.begin(), name.end(), p);
    *p++ = '"';
    *p++ = ':';
    if (indent_ >= 0) *p++ = ' ';
    end_at(p);
    after_key_ = true;
  }
  void value(std::string_view text) {
    before_value();
    string(text);
  }
  void value(const char* text) { value(std::string_view(text)); }
  void value(bool flag);
  void value(std::int64_t number);
  void value(std::uint64_t number);
  void null();
  /// A line feed after the text, as the file layout ends.
  void final_line_feed() { put("\n"); }

  /// False once a key or text was not valid UTF-8; the text is then of no use.
  bool ok() const { return ok_; }
  /// The text, or without a sink what it has not had yet.
  std::string_view text() const { return {buffer_.get(), size_}; }

 private:
  void open(char bracket);
  void close(char bracket);
  // Before a value: nothing after a key, otherwise the separator of an array element.
  void before_value() {
    if (after_key_) {
      after_key_ = false;
    } else if (!empty_.empty()) {
      next_item();
    }
  }
  // The comma before every member or element but the first, and in the indented layout a new
  // line at the depth of the innermost container.
  void next_item() {
    const std::size_t indent = indent_ < 0 ? 0 : empty_.size() * static_cast<std::size_t>(indent_);
    char* p = room(2 + indent);
    if (!empty_.back()) *p++ = ',';
    empty_.back() = false;
    if (indent_ >= 0) {
      *p++ = '\n';
      p = std::fill_n(p, indent, ' ');
    }
    end_at(p);
  }
  void string(std::string_view text);
  // Room for `bytes` more after the text; what is written there counts once `size_` moves.
  char* room(std::size_t bytes) {
    return capacity_ - size_ >= bytes ? buffer_.get() + size_ : make_room(bytes);
  }
  char* make_room(std::size_t bytes);
  void put(std::string_view bytes);
  void end_at(const char* p) { size_ = static_cast<std::size_t>(p - buffer_.get()); }

  std::unique_ptr<char[]> buffer_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  int indent_;
  Sink sink_;
  std::size_t handed_ = 0;  // bytes handed to the sink
  std::vector<unsigned char> empty_;  // per open container: nothing written in it yet
  bool after_key_ = false;
  bool ok_ = true;
};

/// Writes `value` with the keys of every object in their own order, or sorted by code point
/// with `sort_keys`; the member `left_out` of `value` itself is left out. Gives false, having
/// written only part of it, for what is left to nlohmann's dump: numbers with a fraction (whose
/// text is the dump's own), binary and discarded values, and an object holding a key twice.
bool write_json(JsonWriter& out, const nlohmann::ordered_json& value, bool sort_keys,
                const char* left_out = nullptr);

}  // namespace vellumark
