/*
 * Tests two ways of copying members by name between types that describe themselves through a
 * static Describe. The small types at the top differ in one respect each: a member that is
 * missing, read-only, inherited, described twice or of another integer width. Mapper leaves target
 * members without a counterpart alone and takes renames and skips, while ExpressionMapper refuses
 * a target member it can't fill. Defaults such as -1 and 5 show whether a member was written.
 */
#include <corvane/core/mapping/ExpressionMapper.h>
#include <corvane/core/mapping/Mapper.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Corvane;

namespace {

struct Part {
  int32_t Size = 0;
  static void Describe(TypeBuilder<Part>& type) {
    type.Name("Part").Namespace("Demo");
    type.Field("Size", &Part::Size);
  }
};

// A record with a private field, a read-only property and a shared member.
class Record {
 public:
  Record() = default;
  Record(std::string name, int32_t secret) : Name(std::move(name)), m_secret(secret) {}

  std::string Name;
  std::shared_ptr<Part> Shared;
  int32_t Secret() const { return m_secret; }
  int32_t Stamp() const { return m_stamp; }
  // Stamp is described without a setter, so the test needs its own way to give the source a value
  // that must not arrive.
  void SetStampFromTest(int32_t stamp) { m_stamp = stamp; }

  static void Describe(TypeBuilder<Record>& type) {
    type.Name("Record").Namespace("Demo");
    type.Field("Name", &Record::Name);
    type.Field("Shared", &Record::Shared);
    // Describe is a member of Record, so it may name the private field; the mapper reaches it
    // through this description.
    type.Field("m_secret", &Record::m_secret);
    type.Property("Stamp", &Record::Stamp);
  }

 private:
  int32_t m_secret = 0;
  int32_t m_stamp = 0;
};

// Has one member reached through a getter and setter instead of a field, and a 64-bit Count whose
// -1 stays when nothing is copied.
struct Titled {
  std::string Name;
  std::string Title;
  int64_t Count = -1;
  static void Describe(TypeBuilder<Titled>& type) {
    type.Name("Titled").Namespace("Demo");
    type.Field("Name", &Titled::Name);
    type.Property(
        "Title", [](const Titled& t) { return t.Title; },
        [](Titled& t, std::string v) { t.Title = std::move(v); });
    type.Field("Count", &Titled::Count);
  }
};

// Count has the same name as in Titled but 32 bits instead of 64, which is enough for the mapping
// to fail.
struct Counted {
  std::string Name;
  int32_t Count = 5;
  static void Describe(TypeBuilder<Counted>& type) {
    type.Name("Counted").Namespace("Demo");
    type.Field("Name", &Counted::Name);
    type.Field("Count", &Counted::Count);
  }
};

struct Named {
  std::string Name;
  int32_t Size = 0;  // Titled has no Size: left alone
  static void Describe(TypeBuilder<Named>& type) {
    type.Name("Named").Namespace("Demo");
    type.Field("Name", &Named::Name);
    type.Field("Size", &Named::Size);
  }
};

struct Base {
  int32_t Id = 0;
  static void Describe(TypeBuilder<Base>& type) {
    type.Name("Base").Namespace("Demo");
    type.Field("Id", &Base::Id);
  }
};

struct Derived : Base {
  std::string Note;
  static void Describe(TypeBuilder<Derived>& type) {
    // Only Note is described here; Id is found through the link to the base.
    type.Name("Derived").Namespace("Demo").Base<Base>();
    type.Field("Note", &Derived::Note);
  }
};

// Describes two members under the name Id, so a lookup by that name has no single answer.
struct Twice {
  int32_t Id = 0;
  int32_t Other = 0;
  static void Describe(TypeBuilder<Twice>& type) {
    type.Name("Twice").Namespace("Demo");
    type.Field("Id", &Twice::Id);
    type.Property("Id", [](const Twice& t) { return t.Other; });
  }
};

struct Ab {
  int32_t A = 0;
  std::string B;
  static void Describe(TypeBuilder<Ab>& type) {
    type.Name("Ab").Namespace("Demo");
    type.Property(
        "A", [](const Ab& x) { return x.A; }, [](Ab& x, int32_t v) { x.A = v; });
    type.Field("B", &Ab::B);
  }
};

struct OnlyA {
  int32_t A = 0;
  static void Describe(TypeBuilder<OnlyA>& type) {
    type.Name("OnlyA").Namespace("Demo");
    type.Field("A", &OnlyA::A);
  }
};

// Differs from OnlyA only in the width of A.
struct WrongA {
  int64_t A = 0;
  static void Describe(TypeBuilder<WrongA>& type) {
    type.Name("WrongA").Namespace("Demo");
    type.Field("A", &WrongA::A);
  }
};

}  // namespace

