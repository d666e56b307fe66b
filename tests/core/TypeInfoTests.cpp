/*
 * Describes a few small types through TypeBuilder and checks what TypeOf then reports and does
 * with them. Each described type carries a Describe function that names its members; the tests
 * look these up and use them to read, write, append and invoke on plain objects through untyped
 * addresses and boxed Values. The sample types are shaped to reach the hard cases: self-reference,
 * a base at an offset, out parameters and throwing methods.
 */
#include <corvane/core/TypeBuilder.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace Corvane;

namespace {

enum class Shade : uint8_t { Light = 1, Dark = 2 };

// An enum cannot have a static member function, so its description is a free function in the same
// namespace, where argument-dependent lookup can find it through TypeBuilder<Shade>.
void Describe(TypeBuilder<Shade>& type) {
  type.Name("Shade").Enumerator("Light", Shade::Light).Enumerator("Dark", Shade::Dark);
}

// Contains pointers to its own type, so describing Children needs the description of Node while
// that is still being built.
struct Node {
  std::string Name;
  std::vector<std::shared_ptr<Node>> Children;
  static void Describe(TypeBuilder<Node>& type) {
    type.Name("Node").Namespace("Demo");
    type.Field("Name", &Node::Name);
    type.Field("Children", &Node::Children);
  }
};

struct Shape {
  virtual ~Shape() = default;
  int32_t Id = 0;
  static void Describe(TypeBuilder<Shape>& type) {
    type.Name("Shape");
    type.Field("Id", &Shape::Id);
  }
};

// Stands first among Circle's bases so that Shape does not start at Circle's own address. It is
// left out of Circle's description.
struct Extra {
  virtual ~Extra() = default;
  int64_t Padding = 0;
};

// Tag is described as a property with a getter and a setter, so it does not appear among the
// fields.
struct Circle : Extra, Shape {
  double Radius = 0;
  std::optional<int32_t> Tag;
  static void Describe(TypeBuilder<Circle>& type) {
    type.Name("Circle").Base<Shape>();
    type.Field("Radius", &Circle::Radius);
    type.Property(
        "Tag", [](const Circle& c) { return c.Tag; }, [](Circle& c, std::optional<int32_t> t) { c.Tag = t; });
  }
};

struct Named : Attribute {
  explicit Named(std::string text) : Text(std::move(text)) {}
  std::string Text;
};

// Offers one method for each way of calling: plain result, out parameter, exception and static.
// Out takes a zero-based parameter index, and Twice gives no parameter names on purpose of the
// "arg0" check below.
struct Calculator {
  int32_t Add(int32_t a, int32_t b) const { return a + b; }
  void Split(int32_t value, int32_t& half) { half = value / 2; }
  void Fail(const std::string& message) { throw std::runtime_error(message); }
  static std::string Twice(std::string text) { return text + text; }
  static void Describe(TypeBuilder<Calculator>& type) {
    type.Name("Calculator");
    type.Method("Add", &Calculator::Add, {"a", "b"}).With(Named("sum"));
    type.Method("Split", &Calculator::Split, {"value", "half"}).Out(1);
    type.Method("Fail", &Calculator::Fail, {"message"});
    type.Method("Twice", &Calculator::Twice);
  }
};

}  // namespace

TEST(TypeInfo, DescribesBuiltInKindsWithTheirWireNames) {
  EXPECT_EQ(TypeOf<int32_t>().FullName(), "System.Int32");
  EXPECT_EQ(TypeOf<int64_t>().Kind(), TypeKind::Int64);
  // Compares addresses: asking twice must give the same description object, which lets the other
  // checks compare pointers.
  EXPECT_EQ(&TypeOf<long long>(), &TypeOf<long long>());
  EXPECT_EQ(TypeOf<std::string>().Kind(), TypeKind::String);
  // A vector of uint8_t has a kind of its own, whereas the vector of int32_t below is a list.
  EXPECT_EQ(TypeOf<std::vector<uint8_t>>().Kind(), TypeKind::Bytes);
  EXPECT_EQ(TypeOf<std::vector<int32_t>>().Name(), "List`1");
  EXPECT_EQ(TypeOf<std::vector<int32_t>>().ElementType(), &TypeOf<int32_t>());
  EXPECT_EQ((TypeOf<std::map<std::string, int32_t>>().MappedType()), &TypeOf<int32_t>());
  EXPECT_EQ(TypeOf<std::optional<int32_t>>().Kind(), TypeKind::Optional);
  EXPECT_TRUE(TypeOf<std::optional<int32_t>>().IsValueType());
  EXPECT_FALSE(TypeOf<std::string>().IsValueType());
  EXPECT_EQ(TypeOf<const std::string&>(), TypeOf<std::string>());
  EXPECT_EQ(TypeOf<Shade>().Kind(), TypeKind::Enum);
  EXPECT_EQ(TypeOf<Shade>().ElementType(), &TypeOf<uint8_t>());
  ASSERT_EQ(TypeOf<Shade>().EnumMembers().size(), 2u);
  EXPECT_EQ(TypeOf<Shade>().EnumMembers()[1].Value, 2);
}

