#include "model/project_integrity.h"

#include "model/json_writer.h"
#include "model/storage.h"
#include "platform/errors.h"

namespace vellumark {

namespace {

// The same value with every object's keys in code point order: std::map orders keys by their
// UTF-8 bytes, and byte order of UTF-8 is code point order.
nlohmann::json sorted_copy(const nlohmann::ordered_json& value) {
  switch (value.type()) {
    case nlohmann::ordered_json::value_t::object: {
      nlohmann::json out = nlohmann::json::object();
      for (const auto& [key, member] : value.items()) out[key] = sorted_copy(member);
      return out;
    }
    case nlohmann::ordered_json::value_t::array: {
      nlohmann::json out = nlohmann::json::array();
      for (const auto& element : value) out.push_back(sorted_copy(element));
      return out;
    }
    case nlohmann::ordered_json::value_t::string:
      return value.get<std::string>();
    case nlohmann::ordered_json::value_t::boolean:
      return value.get<bool>();
    case nlohmann::ordered_json::value_t::number_integer:
      return value.get<std::int64_t>();
    case nlohmann::ordered_json::value_t::number_unsigned:
      return value.get<std::uint64_t>();
    case nlohmann::ordered_json::value_t::number_float:
      return value.get<double>();
    default:
      return nullptr;
  }
}

}  // namespace

std::string sha256_hex(std::string_view bytes) {
  Sha256 digest;
  digest.update(bytes);
  return digest.hex();
}

std::string canonical_payload(const nlohmann::ordered_json& data) {
  if (!data.is_object()) throw BadArgumentError("The integrity digest needs a JSON object.");
  JsonWriter direct(-1);
  if (write_json(direct, data, true, INTEGRITY_KEY) && direct.ok()) return std::string(direct.text());
  // What the direct writer leaves (see write_json) goes through a sorted copy, and so does
  // text that is not UTF-8, for the dump's own error message.
  nlohmann::json sorted = sorted_copy(data);
  sorted.erase(INTEGRITY_KEY);
  try {
    return sorted.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception& e) {
    throw ConversionError(std::string("Could not write the canonical JSON text: ") + e.what());
  }
}

std::string calculate_digest(const nlohmann::ordered_json& data) {
  return sha256_hex(canonical_payload(data));
}

nlohmann::ordered_json integrity_record(std::string_view digest) {
  return nlohmann::ordered_json{{"algorithm", "sha256"}, {"digest", digest}};
}

nlohmann::ordered_json attach_integrity(const nlohmann::ordered_json& data) {
  nlohmann::ordered_json copy = data;
  copy[INTEGRITY_KEY] = integrity_record(calculate_digest(copy));
  return copy;
}

IntegrityResult verify_integrity(const nlohmann::ordered_json& data) {
  if (!data.is_object()) throw BadArgumentError("The integrity check needs a JSON object.");
  const auto it = data.find(INTEGRITY_KEY);
  if (it == data.end() || is_blank_json(*it)) return {true, "No integrity record is present."};
  if (!it->is_object()) throw InvalidValueError("The project's integrity record is not an object.");
  const auto algorithm = it->find("algorithm");
  if (algorithm == it->end() || !algorithm->is_string() || *algorithm != "sha256")
    return {false, "The project uses an unsupported integrity algorithm."};
  const auto digest = it->find("digest");
  // An absent digest counts as empty text and a digest that is not a text never matches;
  // neither equals a computed digest.
  const bool matches = digest != it->end() && digest->is_string() &&
                       digest->get_ref<const std::string&>() == calculate_digest(data);
  if (!matches) return {false, "The project file changed unexpectedly or may be incomplete."};
  return {true, "Project integrity verified."};
}

}  // namespace vellumark
