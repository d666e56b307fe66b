/*
 * Turns objects into length-prefixed binary values and back, guided by their TypeInfo. On first
 * use a class or structure gets a Plan from PlanCache, holding its converter or its members;
 * Writer and Reader both work from that plan, so the names written are the names looked up. Writer
 * descends recursively and adds up the bytes it wrote, while Reader narrows a span payload by
 * payload and moves a position past what it took. Writer and Reader objects live for one call; the
 * plan cache is what calls share. A converter has to be registered before its type is first used.
 */
#include <corvane/buffers/serialization/FastBinaryFormatter.h>

#include <algorithm>
#include <cstring>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <corvane/buffers/Utf8.h>
#include <corvane/buffers/Version.h>
#include <corvane/buffers/serialization/EmptyValue.h>

namespace Corvane {

namespace {

constexpr const char* kBadFrame = "Fast反序列化数据流解析错误。";
constexpr const char* kUnknownPrimitive = "未知基础类型";
constexpr const char* kBadLength = "Fast数据的长度超出了所在数据的范围。";
constexpr const char* kTooDeep = "Fast数据的嵌套层次过深。";
constexpr const char* kDuplicateKey = "Fast数据中的字典含有重复的键。";
constexpr size_t kMaxNameBytes = 255;
constexpr size_t kLengthBytes = 4;

// Stores a version as four consecutive int32 values, 16 bytes of payload. Write returns that
// payload size alone: Writer::Composite reserves the length in front and checks it against this
// count.
class VersionFastBinaryConverter final : public FastBinaryConverter<Version> {
 public:
  Version Read(std::span<const uint8_t> payload) const override {
    const auto& order = CorvaneBitConverter::Default();
    return Version{order.ToInt32(payload, 0), order.ToInt32(payload, 4), order.ToInt32(payload, 8),
                   order.ToInt32(payload, 12)};
  }
  int32_t Write(ByteBlock& block, const Version& value) const override {
    block.Write(value.Major).Write(value.Minor).Write(value.Build).Write(value.Revision);
    return 16;
  }
};

struct PlanMember {
  const MemberInfo* info;
  std::string prefix;     // the encoded name: its length byte, then its UTF-8 bytes
  bool shadowed = false;  // a field whose name a property takes for reading
};

// What FastBinary needs of one class or structure, worked out once per type.
struct Plan {
  std::shared_ptr<const IFastBinaryConverter> converter;
  std::vector<PlanMember> members;  // write order: selected fields, then selected properties
  std::unordered_map<std::string_view, const MemberInfo*> byName;  // a property wins over a field
};

bool SelectedField(const MemberInfo& field) {
  return !field.Attributes().Has<FastNonSerializedAttribute>();
}

// FastSerializedAttribute decides first, so it selects a property that lacks an accessor or also
// carries FastNonSerializedAttribute. Without it a property needs to be readable and writable.
bool SelectedProperty(const MemberInfo& property) {
  if (property.Attributes().Has<FastSerializedAttribute>()) return true;
  return property.CanRead() && property.CanWrite() &&
         !property.Attributes().Has<FastNonSerializedAttribute>();
}

// A converter passed in takes precedence over the one in the type's FastConverterAttribute.
// Members are collected even when there is a converter, though both Composite methods then return
// before looking at them.
std::unique_ptr<Plan> BuildPlan(const TypeInfo& type, std::shared_ptr<const IFastBinaryConverter> converter) {
  auto plan = std::make_unique<Plan>();
  plan->converter = std::move(converter);
  if (!plan->converter) {
    if (const auto* attribute = type.Attributes().Get<FastConverterAttribute>())
      plan->converter = attribute->Converter;
  }
  auto add = [&](const MemberInfo& member) {
    std::string prefix;
    // An overlong name leaves the prefix empty instead of throwing, so the type can still be
    // planned and read; the exception comes when Writer::Composite reaches the member. An empty
    // name is no such case, as its prefix is one zero byte.
    if (member.Name().size() <= kMaxNameBytes)
      prefix = static_cast<char>(member.Name().size()) + member.Name();
    plan->members.push_back({&member, std::move(prefix)});
  };
  for (const auto& field : type.Fields()) {
    if (SelectedField(field)) add(field);
  }
  for (const auto& property : type.Properties()) {
    if (SelectedProperty(property)) add(property);
  }
  // Fields go in first, then properties overwrite them. With a field and a property both named Id,
  // byName leads to the property and the field becomes shadowed, yet both stay in members and both
  // are written.
  for (const auto& member : plan->members) {
    if (member.info->IsField()) plan->byName.try_emplace(member.info->Name(), member.info);
  }
  for (const auto& member : plan->members) {
    if (!member.info->IsField()) plan->byName[member.info->Name()] = member.info;
  }
  for (auto& member : plan->members) member.shadowed = plan->byName.at(member.info->Name()) != member.info;
  return plan;
}

// The process-wide plans; they are added and never removed, so a plan pointer stays valid.
class PlanCache {
 public:
  static PlanCache& Instance() {
    // Allocated once and never deleted, so the plans also outlast static destructors that still
    // serialize.
    static auto* cache = new PlanCache();
    return *cache;
  }

