#include <corvane/buffers/serialization/XmlTool.h>

#include <charconv>
#include <iostream>

#include <pugixml.hpp>

#include <corvane/buffers/serialization/FileContent.h>
#include <corvane/buffers/serialization/XmlNames.h>
#include <corvane/buffers/values/AsciiCase.h>
#include <corvane/buffers/values/DateTimeFormat.h>
#include <corvane/core/Exceptions.h>
#include <corvane/core/utility/StringExtension.h>

namespace Corvane {

namespace {

constexpr const char* kMismatchedCounts = "属性名数量和属性值数量不一致，无法储存";
constexpr const char* kRootName = "Root";
// Comments, the declaration and blank text that is an element's only content are kept.
constexpr unsigned kParseOptions = pugi::parse_full | pugi::parse_ws_pcdata_single;

void CheckName(const std::string& name, const char* parameter) {
  if (!IsXmlName(name)) throw ArgumentException("“" + name + "”不是有效的XML名称。", parameter);
}

void CheckNames(const std::vector<std::string>& names, const char* parameter) {
  for (const auto& name : names) CheckName(name, parameter);
}

// The file's document, or null when there is no file.
std::optional<pugi::xml_document> Load(const std::filesystem::path& path) {
  if (!std::filesystem::exists(path)) return std::nullopt;
  std::string text = ReadFileText(path);
  std::optional<pugi::xml_document> document(std::in_place);
  pugi::xml_parse_result parsed =
      document->load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_utf8);
  if (!parsed) {
    throw FormatException(std::string("XML文档格式错误：") + parsed.description() + "，位置：第" +
                          std::to_string(parsed.offset) + "个字节。");
  }
  return document;
}

// The file's document, or a new one with the declaration and an empty root.
pugi::xml_document LoadOrCreate(const std::filesystem::path& path) {
  if (auto loaded = Load(path)) return std::move(*loaded);
  pugi::xml_document document;
  pugi::xml_node declaration = document.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  document.append_child(kRootName);
  return document;
}

class StringWriter final : public pugi::xml_writer {
 public:
  void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
  std::string text;
};

void Save(const pugi::xml_document& document, const std::filesystem::path& path) {
  StringWriter out;
  // A declaration is written only when the document has one: new files get it, others keep theirs.
  document.save(out, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
  ReplaceFileContent(path, out.text);
}

pugi::xml_node Root(const pugi::xml_document& document) {
  return document.document_element();
}

pugi::xml_node FirstChild(pugi::xml_node root, const std::string& name) {
  return root.child(name.c_str());
}

// The first child that has `attribute`, among those named `name`.
pugi::xml_attribute FirstAttribute(pugi::xml_node root, const std::string& name,
                                   const std::string& attribute) {
  for (pugi::xml_node child : root.children(name.c_str())) {
    if (pugi::xml_attribute found = child.attribute(attribute.c_str())) return found;
  }
  return {};
}

void SetAttribute(pugi::xml_node node, const std::string& name, const std::string& value) {
  pugi::xml_attribute attribute = node.attribute(name.c_str());
  if (!attribute) attribute = node.append_attribute(name.c_str());
  attribute.set_value(value.c_str());
}

// Sets the attributes on the first child named `node`, or appends one child carrying them all.
void Store(pugi::xml_node root, const std::string& node, const std::vector<std::string>& names,
           const std::vector<std::string>& values) {
  pugi::xml_node child = FirstChild(root, node);
  if (!child) child = root.append_child(node.c_str());
  for (size_t i = 0; i < names.size(); ++i) SetAttribute(child, names[i], values[i]);
}

bool ParseBoolean(std::string_view text) {
  text = Trim(text);
  return EqualsIgnoreAsciiCase(text, "true");
}

int32_t ParseInt32(std::string_view text) {
  std::string_view trimmed = Trim(text);
  if (trimmed.starts_with('+')) trimmed.remove_prefix(1);
  int32_t number = 0;
  auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), number);
  if (error == std::errc::result_out_of_range && end == trimmed.data() + trimmed.size())
    throw OverflowException("值“" + std::string(text) + "”对于Int32太大或太小。");
  if (trimmed.empty() || error != std::errc() || end != trimmed.data() + trimmed.size())
    throw FormatException("值“" + std::string(text) + "”不是整数。");
  return number;
}

// The text of every text node below `node`, in document order; walked without recursion.
std::string InnerText(pugi::xml_node node) {
  std::string text;
  pugi::xml_node at = node.first_child();
  while (at && at != node) {
    if (at.type() == pugi::node_pcdata || at.type() == pugi::node_cdata) text += at.value();
    if (at.first_child()) {
      at = at.first_child();
      continue;
    }
    while (at != node && !at.next_sibling()) at = at.parent();
    if (at != node) at = at.next_sibling();
  }
  return text;
}

