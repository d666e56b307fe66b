#pragma once
// Spelling out wire bytes by hand in the tests: little-endian integers, counted strings and
// FastBinary members, joined in order. Nothing here uses the code under test.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Corvane::Wire {

using Bytes = std::vector<uint8_t>;

inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

inline Bytes Le(uint64_t value, int width) {
  Bytes bytes;
  for (int i = 0; i < width; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  return bytes;
}
inline Bytes I32(int32_t value) {
  return Le(static_cast<uint32_t>(value), 4);
}
inline Bytes I64(int64_t value) {
  return Le(static_cast<uint64_t>(value), 8);
}

inline Bytes Raw(std::string_view text) {
  return Bytes(text.begin(), text.end());
}
/// A counted string as the byte blocks write it.
inline Bytes Str(std::string_view text) {
  return Join({I32(static_cast<int32_t>(text.size())), Raw(text)});
}
inline Bytes NullStr() {
  return I32(-1);
}
inline Bytes OptStr(const std::optional<std::string>& text) {
  return text ? Str(*text) : NullStr();
}
inline Bytes Bool(bool value) {
  return Bytes{static_cast<uint8_t>(value ? 1 : 0)};
}

/// A FastBinary value: int32 payload length, payload.
inline Bytes FastValue(const Bytes& payload) {
  return Join({I32(static_cast<int32_t>(payload.size())), payload});
}
/// A FastBinary member: name length byte, name, value.
inline Bytes FastMember(std::string_view name, const Bytes& payload) {
  return Join({Bytes{static_cast<uint8_t>(name.size())}, Raw(name), FastValue(payload)});
}
/// A FastBinary frame of an object with these members.
inline Bytes FastObject(std::initializer_list<Bytes> members) {
  return Join({Bytes{1}, FastValue(Join(members))});
}

/// A frame of CorvaneRpc over TCP: int32 length, body.
inline Bytes FramedBody(const Bytes& body) {
  return Join({I32(static_cast<int32_t>(body.size())), body});
}
/// The payload of a handshake request (status 0) or reply.
inline Bytes Handshake(std::string_view token, std::string_view id, int64_t sign, uint8_t status) {
  const Bytes object =
      FastObject({FastMember("Token", Raw(token)), FastMember("Handle", {0}), FastMember("Metadata", {}),
                  FastMember("ID", Raw(id)), FastMember("Message", {}), FastMember("Sign", I64(sign)),
                  FastMember("Status", {status})});
  return Join({I32(static_cast<int32_t>(object.size())), object});
}

}  // namespace Corvane::Wire
