#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <corvane/core/container/Container.h>
#include <corvane/core/reflection/TupleExtension.h>
#include <corvane/core/reflection/TypeExtension.h>
#include <corvane/rpc/registry/RpcStore.h>
#include <corvane/rpc/registry/RpcStoreExtensions.h>
#include <corvane/webrpc/proxy/CodeGenerator.h>
#include <corvane/webrpc/proxy/CodeGeneratorFlag.h>

#include "ProxyServers.h"
#include "WebRpcServers.h"

#ifndef CORVANE_WEBRPC_GOLDEN_DIR
#define CORVANE_WEBRPC_GOLDEN_DIR "tests/webrpc/golden"
#endif

namespace Corvane::Testing {
namespace {

std::string ReadGolden(const std::string& name) {
  std::ifstream file(std::string(CORVANE_WEBRPC_GOLDEN_DIR) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::shared_ptr<RpcStore> InventoryStore() {
  auto store = RpcStore::Create(Container::Create());
  RegisterServer<Inventory>(*store);
  return store;
}

TEST(ProxyCode, TheInventoryProxyIsTheGoldenText) {
  std::string text = GetProxyCodes(*InventoryStore(), "Demo.Client");
  if (const char* out = std::getenv("CORVANE_WRITE_GOLDEN")) std::ofstream(out, std::ios::binary) << text;
  EXPECT_EQ(text, ReadGolden("Inventory.cs"));
  EXPECT_EQ(GetProxyCodes(*InventoryStore(), "Demo.Client"), text);
}

TEST(ProxyCode, GenerationsAtOnceGiveTheSameText) {
  auto store = InventoryStore();
  const std::string expected = GetProxyCodes(*store, "Demo.Client");
  std::vector<std::thread> threads;
  std::atomic<int> mismatches{0};
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      for (int round = 0; round < 5; ++round)
        if (GetProxyCodes(*store, "Demo.Client") != expected) ++mismatches;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(mismatches, 0);
}

struct Foreign {
  int32_t Value = 0;
  static void Describe(TypeBuilder<Foreign>& type) {
    type.Name("Foreign").Namespace("Elsewhere").With(ProxyModuleAttribute("elsewhere"));
    type.Field("Value", &Foreign::Value);
  }
};

struct Hidden {
  int32_t Value = 0;
  static void Describe(TypeBuilder<Hidden>& type) {
    type.Name("Hidden").Namespace("Demo");
    type.Field("Value", &Hidden::Value);
  }
};

struct Renamed {
  std::vector<Renamed> Items;
  static void Describe(TypeBuilder<Renamed>& type) {
    type.Name("Renamed").With(RpcProxyAttribute{"RenamedDto"});
    type.Field("Items", &Renamed::Items);
  }
};

/// An interface-like server: abstract, named with a leading I.
struct IShop : RpcServer {
  virtual Foreign Buy(Hidden hidden, Renamed renamed) = 0;
  virtual int32_t Pay(int32_t amount) = 0;
  static void Describe(TypeBuilder<IShop>& type) {
    type.Name("IShop").Namespace("Demo").Abstract();
    JsonRpcAttribute extensionOnly;
    extensionOnly.GeneratorFlag = static_cast<int32_t>(CodeGeneratorFlag::ExtensionSync);
    type.Method("Buy", &IShop::Buy, {"hidden", "renamed"}).With(extensionOnly);
    type.Method("Pay", &IShop::Pay, {"amount"}).With(CorvaneRpcAttribute{});
  }
};

struct Overloaded : RpcServer {
  int32_t Get(int32_t id) { return id; }
  int32_t GetText(std::string id) { return static_cast<int32_t>(id.size()); }
  static void Describe(TypeBuilder<Overloaded>& type) {
    type.Name("Overloaded");
    type.Method("Get", &Overloaded::Get, {"id"}).With(JsonRpcAttribute{});
    type.Method("Get", &Overloaded::GetText, {"id"}).With(JsonRpcAttribute{"get.text"});
  }
};

const RpcAttributeType& JsonKind() {
  return RpcAttributeType::Of<JsonRpcAttribute>();
}

TEST(ProxyCode, TheFlagsChooseTheBlocksAndTheServerNameLosesItsI) {
  ServerCellCode json = CodeGenerator::Generator(RpcServerType::Of<IShop>(), JsonKind());
  EXPECT_EQ(json.Name, "Shop");
  EXPECT_TRUE(json.IncludeExtension);
  EXPECT_FALSE(json.IncludeInterface);
  EXPECT_FALSE(json.IncludeInstance);
  ASSERT_EQ(json.Methods.size(), 1u);
  EXPECT_TRUE(json.Methods[0].second.CodeTemple.empty());
  EXPECT_EQ(json.Methods[0].second.ExtensionsTemple.find("BuyAsync"), std::string::npos);

  std::string text = CodeGenerator::ConvertToCode("", {json});
  EXPECT_NE(text.find("namespace PYRNProxy\n{\npublic static class ShopExtensions\n{\n"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("interface"), std::string::npos);

  // The same server for a second kind is written once, with the union of methods and flags.
  ServerCellCode corvane =
      CodeGenerator::Generator(RpcServerType::Of<IShop>(), RpcAttributeType::Of<CorvaneRpcAttribute>());
  std::string merged = CodeGenerator::ConvertToCode("Shop.Client", {json, corvane});
  EXPECT_NE(merged.find("public interface IShop:Corvane.Rpc.IRemoteServer"), std::string::npos);
  EXPECT_NE(merged.find("public class Shop :IShop"), std::string::npos);
  EXPECT_NE(merged.find("Foreign Buy<TClient>(this TClient client,"), std::string::npos);
  EXPECT_NE(merged.find("System.Int32 Pay(System.Int32 amount,IInvokeOption invokeOption = default);"),
            std::string::npos);
  EXPECT_EQ(merged.find("public static class ShopExtensions"),
            merged.rfind("public static class ShopExtensions"));
}

TEST(ProxyCode, DataClassesFollowModulesRenamesAndIgnores) {
  ServerCellCode json = CodeGenerator::Generator(RpcServerType::Of<IShop>(), JsonKind());
  std::string text = CodeGenerator::ConvertToCode("x", {json});
  // Foreign lives in a module that is neither the server's nor registered.
  EXPECT_EQ(text.find("class Foreign"), std::string::npos);
  EXPECT_NE(text.find("public static Elsewhere.Foreign Buy<TClient>(this TClient client,Hidden "
                      "hidden,RenamedDto renamed,"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\npublic class RenamedDto\n{\npublic List<RenamedDto> Items;\n}\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("public class Hidden"), std::string::npos);

  CodeGenerator::AddProxyAssembly("elsewhere");
  CodeGenerator::AddIgnoreProxyType(TypeOf<Hidden>());
  text =
      CodeGenerator::ConvertToCode("x", {CodeGenerator::Generator(RpcServerType::Of<IShop>(), JsonKind())});
  EXPECT_NE(text.find("public class Foreign\n{\npublic System.Int32 Value;\n}"), std::string::npos) << text;
  EXPECT_NE(text.find("Foreign Buy<TClient>(this TClient client,Demo.Hidden hidden"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("public class Hidden"), std::string::npos);
}

TEST(ProxyCode, TwoMethodsWithOneProxyNameFail) {
  EXPECT_THROW(CodeGenerator::Generator(RpcServerType::Of<Overloaded>(), JsonKind()), ArgumentException);
}

TEST(ProxyCode, KeysAndDescriptionsCannotBreakOutOfTheirPlace) {
  struct Tricky : RpcServer {
    void Go() {}
    static void Describe(TypeBuilder<Tricky>& type) {
      type.Name("Tricky");
      type.Method("Go", &Tricky::Go)
          .With(JsonRpcAttribute{"a\");Evil();//"})
          .With(DescriptionAttribute("line\n}class X{"));
    }
  };
  std::string text =
      CodeGenerator::ConvertToCode("x", {CodeGenerator::Generator(RpcServerType::Of<Tricky>(), JsonKind())});
  EXPECT_NE(text.find("client.Invoke(\"a\\\");Evil();//\",invokeOption, null);"), std::string::npos) << text;
  EXPECT_NE(text.find("///line\n///}class X{\n"), std::string::npos) << text;
}

struct Span {
  std::tuple<int32_t, std::string> Range;
  std::string Note;
  static void Describe(TypeBuilder<Span>& type) {
    type.Name("Span").Namespace("Demo");
    type.Field("Range", &Span::Range).With(TupleElementNamesAttribute({"count", "label"}));
    type.Field("Note", &Span::Note).With(NullableAttribute{});
  }
};

struct Tuples : RpcServer {
  std::tuple<int32_t, std::tuple<std::string, bool>> Split(
      std::tuple<int32_t, int32_t> range, std::vector<std::tuple<int32_t, std::string>> pairs, Span span) {
    (void)range, (void)pairs, (void)span;
    return {};
  }
  Task<std::tuple<int32_t, int32_t>> Bounds() { return Task<std::tuple<int32_t, int32_t>>::FromResult({}); }
  static void Describe(TypeBuilder<Tuples>& type) {
    type.Name("Tuples").Namespace("Demo");
    type.Method("Split", &Tuples::Split, {"range", "pairs", "span"})
        .With(JsonRpcAttribute{})
        .With(TupleElementNamesAttribute({"first", "rest", "name", "flag"}))
        .WithParameter(0, TupleElementNamesAttribute({"", "high"}))
        .WithParameter(1, TupleElementNamesAttribute({"id", "label"}));
    type.Method("Bounds", &Tuples::Bounds)
        .With(JsonRpcAttribute{})
        .With(TupleElementNamesAttribute({"min", "max"}));
  }
};

TEST(ProxyCode, TuplesCarryTheirDeclaredElementNamesAndNullableMembersTheirMark) {
  std::string text =
      CodeGenerator::ConvertToCode("x", {CodeGenerator::Generator(RpcServerType::Of<Tuples>(), JsonKind())});
  // Outer tuple first; an empty name leaves its element unnamed.
  EXPECT_NE(
      text.find("(System.Int32 first,(System.String name,System.Boolean flag) rest) Split((System.Int32,"
                "System.Int32 high) range,System.Collections.Generic.List<(System.Int32 id,System.String "
                "label)> pairs,Span span,IInvokeOption invokeOption = default);"),
      std::string::npos)
      << text;
  EXPECT_NE(text.find("Task<(System.Int32 first,(System.String name,System.Boolean flag) rest)> SplitAsync("),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("(System.Int32 min,System.Int32 max) Bounds(IInvokeOption invokeOption = default);"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Task<(System.Int32 min,System.Int32 max)> BoundsAsync("), std::string::npos) << text;
  EXPECT_NE(text.find("\npublic class Span\n{\npublic (System.Int32 count,System.String label) Range;\n"
                      "public System.String? Note;\n}\n"),
            std::string::npos)
      << text;
}

enum class Mode : int32_t { Off = 0 };
inline void Describe(TypeBuilder<Mode>& type) {
  type.Name("Mode").Namespace("Demo").Enumerator("Off", Mode::Off);
}

TEST(ProxyCode, DefaultsAreValidLiterals) {
  struct Defaults : RpcServer {
    void Set(std::string text, char16_t mark, Mode mode) { (void)text, (void)mark, (void)mode; }
    static void Describe(TypeBuilder<Defaults>& type) {
      type.Name("Defaults").Namespace("Demo");
      type.Method("Set", &Defaults::Set, {"text", "mark", "mode"})
          .With(JsonRpcAttribute{})
          .Default(0, std::string("tab\t nul\x01 quote\" back\\"))
          .Default(1, u'"')
          .Default(2, static_cast<Mode>(-3));
    }
  };
  std::string text = CodeGenerator::ConvertToCode(
      "x", {CodeGenerator::Generator(RpcServerType::Of<Defaults>(), JsonKind())});
  EXPECT_NE(text.find("System.String text=\"tab\\t nul\\u0001 quote\\\" back\\\\\",System.Char "
                      "mark='\\\"',Mode mode=(Mode)(-3),"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace Corvane::Testing