// The first child whose `attribute` equals `value`.
pugi::xml_node ChildWith(pugi::xml_node root, const std::string& attribute, const std::string& value) {
  for (pugi::xml_node child : root.children()) {
    if (child.type() != pugi::node_element) continue;
    pugi::xml_attribute found = child.attribute(attribute.c_str());
    if (found && value == found.value()) return child;
  }
  return {};
}

}  // namespace

void XmlTool::AttributeStorage(const std::string& nodeName, const std::string& attributeName,
                               const std::string& attributeValue) {
  AttributeStorage(nodeName, std::vector<std::string>{attributeName},
                   std::vector<std::string>{attributeValue});
}

void XmlTool::AttributeStorage(const std::string& nodeName, const std::vector<std::string>& attributeNames,
                               const std::vector<std::string>& attributeValues) {
  if (attributeNames.size() != attributeValues.size()) {
    std::cout << kMismatchedCounts << std::endl;
    return;
  }
  CheckName(nodeName, "NodeName");
  CheckNames(attributeNames, "Attribute_name");
  pugi::xml_document document = LoadOrCreate(m_path);
  Store(Root(document), nodeName, attributeNames, attributeValues);
  Save(document, m_path);
}

void XmlTool::AttributeStorage(const std::vector<std::string>& nodeNames,
                               const std::vector<std::string>& attributeNames,
                               const std::vector<std::string>& attributeValues) {
  if (attributeNames.size() != attributeValues.size()) {
    std::cout << kMismatchedCounts << std::endl;
    return;
  }
  if (attributeNames.size() < nodeNames.size())
    throw ArgumentException("属性名少于节点名，无法储存。", "Attribute_name");
  CheckNames(nodeNames, "NodeName");
  CheckNames(attributeNames, "Attribute_name");
  pugi::xml_document document = LoadOrCreate(m_path);
  for (size_t i = 0; i < nodeNames.size(); ++i)
    Store(Root(document), nodeNames[i], {attributeNames[i]}, {attributeValues[i]});
  Save(document, m_path);
}

void XmlTool::AttributeStorage(const std::vector<std::string>& nodeNames,
                               const std::vector<std::string>& attributeNames, int32_t attributeNumber,
                               const std::vector<std::vector<std::string>>& attributeValues) {
  if (attributeNumber < 0) throw ArgumentOutOfRangeException("属性数量不能为负数。", "AttributeNumber");
  auto count = static_cast<size_t>(attributeNumber);
  if (attributeNames.size() < count || attributeValues.size() < count)
    throw ArgumentException("属性名或属性值少于属性数量，无法储存。", "AttributeNumber");
  for (size_t j = 0; j < count; ++j) {
    if (attributeValues[j].size() < nodeNames.size())
      throw ArgumentException("属性值少于节点名，无法储存。", "Attribute_value");
  }
  CheckNames(nodeNames, "NodeName");
  std::vector<std::string> names(attributeNames.begin(), attributeNames.begin() + attributeNumber);
  CheckNames(names, "Attribute_name");
  pugi::xml_document document = LoadOrCreate(m_path);
  for (size_t i = 0; i < nodeNames.size(); ++i) {
    std::vector<std::string> values;
    for (size_t j = 0; j < count; ++j) values.push_back(attributeValues[j][i]);
    Store(Root(document), nodeNames[i], names, values);
  }
  Save(document, m_path);
}

void XmlTool::NodeStorage(const std::string& nodeName, const std::string& text) {
  CheckName(nodeName, "NodeName");
  pugi::xml_document document = LoadOrCreate(m_path);
  pugi::xml_node child = FirstChild(Root(document), nodeName);
  if (child) {
    while (pugi::xml_node first = child.first_child()) child.remove_child(first);
  } else {
    child = Root(document).append_child(nodeName.c_str());
  }
  child.append_child(pugi::node_pcdata).set_value(text.c_str());
  Save(document, m_path);
}

std::optional<std::string> XmlTool::SearchNode(const std::string& nodeName) const {
  auto document = Load(m_path);
  if (!document) return std::nullopt;
  pugi::xml_node child = FirstChild(Root(*document), nodeName);
  if (!child) return std::nullopt;
  return InnerText(child);
}

int32_t XmlTool::SearchNumber(const std::string& nodeName, const std::string& attributeName) const {
  auto document = Load(m_path);
  if (!document) return 0;
  pugi::xml_attribute attribute = FirstAttribute(Root(*document), nodeName, attributeName);
  return attribute ? ParseInt32(attribute.value()) : 0;
}

std::optional<std::string> XmlTool::SearchWords(const std::string& nodeName,
                                                const std::string& attributeName) const {
  auto document = Load(m_path);
  if (!document) return std::nullopt;
  pugi::xml_attribute attribute = FirstAttribute(Root(*document), nodeName, attributeName);
  if (!attribute) return std::nullopt;
  return std::string(attribute.value());
}

