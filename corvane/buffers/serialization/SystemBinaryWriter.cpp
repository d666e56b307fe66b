#include <bit>
#include <cstring>
#include <unordered_map>

#include <corvane/buffers/Utf8.h>
#include <corvane/buffers/serialization/EmptyValue.h>
#include <corvane/buffers/serialization/JsonWalk.h>
#include <corvane/buffers/serialization/SystemBinaryFormatter.h>
#include <corvane/buffers/serialization/SystemBinaryRecords.h>

namespace Corvane {

using namespace SystemBinary;

namespace {

static_assert(std::endian::native == std::endian::little,
              "the stream's numbers are copied as they lie in memory");

constexpr const char* kTooDeep = "系统二进制数据的嵌套层次过深。";

[[noreturn]] void Unsupported(const TypeInfo& type) {
  throw NotSupportedException("系统二进制格式不支持类型“" + type.FullName() + "”。");
}

bool IsPrimitive(const TypeInfo& type) {
  return PrimitiveOf(type.Kind()).has_value();
}

// Optionals and pointers of primitives travel boxed, in the slots of general objects.
bool IsBoxedPrimitive(const TypeInfo& type) {
  return (type.Kind() == TypeKind::Optional || type.Kind() == TypeKind::Pointer) &&
         IsPrimitive(*type.ElementType());
}

bool IsSequence(const TypeInfo& type) {
  return type.Kind() == TypeKind::List || type.Kind() == TypeKind::Array || type.Kind() == TypeKind::Bytes;
}

// Where a slot of a member or array element stands and what it says of its values.
struct Slot {
  BinaryType kind = BinaryType::Object;
  PrimitiveType primitive = PrimitiveType::Int32;
  std::string className;
  int32_t libraryId = 0;
};

class Writer {
 public:
  std::vector<uint8_t> Stream(const TypeInfo& type, const void* value) {
    Byte(RecordType::SerializedStreamHeader);
    Int32(kRootId);
    Int32(kHeaderId);
    Int32(kMajorVersion);
    Int32(kMinorVersion);
    Root(type, value);
    Byte(RecordType::MessageEnd);
    return std::move(m_out);
  }

 private:
  template <class E>
  void Byte(E value) {
    m_out.push_back(static_cast<uint8_t>(value));
  }
  template <class T>
  void Raw(T value) {
    const size_t at = m_out.size();
    m_out.resize(at + sizeof(T));
    std::memcpy(m_out.data() + at, &value, sizeof(T));  // the format is little endian, as this machine is
  }
  void Int32(int32_t value) { Raw(value); }

  void Text(std::string_view text) {
    std::string decoded;
    if (!Utf8::IsValid(text)) {
      decoded = Utf8::Decode(text);
      text = decoded;
    }
    if (text.size() > static_cast<size_t>(INT32_MAX)) throw NotSupportedException("文本过长。");
    // The length in 7-bit groups, low group first.
    auto length = static_cast<uint32_t>(text.size());
    do {
      uint8_t group = length & 0x7F;
      length >>= 7;
      m_out.push_back(length != 0 ? group | 0x80 : group);
    } while (length != 0);
    m_out.insert(m_out.end(), text.begin(), text.end());
  }

  void PrimitiveValue(const TypeInfo& type, const void* value) {
    switch (type.Kind()) {
      case TypeKind::Bool:
        return Byte(*static_cast<const bool*>(value) ? 1 : 0);
      case TypeKind::Char: {
        // UTF-8; a lone surrogate has no form there and becomes U+FFFD.
        std::string text;
        Utf8::Append(*static_cast<const char16_t*>(value), text);
        m_out.insert(m_out.end(), text.begin(), text.end());
        return;
      }
      case TypeKind::Int8:
      case TypeKind::UInt8:
        return Byte(static_cast<uint8_t>(type.ToInt64(value)));
      case TypeKind::Int16:
      case TypeKind::UInt16:
        return Raw(static_cast<uint16_t>(type.ToInt64(value)));
      case TypeKind::Int32:
      case TypeKind::UInt32:
        return Raw(static_cast<uint32_t>(type.ToInt64(value)));
      case TypeKind::Int64:
      case TypeKind::UInt64:
        return Raw(static_cast<uint64_t>(type.ToInt64(value)));
      case TypeKind::Float32:
        return Raw(*static_cast<const float*>(value));
      case TypeKind::Float64:
        return Raw(*static_cast<const double*>(value));
      case TypeKind::TimeSpan:
        return Raw(static_cast<const TimeSpan*>(value)->count());
      case TypeKind::DateTime: {
        const auto& date = *static_cast<const DateTime*>(value);
        return Raw(static_cast<uint64_t>(date.Ticks) | (static_cast<uint64_t>(date.Kind) << kKindShift));
      }
      default:
        Unsupported(type);
    }
  }