  const Plan& Get(const TypeInfo& type) {
    {
      std::shared_lock lock(m_mutex);
      auto found = m_plans.find(&type);
      if (found != m_plans.end()) return *found->second;
    }
    // Built without the lock, so other threads go on reading. Two threads may build the same plan;
    // try_emplace keeps the first and both get that one. The unique_ptr in the map keeps a plan's
    // address fixed when the table rehashes.
    auto plan = BuildPlan(type, nullptr);
    std::unique_lock lock(m_mutex);
    return *m_plans.try_emplace(&type, std::move(plan)).first->second;
  }

  void AddConverter(const TypeInfo& type, std::shared_ptr<const IFastBinaryConverter> converter) {
    auto plan = BuildPlan(type, std::move(converter));
    std::unique_lock lock(m_mutex);
    // Keeps a plan that is already there: replacing it would destroy one that other threads may
    // hold by reference.
    m_plans.try_emplace(&type, std::move(plan));
  }

 private:
  PlanCache() { AddConverter(TypeOf<Version>(), std::make_shared<const VersionFastBinaryConverter>()); }

  std::shared_mutex m_mutex;
  std::unordered_map<const TypeInfo*, std::unique_ptr<Plan>> m_plans;
};

// Counts one nesting level for as long as it lives. Lists, dictionaries and objects take one level
// in both directions; boxed, optional and pointer values add none of their own.
class DepthGuard {
 public:
  explicit DepthGuard(int& depth) : m_depth(depth) {
    if (++m_depth > FastBinaryFormatter::kMaxDepth) {
      // A constructor that throws gets no destructor call, so the level is given back here. With a
      // limit of 128, the 129th nested guard raises the count to 129, restores 128 and throws.
      --m_depth;
      throw FormatException(kTooDeep);
    }
  }
  ~DepthGuard() { --m_depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& m_depth;
};

// Writes values at the block's position. The returned int32 counts the bytes written including the
// length, so a container can add up its parts; Sequence and Dictionary return the payload alone,
// because Counted adds the length for them.
class Writer {
 public:
  explicit Writer(ByteBlock& block) : m_block(block) {}