bool XmlTool::SearchBoolean(const std::string& nodeName, const std::string& attributeName) const {
  auto document = Load(m_path);
  if (!document) return false;
  pugi::xml_attribute attribute = FirstAttribute(Root(*document), nodeName, attributeName);
  return attribute && ParseBoolean(attribute.value());
}

std::optional<std::vector<std::optional<std::string>>> XmlTool::SearchWords(
    const std::vector<std::string>& nodeNames, const std::vector<std::string>& attributeNames) const {
  if (attributeNames.size() < nodeNames.size())
    throw ArgumentException("属性名少于节点名。", "Attribute_name");
  auto document = Load(m_path);
  if (!document) return std::nullopt;
  std::vector<std::optional<std::string>> words(nodeNames.size());
  for (size_t i = 0; i < nodeNames.size(); ++i) {
    for (pugi::xml_node child : Root(*document).children(nodeNames[i].c_str()))
      words[i] = std::string(child.attribute(attributeNames[i].c_str()).value());
  }
  return words;
}

std::vector<std::string> XmlTool::SearchWords(const std::string& attributeName1,
                                              const std::string& attributeValue,
                                              const std::string& attributeName2) const {
  std::vector<std::string> words;
  auto document = Load(m_path);
  if (!document) return words;
  for (pugi::xml_node child : Root(*document).children()) {
    if (child.type() != pugi::node_element) continue;
    pugi::xml_attribute key = child.attribute(attributeName1.c_str());
    pugi::xml_attribute word = child.attribute(attributeName2.c_str());
    if (key && word && attributeValue == key.value()) words.emplace_back(word.value());
  }
  return words;
}

std::optional<std::map<std::string, std::string>> XmlTool::SearchAllAttributes(
    const std::string& nodeName) const {
  auto document = Load(m_path);
  if (!document) return std::nullopt;
  pugi::xml_node child = FirstChild(Root(*document), nodeName);
  if (!child) return std::nullopt;
  std::map<std::string, std::string> attributes;
  for (pugi::xml_attribute attribute : child.attributes()) attributes[attribute.name()] = attribute.value();
  return attributes;
}

bool XmlTool::SearchBoolean(const std::string& attributeName1, const std::string& attributeValue,
                            const std::string& attributeName2) const {
  auto document = Load(m_path);
  if (!document) return false;
  for (pugi::xml_node child : Root(*document).children()) {
    if (child.type() != pugi::node_element) continue;
    pugi::xml_attribute key = child.attribute(attributeName1.c_str());
    pugi::xml_attribute flag = child.attribute(attributeName2.c_str());
    if (key && flag && attributeValue == key.value()) return ParseBoolean(flag.value());
  }
  return false;
}

bool XmlTool::NodeExist(const std::string& nodeName) const {
  auto document = Load(m_path);
  return document && FirstChild(Root(*document), nodeName);
}

bool XmlTool::RemoveNode(const std::string& nodeName) {
  auto document = Load(m_path);
  if (!document) return false;
  pugi::xml_node child = FirstChild(Root(*document), nodeName);
  if (!child) return false;
  Root(*document).remove_child(child);
  Save(*document, m_path);
  return true;
}

bool XmlTool::RemoveNode(const std::string& attributeName, const std::string& attributeValue) {
  auto document = Load(m_path);
  if (!document) return false;
  pugi::xml_node child = ChildWith(Root(*document), attributeName, attributeValue);
  if (!child) return false;
  Root(*document).remove_child(child);
  Save(*document, m_path);
  return true;
}

bool XmlTool::RemoveNode(const std::string& attributeName, const DateTime& dateTime) {
  auto document = Load(m_path);
  if (!document) return false;
  pugi::xml_node root = Root(*document);
  for (pugi::xml_node child = root.first_child(); child;) {
    // The next sibling is taken first: removing the child ends its links.
    pugi::xml_node next = child.next_sibling();
    pugi::xml_attribute attribute = child.attribute(attributeName.c_str());
    if (child.type() == pugi::node_element && attribute &&
        DateTimeFormat::Parse(attribute.value()).Ticks < dateTime.Ticks)
      root.remove_child(child);
    child = next;
  }
  Save(*document, m_path);
  return true;
}

bool XmlTool::RemoveAllNode() {
  auto document = Load(m_path);
  if (!document) return false;
  pugi::xml_node root = Root(*document);
  while (pugi::xml_node child = root.first_child()) root.remove_child(child);
  while (pugi::xml_attribute attribute = root.first_attribute()) root.remove_attribute(attribute);
  Save(*document, m_path);
  return true;
}

}  // namespace Corvane
