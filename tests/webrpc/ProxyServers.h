#pragma once
// A server whose proxy exercises every form of the generator: out and ref parameters, defaults,
// a task result, and nested, list, map and self-referring data types.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <corvane/core/Task.h>
#include <corvane/core/TypeBuilder.h>
#include <corvane/core/utility/DescriptionAttribute.h>
#include <corvane/rpc/attributes/CorvaneRpcAttribute.h>
#include <corvane/rpc/servers/RpcServer.h>
#include <corvane/webrpc/jsonrpc/JsonRpcAttribute.h>
#include <corvane/webrpc/proxy/RpcProxyAttribute.h>
#include <corvane/webrpc/xmlrpc/XmlRpcAttribute.h>

namespace Corvane::Testing {

enum class Level : uint8_t { Low = 1, High = 2 };
inline void Describe(TypeBuilder<Level>& type) {
  type.Name("Level").Namespace("Demo").Enumerator("Low", Level::Low).Enumerator("High", Level::High);
}

struct Tag {
  std::string Name;
  int64_t Weight = 0;
  static void Describe(TypeBuilder<Tag>& type) {
    type.Name("Tag").Namespace("Demo");
    type.Field("Name", &Tag::Name);
    type.Field("Weight", &Tag::Weight);
  }
};

struct TreeNode {
  std::string Label;
  std::vector<std::shared_ptr<TreeNode>> Children;
  std::shared_ptr<TreeNode> Parent;
  std::optional<int32_t> Size;
  std::map<std::string, Tag> Tags;
  Corvane::Testing::Level Level = Corvane::Testing::Level::Low;
  static void Describe(TypeBuilder<TreeNode>& type) {
    type.Name("TreeNode").Namespace("Demo").With(RpcProxyAttribute{"Node"});
    type.Field("Label", &TreeNode::Label);
    type.Field("Children", &TreeNode::Children);
    type.Field("Parent", &TreeNode::Parent);
    type.Field("Size", &TreeNode::Size);
    type.Field("Tags", &TreeNode::Tags);
    type.Field("Level", &TreeNode::Level);
  }
};

struct Inventory : RpcServer {
  TreeNode Grow(TreeNode root, int32_t depth, std::string label, bool deep, Corvane::Testing::Level level,
                float ratio, char16_t mark, std::optional<std::string> note) {
    (void)depth, (void)label, (void)deep, (void)level, (void)ratio, (void)mark, (void)note;
    return root;
  }
  int32_t Split(std::string text, std::string& head, int32_t& count) {
    head = text.substr(0, 1);
    count = static_cast<int32_t>(text.size());
    return count;
  }
  bool TryFind(int32_t id, Tag& tag) {
    tag.Weight = id;
    return true;
  }
  std::vector<Tag> List(std::map<std::string, int32_t> filter) { return std::vector<Tag>(filter.size()); }
  Task<int32_t> Count() { return Task<int32_t>::FromResult(3); }
  void Reset() {}

  static void Describe(TypeBuilder<Inventory>& type) {
    type.Name("Inventory").Namespace("Demo");
    type.Method("Grow", &Inventory::Grow,
                {"root", "depth", "label", "deep", "level", "ratio", "mark", "note"})
        .With(CorvaneRpcAttribute{})
        .With(JsonRpcAttribute{})
        .Default(1, int32_t{2})
        .Default(2, std::string("say \"hi\"\n"))
        .Default(3, true)
        .Default(4, Level::High)
        .Default(5, 0.5f)
        .Default(6, u'\'')
        .Default(7, Value())
        .With(DescriptionAttribute("Grows a tree.\nReturns its root."));
    type.Method("Split", &Inventory::Split, {"text", "head", "count"}).With(CorvaneRpcAttribute{});
    type.Method("TryFind", &Inventory::TryFind, {"id", "tag"})
        .With(CorvaneRpcAttribute{"inventory.find"})
        .Out(1);
    type.Method("List", &Inventory::List, {"filter"}).With(XmlRpcAttribute{}).With(JsonRpcAttribute{true});
    type.Method("Count", &Inventory::Count).With(CorvaneRpcAttribute{});
    type.Method("Reset", &Inventory::Reset).With(JsonRpcAttribute{});
  }
};

}  // namespace Corvane::Testing
