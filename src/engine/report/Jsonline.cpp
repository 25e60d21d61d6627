/*
 * Builds a JSON object in one string: each value method lets Key write the separator, key and
 * colon, then appends its value and returns the object so that calls chain. Keys pass through the
 * same escaping as text values, and a key given twice is written twice.
 */
#include "engine/report/Jsonline.h"

#include "engine/report/Visibletext.h"

namespace qln {

namespace {

void AppendString(std::string& json, std::string_view text) {
  constexpr char Hex[] = "0123456789abcdef";
  json.push_back('"');
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text[0]);
    std::size_t length = 1;
    if (byte == '"' || byte == '\\') {
      json.push_back('\\');
      json.push_back(static_cast<char>(byte));
    } else if (byte == '\n') {
      json.append("\\n");
    } else if (byte == '\r') {
      json.append("\\r");
    } else if (byte == '\t') {
      json.append("\\t");
    } else if (byte < 0x20) {
      json.append("\\u00").append(1, Hex[byte >> 4]).append(1, Hex[byte & 0xF]);
    } else if (byte < 0x80) {
      json.push_back(static_cast<char>(byte));
    } else if ((length = Utf8CharacterLength(text)) > 0) {
      json.append(text.substr(0, length));
    } else {
      json.append("\xEF\xBF\xBD");
      // The failed test left 0 here; one byte must go, or the loop would never end.
      length = 1;
    }
    text.remove_prefix(length);
  }
  json.push_back('"');
}

}  // namespace

void TJsonLine::Key(std::string_view key) {
  // Text_ starts as "{", so a longer text already holds a key.
  if (Text_.size() > 1) Text_.push_back(',');
  AppendString(Text_, key);
  Text_.push_back(':');
}

TJsonLine& TJsonLine::Text(std::string_view key, std::string_view value) {
  Key(key);
  AppendString(Text_, value);
  return *this;
}

TJsonLine& TJsonLine::Number(std::string_view key, std::int64_t value) {
  Key(key);
  Text_.append(std::to_string(value));
  return *this;
}

TJsonLine& TJsonLine::Bool(std::string_view key, bool value) {
  Key(key);
  Text_.append(value ? "true" : "false");
  return *this;
}

TJsonLine& TJsonLine::Null(std::string_view key) {
  Key(key);
  Text_.append("null");
  return *this;
}

TJsonLine& TJsonLine::TextOrNull(std::string_view key, std::string_view value) {
  return value.empty() ? Null(key) : Text(key, value);
}

}  // namespace qln
