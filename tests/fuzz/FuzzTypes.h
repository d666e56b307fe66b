/*
 * Gives the formatters a set of C++ types that together cover scalars, text, containers,
 * optionals, pointers and self-reference. Each struct pairs its members with a static Describe
 * that hands their names and member pointers to a TypeBuilder, and the formatters work from that
 * description. A new member therefore needs a line in Describe as well as its declaration. Members
 * with a plain numeric or enum type have default values, so a value-initialized object has a known
 * content before anything is read into it.
 */
#pragma once
// The described types that the FastBinary and system binary targets read, shared with the seed
// writer.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <corvane/buffers/Version.h>
#include <corvane/buffers/packages/Metadata.h>
#include <corvane/core/TypeBuilder.h>

namespace Corvane::Fuzz {

enum class Mood : int16_t { Calm = 1, Busy = 2 };
// An enum cannot have member functions, so its description is a free function where the structs
// use a static one.
inline void Describe(TypeBuilder<Mood>& type) {
  type.Name("Mood").Namespace("Fuzz").Enumerator("Calm", Mood::Calm).Enumerator("Busy", Mood::Busy);
}
// 1LL << 40 is 1099511627776, which needs more than 32 bits; cut to its low 32 bits it would be 0.
enum class Wide : int64_t { Far = 1LL << 40 };

// The seeds fill this by position, as in Leaf{5, "five"}, so the order of the members matters.
struct Leaf {
  int32_t Id = 0;
  std::string Label;
  bool Flag = false;
  double Weight = 0;
  // Mood has no enumerator for 0, so the default is named instead of zeroed.
  Mood Feeling = Mood::Calm;

  static void Describe(TypeBuilder<Leaf>& type) {
    type.Name("Leaf");
    type.Field("Id", &Leaf::Id);
    type.Field("Label", &Leaf::Label);
    type.Field("Flag", &Leaf::Flag);
    type.Field("Weight", &Leaf::Weight);
    type.Field("Feeling", &Leaf::Feeling);
  }
};

/// A record with every kind of member: numbers of each width, text, dates, versions, metadata,
/// nested lists, maps, optionals, shared pointers and a property reached through its accessors.
struct Record {
  int8_t Tilt = 0;
  uint8_t Small = 0;
  char16_t Letter = 0;
  float Ratio = 0;
  uint64_t Big = 0;
  Wide Distance = Wide::Far;
  std::optional<std::string> Title;
  std::vector<uint8_t> Blob;
  DateTime When;
  TimeSpan Span{};
  Version Release;
  std::vector<Leaf> Leaves;
  std::map<std::string, std::vector<int32_t>> Groups;
  std::map<int32_t, Leaf> ById;
  std::optional<int64_t> Stamp;
  std::shared_ptr<Leaf> Extra;
  std::array<int16_t, 3> Triple{};
  Value Any;
  Metadata Meta;
  // Not registered as a field: the formatters reach it only through the "Hidden" property in
  // Describe.
  int32_t hidden = 0;

  static void Describe(TypeBuilder<Record>& type) {
    type.Name("Record");
    type.Field("Tilt", &Record::Tilt);
    type.Field("Small", &Record::Small);
    type.Field("Letter", &Record::Letter);
    type.Field("Ratio", &Record::Ratio);
    type.Field("Big", &Record::Big);
    type.Field("Distance", &Record::Distance);
    type.Field("Title", &Record::Title);
    type.Field("Blob", &Record::Blob);
    type.Field("When", &Record::When);
    type.Field("Span", &Record::Span);
    type.Field("Release", &Record::Release);
    type.Field("Leaves", &Record::Leaves);
    type.Field("Groups", &Record::Groups);
    type.Field("ById", &Record::ById);
    type.Field("Stamp", &Record::Stamp);
    type.Field("Extra", &Record::Extra);
    type.Field("Triple", &Record::Triple);
    type.Field("Any", &Record::Any);
    type.Field("Meta", &Record::Meta);
    // Takes a getter and a setter where the fields take a member pointer, so this value travels
    // through function calls both ways.
    type.Property(
        "Hidden", [](const Record& r) { return r.hidden; }, [](Record& r, int32_t v) { r.hidden = v; });
  }
};

/// A type that holds itself through a list, a pointer and a map.
struct Node {
  // Stays first because the seeds write Node{"root"}, which sets this member and leaves the rest
  // empty.
  std::string Name;
  // Node is still incomplete here; std::vector has allowed that since C++17, provided the type is
  // complete before the vector's members are used.
  std::vector<Node> Children;
  // A null pointer ends the chain. Copying a Node shares the nodes behind Next and Linked, while
  // Children are copied.
  std::shared_ptr<Node> Next;
  std::map<int32_t, std::shared_ptr<Node>> Linked;

  static void Describe(TypeBuilder<Node>& type) {
    type.Name("Node");
    type.Field("Name", &Node::Name);
    type.Field("Children", &Node::Children);
    type.Field("Next", &Node::Next);
    type.Field("Linked", &Node::Linked);
  }
};

/// What the system binary format holds: primitives, text, arrays, optionals, pointers and classes.
struct Member {
  std::string Name;
  int32_t Age = 0;
  Mood Feeling = Mood::Calm;
  std::optional<int64_t> Stamp;
  std::vector<uint8_t> Blob;
  std::vector<std::optional<std::string>> Notes;
  std::vector<std::vector<double>> Grid;
  std::array<char16_t, 2> Initials{};
  DateTime When;
  TimeSpan Span{};
  Value Any;
  std::vector<Member> Children;
  std::shared_ptr<Member> Next;

  static void Describe(TypeBuilder<Member>& type) {
    // Member and Mood, which it uses, set a namespace as well as a name; Leaf, Record and Node set
    // only a name.
    type.Name("Member").Namespace("Fuzz");
    type.Field("Name", &Member::Name);
    type.Field("Age", &Member::Age);
    type.Field("Feeling", &Member::Feeling);
    type.Field("Stamp", &Member::Stamp);
    type.Field("Blob", &Member::Blob);
    type.Field("Notes", &Member::Notes);
    type.Field("Grid", &Member::Grid);
    type.Field("Initials", &Member::Initials);
    type.Field("When", &Member::When);
    type.Field("Span", &Member::Span);
    type.Field("Any", &Member::Any);
    type.Field("Children", &Member::Children);
    type.Field("Next", &Member::Next);
  }
};

using IntList = std::vector<int32_t>;
using TextList = std::vector<std::optional<std::string>>;
using TextMap = std::map<std::string, int32_t>;
using NumberMap = std::map<int32_t, std::string>;
using NestedList = std::vector<std::vector<std::vector<uint8_t>>>;

}  // namespace Corvane::Fuzz