  // The root: a primitive travels as its boxed system class.
  void Root(const TypeInfo& type, const void* value) {
    auto [runtime, held] = HeldValue(type, value);
    if (runtime == nullptr) return Byte(RecordType::ObjectNull);
    if (auto primitive = PrimitiveOf(runtime->Kind())) return BoxedPrimitive(*runtime, held, *primitive);
    Record(*runtime, held, 0, kRootId);
  }

  void BoxedPrimitive(const TypeInfo& type, const void* value, PrimitiveType primitive) {
    Byte(RecordType::SystemClassWithMembersAndTypes);
    Int32(kRootId);
    Text(SystemName(primitive));
    if (primitive == PrimitiveType::DateTime) {
      const auto& date = *static_cast<const DateTime*>(value);
      Int32(2);
      Text(kDateTicks);
      Text(kDateData);
      Byte(BinaryType::Primitive);
      Byte(BinaryType::Primitive);
      Byte(PrimitiveType::Int64);
      Byte(PrimitiveType::UInt64);
      Raw(date.Ticks);
      return PrimitiveValue(type, value);
    }
    Int32(1);
    Text(primitive == PrimitiveType::TimeSpan ? kTimeSpanTicks : kBoxedValue);
    Byte(BinaryType::Primitive);
    Byte(primitive);
    PrimitiveValue(type, value);
  }

  // A value in a slot that holds records: null, text, a boxed primitive, an array or a class.
  void Record(const TypeInfo& type, const void* value, int depth, int32_t id = 0) {
    if (depth > SystemBinaryFormatter::kMaxDepth) throw FormatException(kTooDeep);
    auto [runtime, held] = HeldValue(type, value);
    if (runtime == nullptr) return Byte(RecordType::ObjectNull);
    if (auto primitive = PrimitiveOf(runtime->Kind())) {
      Byte(RecordType::MemberPrimitiveTyped);
      Byte(*primitive);
      return PrimitiveValue(*runtime, held);
    }
    switch (runtime->Kind()) {
      case TypeKind::String:
        Byte(RecordType::BinaryObjectString);
        Int32(id != 0 ? id : NewId());
        return Text(*static_cast<const std::string*>(held));
      case TypeKind::Bytes:
      case TypeKind::List:
      case TypeKind::Array:
        return Array(*runtime, held, depth + 1, id != 0 ? id : NewId());
      case TypeKind::Enum:
      case TypeKind::Class:
      case TypeKind::Struct:
        return Class(*runtime, held, depth + 1, id != 0 ? id : NewId());
      default:
        Unsupported(*runtime);
    }
  }

  int32_t NewId() { return m_nextId++; }

  int32_t Library(const std::string& name) {
    auto [where, added] = m_libraries.try_emplace(name, 0);
    if (added) {
      where->second = NewId();
      Byte(RecordType::BinaryLibrary);
      Int32(where->second);
      Text(name);
    }
    return where->second;
  }

