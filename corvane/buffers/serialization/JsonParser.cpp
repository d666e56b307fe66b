// JsonFormatter::Parse: builds the ordered parse tree through the library's event parser, which
// keeps no recursion of its own, so that nesting can be refused before it is built and members
// are added in constant time (the library's own ordered object searches its members on every
// insertion, which makes hostile objects with many members quadratic).

#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include <corvane/buffers/Utf8.h>
#include <corvane/buffers/serialization/JsonFormatter.h>
#include <corvane/buffers/serialization/JsonWalk.h>

namespace Corvane {

namespace {

using JsonWalk::Json;
using Members = Json::object_t::Container;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Objects up to this size find a repeated name by a plain search; larger ones keep an index.
constexpr size_t kIndexedMembers = 16;

class TreeBuilder {
 public:
  bool null() { return Add(nullptr); }
  bool boolean(bool value) { return Add(value); }
  bool number_integer(Json::number_integer_t value) { return Add(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return Add(value); }
  bool number_float(Json::number_float_t value, const std::string& /*text*/) { return Add(value); }
  bool string(std::string& value) { return Add(std::move(value)); }
  bool binary(Json::binary_t& value) { return Add(Json::binary(std::move(value))); }
  bool start_object(std::size_t /*size*/) { return Open(Json::object()); }
  bool key(std::string& name) {
    m_name = std::move(name);
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(std::size_t /*size*/) { return Open(Json::array()); }
  bool end_array() { return Close(); }
  bool parse_error(std::size_t position, const std::string& /*token*/, const Json::exception& /*error*/) {
    m_errorAt = position;
    return false;
  }

  /// Throws the failure that stopped the parser.
  [[noreturn]] void Fail() const {
    if (m_tooDeep) throw FormatException(JsonWalk::kTooDeepText);
    throw FormatException("JSON数据格式错误，位置：第" + std::to_string(m_errorAt) + "个字节。");
  }

  Json TakeRoot() { return std::move(m_root); }

 private:
  struct Level {
    Json* node;
    std::unordered_map<std::string, size_t> index;  // member positions of a large object
  };

  // Puts `value` where the parser stands and returns it.
  Json& Place(Json value) {
    if (m_levels.empty()) return m_root = std::move(value);
    Level& level = m_levels.back();
    if (level.node->is_array()) {
      auto& elements = level.node->get_ref<Json::array_t&>();
      elements.push_back(std::move(value));
      return elements.back();
    }
    return Member(level, std::move(value));
  }

  // A repeated name replaces the earlier value in its place, as the library does.
  Json& Member(Level& level, Json value) {
    auto& members = static_cast<Members&>(level.node->get_ref<Json::object_t&>());
    size_t position = members.size();
    if (members.size() < kIndexedMembers) {
      for (size_t i = 0; i < members.size() && position == members.size(); ++i) {
        if (members[i].first == m_name) position = i;
      }
    } else {
      if (level.index.empty()) {
        for (size_t i = 0; i < members.size(); ++i) level.index.emplace(members[i].first, i);
      }
      position = level.index.try_emplace(m_name, members.size()).first->second;
    }
    if (position < members.size()) return members[position].second = std::move(value);
    members.emplace_back(std::move(m_name), std::move(value));
    return members.back().second;
  }

  bool Add(Json value) {
    Place(std::move(value));
    return true;
  }

  // A container's parent gets nothing new while it is open, so the pointer to it stays valid.
  bool Open(Json container) {
    if (m_levels.size() >= static_cast<size_t>(JsonFormatter::kMaxDepth)) {
      m_tooDeep = true;
      return false;
    }
    Json& placed = Place(std::move(container));
    m_levels.push_back(Level{&placed, {}});
    return true;
  }

  bool Close() {
    m_levels.pop_back();
    return true;
  }

  Json m_root;
  std::vector<Level> m_levels;
  std::string m_name;
  size_t m_errorAt = 0;
  bool m_tooDeep = false;
};

}  // namespace

Json JsonFormatter::Parse(std::string_view json) {
  if (json.starts_with(kByteOrderMark)) json.remove_prefix(kByteOrderMark.size());
  std::string decoded;
  if (!Utf8::IsValid(json)) {
    decoded = Utf8::Decode(json);
    json = decoded;
  }
  TreeBuilder builder;
  if (!Json::sax_parse(json.data(), json.data() + json.size(), &builder)) builder.Fail();
  return builder.TakeRoot();
}

Json JsonFormatter::Parse(std::span<const uint8_t> json) {
  return Parse(std::string_view(reinterpret_cast<const char*>(json.data()), json.size()));
}

}  // namespace Corvane