TEST(Mapper, CopiesEveryReadableAndWritableMemberAndSharesReferences) {
  Record source("alpha", 42);
  source.Shared = std::make_shared<Part>(Part{3});
  source.SetStampFromTest(9);
  Record copy = Mapper::Map<Record>(source);
  EXPECT_EQ(copy.Name, "alpha");
  EXPECT_EQ(copy.Secret(), 42);
  EXPECT_EQ(copy.Shared, source.Shared);  // shared, not cloned
  EXPECT_EQ(copy.Stamp(), 0);             // read-only on the target

  Record into("kept", 1);
  // An empty source value is copied like any other: "kept" is overwritten, not preserved.
  Mapper::MapInto(Record(), into);
  EXPECT_EQ(into.Name, "");

  Derived derived;
  derived.Id = 7;
  derived.Note = "n";
  EXPECT_EQ(Mapper::Map<Derived>(derived).Id, 7);
  // A base can be the target too; it takes Id and Note has nowhere to go.
  EXPECT_EQ(Mapper::Map<Base>(derived).Id, 7);
}

TEST(Mapper, RenamesAndSkipsGoByTheTargetName) {
  const Named source{"alpha", 3};
  struct Case {
    MapperOption Option;
    std::string Name;
    std::string Title;
  };
  // Each option holds the target names to skip, then renames from source to target. A renamed
  // member no longer fills its old name, so in the second case Name stays empty. Skipping "Name"
  // in the fourth doesn't stop the copy, because by then the target is called Title.
  const std::vector<Case> cases{
      {{}, "alpha", ""},
      {{{}, {{"Name", "Title"}}}, "", "alpha"},
      {{{"Title"}, {{"Name", "Title"}}}, "", ""},
      {{{"Name"}, {{"Name", "Title"}}}, "", "alpha"},
      {{{"Name"}, {}}, "", ""},
  };
  for (const Case& c : cases) {
    Titled target = Mapper::Map<Titled>(source, c.Option);
    EXPECT_EQ(target.Name, c.Name);
    EXPECT_EQ(target.Title, c.Title);
  }
}

TEST(Mapper, MisfitsFailWithACastErrorAfterTheMembersBefore) {
  Counted source{"alpha", 3};
  Titled target;
  // Name is described before Count and is already copied when Count fails. The target is not
  // rolled back: it keeps "alpha" beside its old -1.
  EXPECT_THROW(Mapper::MapInto(source, target), InvalidCastException);
  EXPECT_EQ(target.Name, "alpha");
  EXPECT_EQ(target.Count, -1);
  EXPECT_THROW(Mapper::Map<Counted>(Twice{}), ArgumentException);
}