  int32_t Value(const TypeInfo& type, const void* value) {
    switch (type.Kind()) {
      case TypeKind::Bool:
      case TypeKind::UInt8:
        return Fixed(value, 1);
      case TypeKind::Int8: {
        auto widened = static_cast<int16_t>(*static_cast<const int8_t*>(value));
        return Fixed(&widened, 2);
      }
      case TypeKind::Int16:
      case TypeKind::UInt16:
      case TypeKind::Char:
        return Number(value, 2);
      case TypeKind::Int32:
      case TypeKind::UInt32:
      case TypeKind::Float32:
        return Number(value, 4);
      case TypeKind::Int64:
      case TypeKind::UInt64:
      case TypeKind::Float64:
        return Number(value, 8);
      case TypeKind::String: {
        const auto& text = *static_cast<const std::string*>(value);
        return Bytes({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
      }
      case TypeKind::DateTime: {
        int64_t ticks = static_cast<const DateTime*>(value)->Ticks;
        return Number(&ticks, 8);
      }
      case TypeKind::TimeSpan:
        return Empty();
      case TypeKind::Enum:
        return Enumeration(type, value);
      case TypeKind::Bytes:
        return Bytes(*static_cast<const std::vector<uint8_t>*>(value));
      case TypeKind::Optional:
      case TypeKind::Pointer: {
        const void* held = type.Optional()->Get(value);
        // The optional itself leaves no trace: the held value is written in its place. An optional
        // holding an empty string therefore gives the same four zero bytes as an empty optional.
        return held ? Value(*type.ElementType(), held) : Empty();
      }
      case TypeKind::Object: {
        const auto& boxed = *static_cast<const Corvane::Value*>(value);
        return boxed.HasValue() ? Value(*boxed.Type(), boxed.Data()) : Empty();
      }
      case TypeKind::List:
      case TypeKind::Array:
        return Counted([&] { return Sequence(type, value); });
      case TypeKind::Dictionary:
        return Counted([&] { return Dictionary(type, value); });
      case TypeKind::Class:
      case TypeKind::Struct:
        return Composite(PlanCache::Instance().Get(type), value);
      default:
        throw CorvaneException(kUnknownPrimitive);
    }
  }

 private:
  int32_t Empty() {
    m_block.Write(int32_t{0});
    return kLengthBytes;
  }

  int32_t Fixed(const void* value, int32_t width) {
    uint8_t bytes[kLengthBytes + 8];
    CorvaneBitConverter::Default().Put(width, bytes);
    std::memcpy(bytes + kLengthBytes, value, static_cast<size_t>(width));
    m_block.Write(std::span<const uint8_t>(bytes, kLengthBytes + static_cast<size_t>(width)));
    return width + static_cast<int32_t>(kLengthBytes);
  }

  int32_t Number(const void* value, int32_t width) {
    uint8_t bytes[8];
    std::memcpy(bytes, value, static_cast<size_t>(width));
    if (!CorvaneBitConverter::Default().IsSameOfSet()) std::reverse(bytes, bytes + width);
    return Fixed(bytes, width);
  }

  // The widths must match Reader::Enumeration, since the payload does not say which was used. An
  // underlying type without a case of its own, such as UInt16, takes 8 bytes.
  int32_t Enumeration(const TypeInfo& type, const void* value) {
    int64_t number = type.ToInt64(value);
    switch (type.ElementType()->Kind()) {
      case TypeKind::UInt8: {
        auto narrow = static_cast<uint8_t>(number);
        return Fixed(&narrow, 1);
      }
      case TypeKind::Int16: {
        auto narrow = static_cast<int16_t>(number);
        return Number(&narrow, 2);
      }
      case TypeKind::Int32: {
        auto narrow = static_cast<int32_t>(number);
        return Number(&narrow, 4);
      }
      case TypeKind::UInt64:
        // Reader takes the 8 bytes back as int64, where a larger number would arrive negative.
        if (*static_cast<const uint64_t*>(value) > static_cast<uint64_t>(INT64_MAX)) {
          throw OverflowException("枚举值超出了Int64的范围。");
        }
        [[fallthrough]];
      default:
        return Number(&number, 8);
    }
  }

  int32_t Bytes(std::span<const uint8_t> bytes) {
    if (bytes.size() > static_cast<size_t>(INT32_MAX))
      throw ArgumentOutOfRangeException("数据过长。", "value");
    m_block.Write(static_cast<int32_t>(bytes.size()));
    m_block.Write(bytes);
    return static_cast<int32_t>(bytes.size() + kLengthBytes);
  }

  // Reserves the length, writes the payload, then fills the length in.
  template <class WritePayload>
  int32_t Counted(WritePayload write) {
    DepthGuard depth(m_depth);
    int64_t start = m_block.Position();
    m_block.Write(int32_t{0});
    int32_t length = write();
    int64_t end = m_block.Position();
    // A converter reports its own count; a wrong one would shift every value after it.
    if (length != end - start - static_cast<int64_t>(kLengthBytes)) {
      throw InvalidOperationException("写入的数据长度与报告的长度不一致。");
    }
    // The size is known only after the nested values are written, hence the way back to the
    // reserved slot. Position must then return to the end, or the next value would overwrite this
    // one.
    m_block.SetPosition(start);
    m_block.Write(length);
    m_block.SetPosition(end);
    return length + static_cast<int32_t>(kLengthBytes);
  }

  // The payload is the count followed by the items. For the int32 list {5, 6} that is 4 + 8 + 8 =
  // 20 bytes, and the length from Counted makes 24 in the block.
  int32_t Sequence(const TypeInfo& type, const void* value) {
    const ListOps& list = *type.List();
    const TypeInfo& element = *type.ElementType();
    auto count = static_cast<uint32_t>(list.Count(value));
    m_block.Write(count);
    struct Context {
      Writer* writer;
      const TypeInfo* element;
      const Plan* plan;  // looked up once for a list of objects
      int64_t size;
    } context{this, &element, nullptr, kLengthBytes};
    if (element.Kind() == TypeKind::Class || element.Kind() == TypeKind::Struct) {
      context.plan = &PlanCache::Instance().Get(element);
    }
    list.ForEach(value, &context, [](void* raw, const void* item) {
      auto* c = static_cast<Context*>(raw);
      c->size += c->plan ? c->writer->Composite(*c->plan, item) : c->writer->Value(*c->element, item);
    });
    // Summed in 64 bits: a total beyond INT32_MAX changes in this cast, differs from the distance
    // Counted measures and ends in its exception.
    return static_cast<int32_t>(context.size);
  }

  int32_t Dictionary(const TypeInfo& type, const void* value) {
    const MapOps& map = *type.Map();
    auto count = static_cast<uint32_t>(map.Count(value));
    m_block.Write(count);
    struct Context {
      Writer* writer;
      const TypeInfo* key;
      const TypeInfo* mapped;
      int64_t size;
    } context{this, type.KeyType(), type.MappedType(), kLengthBytes};
    map.ForEach(value, &context, [](void* raw, const void* key, const void* mapped) {
      auto* c = static_cast<Context*>(raw);
      c->size += c->writer->Value(*c->key, key);
      c->size += c->writer->Value(*c->mapped, mapped);
    });
    return static_cast<int32_t>(context.size);
  }

  // A member Id holding an int32 takes 3 bytes of prefix (02 49 64) and 8 of value, so it adds 11
  // to the size. No member count is written; the end of the payload ends the list.
  int32_t Composite(const Plan& plan, const void* value) {
    return Counted([&] {
      // The block stands just past the reserved length here, and the converter has to leave it at
      // the end of its payload, because Counted measures by position.
      if (plan.converter) return plan.converter->Write(m_block, value);
      int64_t size = 0;
      for (const auto& member : plan.members) {
        if (member.prefix.empty()) throw CorvaneException("属性名：" + member.info->Name() + "超长");
        m_block.WriteString(member.prefix);
        size += static_cast<int64_t>(member.prefix.size()) + MemberValue(*member.info, value);
      }
      return static_cast<int32_t>(size);
    });
  }

  int32_t MemberValue(const MemberInfo& member, const void* instance) {
    if (const void* field = member.Address(instance)) return Value(member.Type(), field);
    Corvane::Value temporary = member.Type().CreateValue();
    member.Get(instance, temporary.Data());
    return Value(member.Type(), temporary.Data());
  }

  ByteBlock& m_block;
  int m_depth = 0;
};

// Decodes from spans that only shrink: a nested value sees its own payload, not its neighbours'
// bytes. A position stays at or below the size of its span, which the unsigned subtractions rely
// on.
class Reader {
 public:
  // Reads the value at `at` of `parent` into `target` and moves `at` past it.
  void Value(std::span<const uint8_t> parent, size_t& at, const TypeInfo& type, void* target) {
    auto payload = Take(parent, at);
    // Payload relies on this branch: it reads payload[0] for Bool and UInt8 without a size check.
    if (payload.empty()) {
      Empty(type, target);
    } else {
      Payload(payload, type, target);
    }
  }

 private:
  // The payload of the value at `at`, checked to lie inside `parent`; `at` moves past it.
  static std::span<const uint8_t> Take(std::span<const uint8_t> parent, size_t& at) {
    if (parent.size() - at < kLengthBytes) throw FormatException(kBadLength);
    int32_t length = CorvaneBitConverter::Default().Get<int32_t>(parent.data() + at);
    at += kLengthBytes;
    // The sign is tested before the cast, and the length is compared with the bytes left instead
    // of being added to `at`, so nothing can wrap. With 10 bytes and a value starting at 0, a
    // length of 7 fails because 6 remain.
    if (length < 0 || static_cast<size_t>(length) > parent.size() - at) throw FormatException(kBadLength);
    auto payload = parent.subspan(at, static_cast<size_t>(length));
    at += payload.size();
    return payload;
  }

  void ObjectValue(std::span<const uint8_t> parent, size_t& at, const TypeInfo& type, const Plan& plan,
                   void* target) {
    auto payload = Take(parent, at);
    if (payload.empty()) {
      Empty(type, target);
    } else {
      Composite(payload, plan, target);
    }
  }
  static void Empty(const TypeInfo& type, void* target) { SetEmpty(type, target); }

  template <class T>
  static T Number(std::span<const uint8_t> payload) {
    // Only too short a payload fails. A longer one is accepted and its first sizeof(T) bytes
    // count, so an 8-byte payload read as int32 yields a value from the first four.
    if (payload.size() < sizeof(T)) throw FormatException(kBadLength);
    return CorvaneBitConverter::Default().Get<T>(payload.data());
  }

  template <class T>
  static void Store(void* target, std::span<const uint8_t> payload) {
    *static_cast<T*>(target) = Number<T>(payload);
  }

  void Payload(std::span<const uint8_t> payload, const TypeInfo& type, void* target) {
    switch (type.Kind()) {
      case TypeKind::Bool:
        *static_cast<bool*>(target) = payload[0] != 0;
        return;
      case TypeKind::UInt8:
        *static_cast<uint8_t*>(target) = payload[0];
        return;
      case TypeKind::Int8:
        *static_cast<int8_t*>(target) = static_cast<int8_t>(Number<int16_t>(payload));
        return;
      case TypeKind::Int16:
        return Store<int16_t>(target, payload);
      case TypeKind::UInt16:
        return Store<uint16_t>(target, payload);
      case TypeKind::Char:
        return Store<char16_t>(target, payload);
      case TypeKind::Int32:
        return Store<int32_t>(target, payload);
      case TypeKind::UInt32:
        return Store<uint32_t>(target, payload);
      case TypeKind::Float32:
        return Store<float>(target, payload);
      case TypeKind::Int64:
        return Store<int64_t>(target, payload);
      case TypeKind::UInt64:
        return Store<uint64_t>(target, payload);
      case TypeKind::Float64:
        return Store<double>(target, payload);
      case TypeKind::String:
        *static_cast<std::string*>(target) =
            Utf8::Decode(std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()));
        return;
      case TypeKind::DateTime:
        *static_cast<DateTime*>(target) = DateTime{Number<int64_t>(payload), DateTimeKind::Unspecified};
        return;
      case TypeKind::TimeSpan:
        *static_cast<TimeSpan*>(target) = TimeSpan::zero();  // written empty; any content is not ours
        return;
      case TypeKind::Enum:
        return Enumeration(payload, type, target);
      case TypeKind::Bytes:
        static_cast<std::vector<uint8_t>*>(target)->assign(payload.begin(), payload.end());
        return;
      case TypeKind::Optional:
      case TypeKind::Pointer:
        return Payload(payload, *type.ElementType(), type.Optional()->Emplace(target));
      case TypeKind::Object:
        // No type travels, so an untyped member keeps the raw payload.
        *static_cast<Corvane::Value*>(target) =
            Corvane::Value(std::vector<uint8_t>(payload.begin(), payload.end()));
        return;
      case TypeKind::List:
      case TypeKind::Array:
        return Sequence(payload, type, target);
      case TypeKind::Dictionary:
        return Dictionary(payload, type, target);
      case TypeKind::Class:
      case TypeKind::Struct:
        return Composite(payload, PlanCache::Instance().Get(type), target);
      default:
        throw CorvaneException("未定义的类型：" + type.FullName());
    }
  }

  static void Enumeration(std::span<const uint8_t> payload, const TypeInfo& type, void* target) {
    switch (type.ElementType()->Kind()) {
      case TypeKind::UInt8:
        return type.FromInt64(target, payload[0]);
      case TypeKind::Int16:
        return type.FromInt64(target, Number<int16_t>(payload));
      case TypeKind::Int32:
        return type.FromInt64(target, Number<int32_t>(payload));
      default:
        return type.FromInt64(target, Number<int64_t>(payload));
    }
  }

  static uint32_t Count(std::span<const uint8_t> payload, size_t minimumItemBytes) {
    // Number has already refused payloads under four bytes, so the subtraction below cannot wrap.
    // A 20-byte payload leaves 16 for items: at most 4 list items of 4 bytes, or 2 dictionary
    // pairs of 8.
    uint32_t count = Number<uint32_t>(payload);
    // The peer chooses this count, so check it against the bytes left before reserving.
    if (count > (payload.size() - kLengthBytes) / minimumItemBytes) throw FormatException(kBadLength);
    return count;
  }

  void Sequence(std::span<const uint8_t> payload, const TypeInfo& type, void* target) {
    DepthGuard depth(m_depth);
    const ListOps& list = *type.List();
    const TypeInfo& element = *type.ElementType();
    uint32_t count = Count(payload, kLengthBytes);
    size_t at = kLengthBytes;
    if (type.Kind() == TypeKind::Array) {
      // An array's storage is fixed: more items than it has are refused, fewer leave the remaining
      // elements as they were.
      if (count > list.Count(target)) throw FormatException(kBadLength);
      for (uint32_t i = 0; i < count; ++i) Value(payload, at, element, list.At(target, i));
      return;
    }
    list.Clear(target);
    list.Reserve(target, count);
    if (element.Kind() == TypeKind::Class || element.Kind() == TypeKind::Struct) {
      const Plan& plan = PlanCache::Instance().Get(element);
      for (uint32_t i = 0; i < count; ++i) ObjectValue(payload, at, element, plan, list.Append(target));
      return;
    }
    for (uint32_t i = 0; i < count; ++i) Value(payload, at, element, list.Append(target));
  }

  void Dictionary(std::span<const uint8_t> payload, const TypeInfo& type, void* target) {
    DepthGuard depth(m_depth);
    const MapOps& map = *type.Map();
    uint32_t count = Count(payload, 2 * kLengthBytes);
    map.Clear(target);
    struct Context {
      Reader* reader;
      std::span<const uint8_t> payload;
      size_t* at;
      const TypeInfo* key;
      const TypeInfo* mapped;
    };
    size_t at = kLengthBytes;
    Context context{this, payload, &at, type.KeyType(), type.MappedType()};
    for (uint32_t i = 0; i < count; ++i) {
      // A null key drops its pair; for text keys an empty payload is the empty key.
      if (type.KeyType()->Kind() != TypeKind::String && KeyIsNull(payload, at)) {
        // Steps over the key's zero length, then over the whole value. The dropped pair still uses
        // up one round of the count. An int32 key of 0 is not dropped, as its length is 4.
        at += kLengthBytes;
        SkipValue(payload, at);
        continue;
      }
      bool added = map.Emplace(target, &context, [](void* raw, void* key, void* mapped) {
        auto* c = static_cast<Context*>(raw);
        c->reader->Value(c->payload, *c->at, *c->key, key);
        c->reader->Value(c->payload, *c->at, *c->mapped, mapped);
      });
      if (!added) throw FormatException(kDuplicateKey);
    }
  }

  static bool KeyIsNull(std::span<const uint8_t> payload, size_t at) {
    return payload.size() - at >= kLengthBytes &&
           CorvaneBitConverter::Default().Get<int32_t>(payload.data() + at) == 0;
  }

  static void SkipValue(std::span<const uint8_t> parent, size_t& at) { Take(parent, at); }

  // Members absent from the payload are not touched, so they keep what target already held. When a
  // name arrives twice, the later value is stored over the earlier one.
  void Composite(std::span<const uint8_t> payload, const Plan& plan, void* target) {
    DepthGuard depth(m_depth);
    if (plan.converter) return plan.converter->Read(payload, target);
    if (payload.size() < kLengthBytes) return;
    size_t at = 0;
    size_t expected = 0;  // members usually arrive in the writer's order
    while (at < payload.size()) {
      size_t nameLength = payload[at++];
      if (nameLength > payload.size() - at) throw FormatException(kBadLength);
      std::string_view name(reinterpret_cast<const char*>(payload.data() + at), nameLength);
      at += nameLength;
      const MemberInfo* member = nullptr;
      // Comparing with the next planned member avoids the hash lookup in the usual case; expected
      // moves only on a hit, so an unknown name in between does not break the sequence. Shadowed
      // members must not be taken here: when a field and a property share the name Id, both
      // written values go to the property.
      if (expected < plan.members.size() && plan.members[expected].info->Name() == name &&
          !plan.members[expected].shadowed) {
        member = plan.members[expected++].info;
      } else if (auto found = plan.byName.find(name); found != plan.byName.end()) {
        member = found->second;
      }
      if (member == nullptr) {
        SkipValue(payload, at);
      } else {
        Member(payload, at, *member, target);
      }
    }
  }

  // With a null address the value is decoded into a temporary first; SetMove runs only once
  // decoding has succeeded, so an exception leaves that member unset.
  void Member(std::span<const uint8_t> payload, size_t& at, const MemberInfo& member, void* instance) {
    if (void* field = member.Address(instance)) return Value(payload, at, member.Type(), field);
    Corvane::Value temporary = member.Type().CreateValue();
    Value(payload, at, member.Type(), temporary.Data());
    member.SetMove(instance, temporary.Data());
  }

  int m_depth = 0;
};

}  // namespace

// Position 1 leaves room for the marker byte, which is set after the value. If writing throws,
// neither the marker nor SetLength is reached, though the block has already been written to.
void FastBinaryFormatter::Serialize(ByteBlock& block, const TypeInfo& type, const void* graph) {
  block.SetPosition(1);
  Writer(block).Value(type, graph);
  block.Buffer()[0] = 1;
  block.SetLength(block.Position());
}

int32_t FastBinaryFormatter::WriteValue(ByteBlock& block, const TypeInfo& type, const void* value) {
  return Writer(block).Value(type, value);
}

void FastBinaryFormatter::ReadValue(std::span<const uint8_t> data, const TypeInfo& type, void* target) {
  size_t at = 0;
  Reader().Value(data, at, type, target);
}

void FastBinaryFormatter::Deserialize(std::span<const uint8_t> data, int64_t offset, const TypeInfo& type,
                                      void* target) {
  // The sign is checked before the conversion to unsigned, and the bound before the byte is read.
  // After that, offset + 1 is at most data.size(), which Take requires of its position.
  if (offset < 0 || static_cast<uint64_t>(offset) >= data.size() || data[static_cast<size_t>(offset)] != 1) {
    throw FormatException(kBadFrame);
  }
  auto at = static_cast<size_t>(offset) + 1;
  Reader().Value(data, at, type, target);
}

Value FastBinaryFormatter::Deserialize(std::span<const uint8_t> data, int64_t offset, const TypeInfo& type) {
  Value value = type.CreateValue();
  Deserialize(data, offset, type, value.Data());
  return value;
}

void FastBinaryFormatter::AddFastBinaryConverter(const TypeInfo& type,
                                                 std::shared_ptr<const IFastBinaryConverter> converter) {
  PlanCache::Instance().AddConverter(type, std::move(converter));
}

}  // namespace Corvane
