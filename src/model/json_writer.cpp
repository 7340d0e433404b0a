#include "model/json_writer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

#include "platform/text.h"

namespace vellumark {

namespace {

// The bytes a JSON text escapes: the double quote, the backslash and the control characters.
bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// Bit 7 of a byte of the result is set where `eight` (eight bytes of text, the first in the
// lowest byte) holds a byte that needs an escape or, where `high_stops` has bit 7 set, a byte
// that is not ASCII. Subtracting 0x20 (or, after the xor with '"' or '\\', 1) turns on the
// high bit of a byte that was below it; its borrow may mark a later byte as well, but never an
// earlier one, so the lowest mark is always a real stop.
std::uint64_t stops_in(std::uint64_t eight, std::uint64_t high_stops) {
  static_assert(std::endian::native == std::endian::little);
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t highs = 0x8080808080808080ULL;
  const std::uint64_t quote = eight ^ (ones * '"');
  const std::uint64_t backslash = eight ^ (ones * '\\');
  const std::uint64_t special = ((eight - ones * 0x20) & ~eight) | ((quote - ones) & ~quote) |
                                ((backslash - ones) & ~backslash);
  return (special | (eight & high_stops)) & highs;
}

// Writes at `p` the escape of `c`, a byte that needs one, and gives the end of what it wrote.
char* escape(char* p, unsigned char c) {
  static const char digits[] = "0123456789abcdef";
  *p++ = '\\';
  switch (c) {
    case '"': *p++ = '"'; break;
    case '\\': *p++ = '\\'; break;
    case '\b': *p++ = 'b'; break;
    case '\f': *p++ = 'f'; break;
    case '\n': *p++ = 'n'; break;
    case '\r': *p++ = 'r'; break;
    case '\t': *p++ = 't'; break;
    default:
      p = std::copy_n("u00", 3, p);
      *p++ = digits[c >> 4];
      *p++ = digits[c & 0x0F];
  }
  return p;
}

}  // namespace

void JsonWriter::flush() {
  if (!sink_ || size_ == 0) return;
  sink_(text());
  handed_ += size_;
  size_ = 0;
}

// With a sink the text is handed over instead of growing past a piece.
char* JsonWriter::make_room(std::size_t bytes) {
  constexpr std::size_t piece = 64 * 1024;
  if (sink_) flush();
  if (capacity_ - size_ < bytes) {
    capacity_ = std::max(sink_ ? piece : capacity_ * 2, size_ + bytes + 4096);
    auto grown = std::make_unique_for_overwrite<char[]>(capacity_);
    if (size_) std::memcpy(grown.get(), buffer_.get(), size_);
    buffer_ = std::move(grown);
  }
  return buffer_.get() + size_;
}

void JsonWriter::put(std::string_view bytes) {
  std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
  size_ += bytes.size();
}

void JsonWriter::key(std::string_view name) {
  next_item();
  string(name);
  put(indent_ < 0 ? ":" : ": ");
  after_key_ = true;
}

void JsonWriter::value(bool flag) {
  before_value();
  put(flag ? "true" : "false");
}

void JsonWriter::value(std::int64_t number) {
  before_value();
  char* p = room(24);
  end_at(std::to_chars(p, p + 24, number).ptr);
}

void JsonWriter::value(std::uint64_t number) {
  before_value();
  char* p = room(24);
  end_at(std::to_chars(p, p + 24, number).ptr);
}

void JsonWriter::null() {
  before_value();
  put("null");
}

void JsonWriter::open(char bracket) {
  before_value();
  *room(1) = bracket;
  ++size_;
  empty_.push_back(true);
}

// An empty container stays on its line ("{}", "[]"); any other closes on a new line at the
// depth of its opening line.
void JsonWriter::close(char bracket) {
  const bool empty = empty_.back();
  empty_.pop_back();
  char* p = room(2 + empty_.size() * static_cast<std::size_t>(std::max(indent_, 0)));
  if (!empty && indent_ >= 0) {
    *p++ = '\n';
    p = std::fill_n(p, empty_.size() * static_cast<std::size_t>(indent_), ' ');
  }
  *p++ = bracket;
  end_at(p);
}

void JsonWriter::string(std::string_view text) {
  // The longest a text can grow: every byte written as \u00XX, and the two quotes. That also
  // leaves room for eight bytes stored whole wherever eight bytes of the text are left.
  char* p = room(2 + 6 * text.size());
  *p++ = '"';
  const char* in = text.data();
  const char* const end = in + text.size();
  // Until the first byte that is not ASCII, where the rest of the text is checked at once.
  std::uint64_t high_stops = 0x8080808080808080ULL;
  while (in != end) {
    // Texts are mostly runs of plain bytes: eight are looked at, and stored, at once; what
    // follows a stop among them is written over.
    for (; end - in >= 8; in += 8, p += 8) {
      std::uint64_t eight;
      std::memcpy(&eight, in, 8);
      std::memcpy(p, &eight, 8);
      if (const std::uint64_t stops = stops_in(eight, high_stops)) {
        const int plain = std::countr_zero(stops) / 8;
        in += plain;
        p += plain;
        break;
      }
    }
    if (in == end) break;
    // A stop, or one of the fewer than eight bytes at the end.
    const auto c = static_cast<unsigned char>(*in++);
    if (needs_escape(c)) {
      p = escape(p, c);
      continue;
    }
    if (c >= 0x80 && high_stops) {
      // Everything before is ASCII, so the text is UTF-8 when the rest from here is.
      if (!is_valid_utf8({in - 1, end})) {
        ok_ = false;
        return;
      }
      high_stops = 0;
    }
    *p++ = static_cast<char>(c);
  }
  *p++ = '"';
  end_at(p);
}

bool write_json(JsonWriter& out, const nlohmann::ordered_json& value, bool sort_keys,
                const char* left_out) {
  using Json = nlohmann::ordered_json;
  switch (value.type()) {
    case Json::value_t::object: {
      std::vector<const Json::object_t::value_type*> members;
      members.reserve(value.size());
      for (const auto& member : value.get_ref<const Json::object_t&>())
        if (!left_out || member.first != left_out) members.push_back(&member);
      if (sort_keys)
        std::sort(members.begin(), members.end(),
                  [](const auto* a, const auto* b) { return a->first < b->first; });
      out.begin_object();
      for (std::size_t i = 0; i < members.size(); ++i) {
        if (sort_keys && i > 0 && members[i]->first == members[i - 1]->first) return false;
        out.key(members[i]->first);
        if (!write_json(out, members[i]->second, sort_keys)) return false;
      }
      out.end_object();
      return true;
    }
    case Json::value_t::array:
      out.begin_array();
      for (const auto& element : value)
        if (!write_json(out, element, sort_keys)) return false;
      out.end_array();
      return true;
    case Json::value_t::string:
      out.value(value.get_ref<const std::string&>());
      return true;
    case Json::value_t::boolean:
      out.value(value.get<bool>());
      return true;
    case Json::value_t::number_integer:
      out.value(value.get<std::int64_t>());
      return true;
    case Json::value_t::number_unsigned:
      out.value(value.get<std::uint64_t>());
      return true;
    case Json::value_t::null:
      out.null();
      return true;
    default:
      return false;
  }
}

}  // namespace vellumark