TEST(Mapper, NullAndSimpleSourcesMapToThemselves) {
  EXPECT_EQ(Mapper::Map<int32_t>(5), 5);
  EXPECT_EQ(Mapper::Map<std::string>(std::string("text")), "text");
  // A simple value is handed through only if it already has the target type; it is not converted
  // to text.
  EXPECT_THROW(Mapper::Map<std::string>(5), InvalidCastException);
  EXPECT_EQ(Mapper::Map<std::shared_ptr<Part>>(std::shared_ptr<Part>()), nullptr);

  auto shared = Mapper::Map<std::shared_ptr<Counted>>(std::make_shared<Counted>(Counted{"x", 1}));
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->Name, "x");

  EXPECT_TRUE(Mapper::Map(Value(), TypeOf<Counted>()).IsNull());
  // The boxed form returns a simple value as it is, whatever type was asked for, so the result
  // still holds an int32_t and not a Counted. Callers must not assume the requested type.
  EXPECT_EQ(Mapper::Map(Value(int32_t{5}), TypeOf<Counted>()).As<int32_t>(), 5);
  EXPECT_EQ(Mapper::Map(Value(Named{"boxed", 2}), TypeOf<Titled>()).As<Titled>().Name, "boxed");
  EXPECT_EQ(Mapper::Map<Titled>(Value(Named{"typed", 2})).Name, "typed");
  // The target is made before the source is looked at.
  EXPECT_THROW(Mapper::Map(Value(), TypeOf<void>()), NotSupportedException);
}

TEST(Mapper, ListsKeepTheirOrderAndAsyncFormsGiveTheSame) {
  const std::vector<Named> list{{"a", 1}, {"b", 2}, {"c", 3}};
  auto mapped = Mapper::MapList<Titled>(list);
  ASSERT_EQ(mapped.size(), 3u);
  EXPECT_EQ(mapped[2].Name, "c");
  EXPECT_TRUE(Mapper::MapList<Titled>(std::vector<Named>{}).empty());
  // Boxed elements are unpacked one by one, so a list of Value maps like a list of Named.
  EXPECT_EQ(Mapper::MapList<Titled>(std::vector<Value>{Value(list[1])})[0].Name, "b");

  EXPECT_EQ(Mapper::MapListAsync<Titled>(list).Get()[1].Name, "b");
  EXPECT_EQ(Mapper::MapAsync<Titled>(list[0], {{}, {{"Name", "Title"}}}).Get().Title, "a");
  EXPECT_EQ(Mapper::MapAsync(Value(list[0]), TypeOf<Titled>()).Get().As<Titled>().Name, "a");
}

TEST(ExpressionMapper, CopiesMatchingMembersAndRefusesMissingOrMistypedOnes) {
  Ab ab;
  ab.A = 4;
  ab.B = "b";
  // The extra parentheses keep the macro from splitting its arguments at the comma between the
  // template arguments.
  EXPECT_EQ((ExpressionMapper::Trans<Ab, OnlyA>(ab).A), 4);
  // The check goes by the target's members: B has no source in OnlyA, so this fails, while the
  // surplus B in the other direction did no harm.
  EXPECT_THROW((ExpressionMapper::Trans<OnlyA, Ab>(OnlyA{4})), ArgumentException);
  // Nothing was kept for the failed pair, so it fails again rather than copying half.
  EXPECT_THROW((ExpressionMapper::Trans<OnlyA, Ab>(OnlyA{4})), ArgumentException);
  // An int64_t is refused for an int32_t even though 4 would fit; types are compared, not values.
  EXPECT_THROW((ExpressionMapper::Trans<WrongA, OnlyA>(WrongA{4})), ArgumentException);
}

TEST(ExpressionMapper, FirstUseFromManyThreadsBuildsOnePlan) {
  std::vector<std::thread> threads;
  // Sized before the threads start and never resized, so each thread writes an element of its own
  // and needs no lock.
  std::vector<int32_t> seen(8);
  for (size_t t = 0; t < seen.size(); ++t) {
    threads.emplace_back(
        [&, t] { seen[t] = ExpressionMapper::Trans<OnlyA, OnlyA>(OnlyA{static_cast<int32_t>(t)}).A; });
  }
  // All threads must be joined before seen is read. Each result has to equal its own index, so a
  // plan that mixed up values between threads would show here.
  for (auto& thread : threads) thread.join();
  for (size_t t = 0; t < seen.size(); ++t) EXPECT_EQ(seen[t], static_cast<int32_t>(t));
}