TEST(TypeInfo, SelfReferringTypesResolveLazily) {
  const TypeInfo& node = TypeOf<Node>();
  EXPECT_EQ(node.FullName(), "Demo.Node");
  const TypeInfo& children = node.Fields()[1].Type();
  EXPECT_EQ(children.ElementType()->Kind(), TypeKind::Pointer);
  // The chain from vector to pointer to Node must close on the very same object, not on an equal
  // copy.
  EXPECT_EQ(children.ElementType()->ElementType(), &node);
  EXPECT_EQ(children.ElementType()->Name(), "Node");

  Node root;
  const ListOps* list = children.List();
  // Append returns the untyped address of the new element, here an empty shared_ptr. Emplace then
  // creates the Node it points to, so that the name can be written through it.
  auto* child = static_cast<std::shared_ptr<Node>*>(list->Append(node.Fields()[1].Address(&root)));
  children.ElementType()->Optional()->Emplace(child);
  (*child)->Name = "leaf";
  ASSERT_EQ(root.Children.size(), 1u);
  EXPECT_EQ(root.Children[0]->Name, "leaf");
}

TEST(TypeInfo, InheritedMembersComeAfterOwnAndReachTheBaseThroughItsOffset) {
  const TypeInfo& circle = TypeOf<Circle>();
  ASSERT_EQ(circle.Fields().size(), 2u);
  EXPECT_EQ(circle.Fields()[0].Name(), "Radius");
  EXPECT_EQ(circle.Fields()[1].Name(), "Id");
  Circle c;
  c.Id = 7;
  // Takes the address of the Circle, not of its Shape part. Without the base offset, the read
  // would land in Extra's bytes instead of Id.
  EXPECT_EQ(circle.Fields()[1].GetValue(&c).As<int32_t>(), 7);
  circle.Fields()[1].SetValue(&c, Value(int32_t{9}));
  EXPECT_EQ(c.Id, 9);
  circle.Properties()[0].SetValue(&c, Value(std::optional<int32_t>(3)));
  EXPECT_EQ(c.Tag, 3);
  EXPECT_THROW(circle.Fields()[1].SetValue(&c, Value(std::string("x"))), InvalidCastException);
}

TEST(TypeInfo, MethodsInvokeWithBoxedArgumentsAndWrapTheirFailures) {
  const TypeInfo& type = TypeOf<Calculator>();
  Calculator calculator;
  const MethodInfo* add = type.FindMethod("Add");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->Parameters()[1].Name, "b");
  ASSERT_NE(add->Attributes().Get<Named>(), nullptr);
  EXPECT_EQ(add->Attributes().Get<Named>()->Text, "sum");
  std::vector<Value> args{int32_t{2}, int32_t{3}};
  EXPECT_EQ(add->Invoke(&calculator, args).As<int32_t>(), 5);

  const MethodInfo* split = type.FindMethod("Split");
  EXPECT_EQ(split->Parameters()[1].Mode, ParameterMode::Out);
  // The out slot starts as a null Value and is filled by the call: 9 / 2 gives 4. Split returns
  // void, which arrives as a null Value.
  std::vector<Value> splitArgs{int32_t{9}, Value()};
  EXPECT_TRUE(split->Invoke(&calculator, splitArgs).IsNull());
  EXPECT_EQ(splitArgs[1].As<int32_t>(), 4);

  std::vector<Value> failArgs{std::string("boom")};
  try {
    type.FindMethod("Fail")->Invoke(&calculator, failArgs);
    FAIL();
  } catch (const TargetInvocationException& e) {
    // An exception from the method body is wrapped but keeps its message. Bad arguments, tried
    // below, give ArgumentException instead.
    EXPECT_STREQ(e.what(), "boom");
  }

  std::vector<Value> wrong{std::string("2"), int32_t{3}};
  EXPECT_THROW(add->Invoke(&calculator, wrong), ArgumentException);
  std::vector<Value> few{int32_t{1}};
  EXPECT_THROW(add->Invoke(&calculator, few), ArgumentException);

  const MethodInfo* twice = type.FindMethod("Twice");
  EXPECT_TRUE(twice->IsStatic());
  EXPECT_EQ(twice->Parameters()[0].Name, "arg0");
  // Boxed from a literal, yet accepted for a std::string parameter. A static method needs no
  // object, hence the null pointer in Invoke.
  std::vector<Value> text{"ab"};
  EXPECT_EQ(twice->Invoke(nullptr, text).As<std::string>(), "abab");
}
