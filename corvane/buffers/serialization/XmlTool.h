#pragma once
// Small records in an XML file: each record is one child element of the root, found by its
// element name (compared exactly) or by one of its attributes, holding its data as attributes or
// as inner text. Every call loads the whole file; a call that changes something saves the whole
// document back, written in memory first and then replacing the file, so a failed save leaves
// the old file. A missing file reads as empty; the first write creates it with the declaration
// `<?xml version="1.0" encoding="UTF-8"?>` and the root "Root". A file with another root is used
// under that root.
//
// Failures: a file that is not XML (FormatException, nothing saved) and errors of the file system
// (std::filesystem::filesystem_error) reach the caller; node and attribute names that are not XML
// names are refused with ArgumentException before anything changes. The two array forms of
// AttributeStorage whose attribute names and values differ in number print one line to standard
// output and change nothing. No lock: two tools on one file overwrite each other's saves.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <corvane/core/DateTime.h>

namespace Corvane {

class XmlTool {
 public:
  explicit XmlTool(std::filesystem::path path) : m_path(std::move(path)) {}

  const std::filesystem::path& Path() const { return m_path; }

  /// Sets the attribute on the first child named `nodeName`, or appends such a child carrying it.
  void AttributeStorage(const std::string& nodeName, const std::string& attributeName,
                        const std::string& attributeValue);
  /// The same for several attributes of one child; appends one child carrying all of them.
  void AttributeStorage(const std::string& nodeName, const std::vector<std::string>& attributeNames,
                        const std::vector<std::string>& attributeValues);
  /// For each index i: attribute i on the child nodeNames[i]. ArgumentException when there are
  /// fewer attribute names than node names.
  void AttributeStorage(const std::vector<std::string>& nodeNames,
                        const std::vector<std::string>& attributeNames,
                        const std::vector<std::string>& attributeValues);
  /// For each node i, the attributes j < attributeNumber valued attributeValues[j][i] (the outer
  /// index is the attribute). ArgumentException when the arrays are shorter than the counts.
  void AttributeStorage(const std::vector<std::string>& nodeNames,
                        const std::vector<std::string>& attributeNames, int32_t attributeNumber,
                        const std::vector<std::vector<std::string>>& attributeValues);
  /// Sets the inner text of the first child named `nodeName`, or appends such a child.
  void NodeStorage(const std::string& nodeName, const std::string& text);

  /// The inner text of the first child of that name; null when there is none.
  std::optional<std::string> SearchNode(const std::string& nodeName) const;
  /// The attribute of the first child of that name that has it, as an int32; 0 when none has it.
  /// FormatException for a value that is not a number, OverflowException out of range.
  int32_t SearchNumber(const std::string& nodeName, const std::string& attributeName) const;
  /// The attribute of the first child of that name that has it; null when none has it.
  std::optional<std::string> SearchWords(const std::string& nodeName, const std::string& attributeName) const;
  /// The attribute as a bool ("true" or "false" in any case); false for other values and when
  /// no child of that name has it.
  bool SearchBoolean(const std::string& nodeName, const std::string& attributeName) const;
  /// One entry per node name: attribute i of the last child named nodeNames[i] (empty text when
  /// it lacks it), null when no child has the name. Null when the file is missing.
  std::optional<std::vector<std::optional<std::string>>> SearchWords(
      const std::vector<std::string>& nodeNames, const std::vector<std::string>& attributeNames) const;
  /// `attributeName2` of every child whose `attributeName1` is `attributeValue` and that has it,
  /// in document order.
  std::vector<std::string> SearchWords(const std::string& attributeName1, const std::string& attributeValue,
                                       const std::string& attributeName2) const;
  /// Every attribute of the first child of that name; null when there is none.
  std::optional<std::map<std::string, std::string>> SearchAllAttributes(const std::string& nodeName) const;
  /// `attributeName2`, as a bool, of the first child whose `attributeName1` is `attributeValue`
  /// and that has it; false otherwise.
  bool SearchBoolean(const std::string& attributeName1, const std::string& attributeValue,
                     const std::string& attributeName2) const;
  bool NodeExist(const std::string& nodeName) const;

  // Each remove returns false and changes nothing when the file is missing.

  /// Removes the first child of that name and saves; false (nothing saved) when there is none.
  bool RemoveNode(const std::string& nodeName);
  /// Removes the first child whose attribute has the value and saves; false when there is none.
  bool RemoveNode(const std::string& attributeName, const std::string& attributeValue);
  /// Removes every child whose attribute, read as a date, is earlier than `dateTime` (children
  /// without it stay) and saves; true. FormatException, before anything is saved, for a value
  /// that is not a date.
  bool RemoveNode(const std::string& attributeName, const DateTime& dateTime);
  /// Removes every child and every attribute of the root and saves; true.
  bool RemoveAllNode();

 private:
  std::filesystem::path m_path;
};

}  // namespace Corvane