  // The slot of a member or element of `type`; writes the libraries it names.
  Slot SlotOf(const TypeInfo& type) {
    if (auto primitive = PrimitiveOf(type.Kind())) return Slot{BinaryType::Primitive, *primitive, {}, 0};
    switch (type.Kind()) {
      case TypeKind::String:
        return Slot{BinaryType::String, {}, {}, 0};
      case TypeKind::Object:
        return Slot{BinaryType::Object, {}, {}, 0};
      case TypeKind::Optional:
      case TypeKind::Pointer:
        if (IsPrimitive(*type.ElementType())) return Slot{BinaryType::Object, {}, {}, 0};
        return SlotOf(*type.ElementType());
      case TypeKind::Bytes:
      case TypeKind::List:
      case TypeKind::Array: {
        const TypeInfo& element = *type.ElementType();
        if (auto primitive = PrimitiveOf(element.Kind()))
          return Slot{BinaryType::PrimitiveArray, *primitive, {}, 0};
        if (element.Kind() == TypeKind::String) return Slot{BinaryType::StringArray, {}, {}, 0};
        if (element.Kind() == TypeKind::Object || IsBoxedPrimitive(element))
          return Slot{BinaryType::ObjectArray, {}, {}, 0};
        const TypeInfo* innermost = Innermost(type);
        std::string name = ArrayName(type);
        if (innermost == nullptr) return Slot{BinaryType::SystemClass, {}, std::move(name), 0};
        return Slot{
            BinaryType::Class, {}, std::move(name), Library(SystemBinaryFormatter::LibraryName(*innermost))};
      }
      case TypeKind::Enum:
      case TypeKind::Class:
      case TypeKind::Struct:
        return Slot{BinaryType::Class,
                    {},
                    SystemBinaryFormatter::TypeName(type),
                    Library(SystemBinaryFormatter::LibraryName(type))};
      default:
        Unsupported(type);
    }
  }

  // The described type at the bottom of nested arrays; null when it is a system type.
  static const TypeInfo* Innermost(const TypeInfo& type) {
    const TypeInfo* element = &type;
    while (IsSequence(*element) || element->Kind() == TypeKind::Optional ||
           element->Kind() == TypeKind::Pointer)
      element = element->ElementType();
    switch (element->Kind()) {
      case TypeKind::Enum:
      case TypeKind::Class:
      case TypeKind::Struct:
        return element;
      default:
        return nullptr;
    }
  }

  static std::string ArrayName(const TypeInfo& type) {
    switch (type.Kind()) {
      case TypeKind::Bytes:
      case TypeKind::List:
      case TypeKind::Array:
        return ArrayName(*type.ElementType()) + "[]";
      case TypeKind::Optional:
      case TypeKind::Pointer:
        return IsPrimitive(*type.ElementType()) ? "System.Object" : ArrayName(*type.ElementType());
      case TypeKind::String:
        return "System.String";
      case TypeKind::Object:
        return "System.Object";
      default:
        if (auto primitive = PrimitiveOf(type.Kind())) return SystemName(*primitive);
        return SystemBinaryFormatter::TypeName(type);
    }
  }

  void SlotInfo(const Slot& slot) {
    switch (slot.kind) {
      case BinaryType::Primitive:
      case BinaryType::PrimitiveArray:
        return Byte(slot.primitive);
      case BinaryType::SystemClass:
        return Text(slot.className);
      case BinaryType::Class:
        Text(slot.className);
        return Int32(slot.libraryId);
      default:
        return;
    }
  }

  void SlotValue(const Slot& slot, const TypeInfo& type, const void* value, int depth) {
    if (slot.kind == BinaryType::Primitive) return PrimitiveValue(type, value);
    Record(type, value, depth);
  }

  void Array(const TypeInfo& type, const void* value, int depth, int32_t id) {
    if (depth > SystemBinaryFormatter::kMaxDepth) throw FormatException(kTooDeep);
    const TypeInfo& element = *type.ElementType();
    size_t count = type.List()->Count(value);
    if (count > static_cast<size_t>(INT32_MAX)) throw NotSupportedException("数组过长。");
    Slot slot = SlotOf(element);
    if (slot.kind == BinaryType::Primitive) {
      Byte(RecordType::ArraySinglePrimitive);
      Int32(id);
      Int32(static_cast<int32_t>(count));
      Byte(slot.primitive);
    } else if (slot.kind == BinaryType::String || slot.kind == BinaryType::Object) {
      Byte(slot.kind == BinaryType::String ? RecordType::ArraySingleString : RecordType::ArraySingleObject);
      Int32(id);
      Int32(static_cast<int32_t>(count));
    } else {
      Byte(RecordType::BinaryArray);
      Int32(id);
      Byte(BinaryArrayType::Single);
      Int32(1);
      Int32(static_cast<int32_t>(count));
      Byte(slot.kind);
      SlotInfo(slot);
    }
    struct Context {
      Writer* writer;
      const Slot* slot;
      const TypeInfo* element;
      int depth;
    } context{this, &slot, &element, depth};
    type.List()->ForEach(value, &context, [](void* raw, const void* item) {
      auto* c = static_cast<Context*>(raw);
      c->writer->SlotValue(*c->slot, *c->element, item, c->depth);
    });
  }

