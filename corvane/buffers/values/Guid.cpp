/*
 * Makes random identifiers and converts them between sixteen bytes and text. Parse and ToString
 * both keep the bytes in text order, so each pair of digits is one byte and a round trip gives
 * back an equal value. Describe attaches a JSON converter built on the same two methods, so a JSON
 * string may have any form that Parse takes.
 */
#include <corvane/buffers/values/Guid.h>

#include <openssl/rand.h>

#include <corvane/buffers/serialization/JsonConverter.h>
#include <corvane/core/utility/StringExtension.h>

#include <nlohmann/json.hpp>

namespace Corvane {

namespace {

constexpr const char* kBadGuid = "GUID应包含带4个短划线的32位数(xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx)。";
constexpr size_t kDigits = 32;
constexpr size_t kGroupedLength = 36;
constexpr std::array<size_t, 4> kDashes{8, 13, 18, 23};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The library's JSON form of an identifier is its text, as other JSON writers give it.
class GuidJsonConverter final : public JsonConverter<Guid> {
 public:
  void Write(const Guid& value, nlohmann::ordered_json& out) const override { out = value.ToString(); }
  void Read(const nlohmann::ordered_json& json, Guid& target) const override {
    // A JSON null reads as the all-zero identifier, which Write gives back as a text of zeros, not
    // as null.
    if (json.is_null()) {
      target = Guid{};
      return;
    }
    if (!json.is_string()) throw FormatException(kBadGuid);
    target = Guid::Parse(json.get_ref<const std::string&>());
  }
};

}  // namespace

Guid Guid::NewGuid() {
  Guid guid;
  if (RAND_bytes(guid.Bytes.data(), static_cast<int>(guid.Bytes.size())) != 1)
    throw InvalidOperationException("无法取得随机数。");
  // The top four bits of byte 6 become 4, the version, and the top two bits of byte 8 become
  // binary 10, the variant: 0xA7 turns into 0x47 and 0xFF into 0xBF. The other 122 bits stay
  // random.
  guid.Bytes[6] = static_cast<uint8_t>((guid.Bytes[6] & 0x0F) | 0x40);
  guid.Bytes[8] = static_cast<uint8_t>((guid.Bytes[8] & 0x3F) | 0x80);
  return guid;
}

Guid Guid::Parse(std::string_view text) {
  text = Trim(text);
  if (text.size() >= 2 &&
      ((text.front() == '{' && text.back() == '}') || (text.front() == '(' && text.back() == ')'))) {
    // Only the grouped form may stand inside braces or parentheses, and blanks inside them are not
    // trimmed.
    text = text.substr(1, text.size() - 2);
    if (text.size() != kGroupedLength) throw FormatException(kBadGuid);
  }
  std::string digits;
  if (text.size() == kGroupedLength) {
    for (size_t dash : kDashes) {
      if (text[dash] != '-') throw FormatException(kBadGuid);
    }
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '-') digits += text[i];
    }
  } else {
    digits = text;
  }
  // This also catches surplus dashes: a fifth dash in a 36-character text leaves 31 digits.
  if (digits.size() != kDigits) throw FormatException(kBadGuid);
  Guid guid;
  for (size_t i = 0; i < guid.Bytes.size(); ++i) {
    int high = HexValue(digits[2 * i]);
    int low = HexValue(digits[2 * i + 1]);
    if (high < 0 || low < 0) throw FormatException(kBadGuid);
    guid.Bytes[i] = static_cast<uint8_t>(high * 16 + low);
  }
  return guid;
}

std::string Guid::ToString() const {
  constexpr const char* kHex = "0123456789abcdef";
  std::string text;
  text.reserve(kGroupedLength);
  for (size_t i = 0; i < Bytes.size(); ++i) {
    // A new group starts at these bytes, which puts the dashes at the positions in kDashes.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[Bytes[i] >> 4];
    text += kHex[Bytes[i] & 0x0F];
  }
  return text;
}

void Guid::Describe(TypeBuilder<Guid>& type) {
  type.Name("Guid").Namespace("System").ValueType();
  type.With(JsonConverterAttribute(std::make_shared<const GuidJsonConverter>()));
}

}  // namespace Corvane