  void Class(const TypeInfo& type, const void* value, int depth, int32_t id) {
    if (depth > SystemBinaryFormatter::kMaxDepth) throw FormatException(kTooDeep);
    if (type.Kind() == TypeKind::Enum) return EnumRecord(type, value, id);
    std::vector<const MemberInfo*> members = ReadWriteMembers(type);
    auto known = m_classes.find(&type);
    if (known != m_classes.end()) {
      Byte(RecordType::ClassWithId);
      Int32(id);
      Int32(known->second.id);
      return MemberValues(members, known->second.slots, value, depth);
    }
    std::vector<Slot> slots;
    slots.reserve(members.size());
    for (const MemberInfo* member : members) slots.push_back(SlotOf(member->Type()));
    int32_t library = Library(SystemBinaryFormatter::LibraryName(type));
    Byte(RecordType::ClassWithMembersAndTypes);
    Int32(id);
    Text(SystemBinaryFormatter::TypeName(type));
    Int32(static_cast<int32_t>(members.size()));
    for (const MemberInfo* member : members) Text(member->Name());
    for (const Slot& slot : slots) Byte(slot.kind);
    for (const Slot& slot : slots) SlotInfo(slot);
    Int32(library);
    const auto& known_slots = m_classes.emplace(&type, Known{id, std::move(slots)}).first->second.slots;
    MemberValues(members, known_slots, value, depth);
  }

  void MemberValues(const std::vector<const MemberInfo*>& members, const std::vector<Slot>& slots,
                    const void* value, int depth) {
    for (size_t i = 0; i < members.size(); ++i) {
      const MemberInfo& member = *members[i];
      if (const void* field = member.Address(value)) {
        SlotValue(slots[i], member.Type(), field, depth);
        continue;
      }
      Corvane::Value scratch = JsonWalk::Scratch(member.Type());
      member.Get(value, scratch.Data());
      SlotValue(slots[i], member.Type(), scratch.Data(), depth);
    }
  }

  void EnumRecord(const TypeInfo& type, const void* value, int32_t id) {
    // An enumeration's underlying type is always one of the integers.
    auto primitive = *PrimitiveOf(type.ElementType()->Kind());  // NOLINT(bugprone-unchecked-optional-access)
    auto known = m_classes.find(&type);
    if (known != m_classes.end()) {
      Byte(RecordType::ClassWithId);
      Int32(id);
      Int32(known->second.id);
      return PrimitiveValue(*type.ElementType(), value);
    }
    int32_t library = Library(SystemBinaryFormatter::LibraryName(type));
    Byte(RecordType::ClassWithMembersAndTypes);
    Int32(id);
    Text(SystemBinaryFormatter::TypeName(type));
    Int32(1);
    Text(kEnumValue);
    Byte(BinaryType::Primitive);
    Byte(primitive);
    Int32(library);
    m_classes.emplace(&type, Known{id, {Slot{BinaryType::Primitive, primitive, {}, 0}}});
    // An enumeration holds its underlying integer, which has the same bytes.
    PrimitiveValue(*type.ElementType(), value);
  }

  struct Known {
    int32_t id;  // the record that carries the metadata
    std::vector<Slot> slots;
  };

  std::vector<uint8_t> m_out;
  int32_t m_nextId = kRootId + 1;
  std::unordered_map<std::string, int32_t> m_libraries;
  std::unordered_map<const TypeInfo*, Known> m_classes;
};

}  // namespace

std::vector<uint8_t> SystemBinaryFormatter::Serialize(const TypeInfo& type, const void* value) {
  return Writer().Stream(type, value);
}

std::string SystemBinaryFormatter::TypeName(const TypeInfo& type) {
  const auto* names = type.Attributes().Get<SystemBinaryNameAttribute>();
  if (names != nullptr && !names->TypeName.empty()) return names->TypeName;
  if (type.FullName().empty()) throw NotSupportedException("没有名称的类型不能以系统二进制格式传送。");
  return type.FullName();
}

std::string SystemBinaryFormatter::LibraryName(const TypeInfo& type) {
  const auto* names = type.Attributes().Get<SystemBinaryNameAttribute>();
  if (names != nullptr && !names->LibraryName.empty()) return names->LibraryName;
  return kDefaultLibrary;
}

}  // namespace Corvane
