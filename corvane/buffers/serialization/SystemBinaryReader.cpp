/*
 * Reads a system binary stream in two passes over the same bytes. The first walks the records up
 * to the end record without a target and notes where each object lies, the member layout of each
 * class and the library names. The second starts at the root object and fills the caller's target,
 * jumping to a noted position when it meets a reference. The same Reader methods serve both
 * passes: a null target means that a value is only stepped over, and m_scanning decides whether
 * the tables are filled. Cursor checks the bounds, Held opens optionals and pointers, and Assign
 * decides whether a primitive fits.
 */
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

constexpr const char* kTruncated = "系统二进制数据不完整。";
constexpr const char* kTooDeep = "系统二进制数据的嵌套层次过深。";
constexpr const char* kNotAStream = "数据不是系统二进制格式的对象流。";
constexpr const char* kTooManyReferences = "系统二进制数据中的引用过多。";
// For 1000 bytes of input the budget is 16 * 1000 + 65536 = 81536 bytes that references may
// rebuild. The fixed allowance leaves short streams room for objects that are shared many times.
constexpr int64_t kReferenceFactor = 16;
constexpr int64_t kReferenceAllowance = 65536;
constexpr int kMaxLengthBytes = 5;

// Being noreturn, it can end a function that has to return a value, as in ValidPrimitive, without
// a dummy result.
[[noreturn]] void Malformed(const std::string& what) {
  throw FormatException("系统二进制数据格式错误：" + what + "。");
}

[[noreturn]] void Mismatch(const std::string& what, const TypeInfo& type) {
  throw FormatException("系统二进制数据中的" + what + "不能读作类型“" + type.FullName() + "”。");
}

class Cursor {
 public:
  // `at` must not lie past the end, because Left() is an unsigned difference and would wrap to a
  // huge number. Callers pass 0 or a position that another Cursor has reached, and every step
  // forward goes through Need first.
  Cursor(std::span<const uint8_t> data, size_t at) : m_data(data), m_at(at) {}

  size_t At() const { return m_at; }
  size_t Left() const { return m_data.size() - m_at; }
  uint8_t Peek() const {
    Need(1);
    return m_data[m_at];
  }
  uint8_t Byte() {
    Need(1);
    return m_data[m_at++];
  }
  template <class T>
  T Raw() {
    static_assert(std::endian::native == std::endian::little, "the stream's numbers are read as they lie");
    Need(sizeof(T));
    T value;
    // A number can start at any byte, so it is copied out; reading through a cast pointer would
    // need an aligned address.
    std::memcpy(&value, m_data.data() + m_at, sizeof(T));
    m_at += sizeof(T);
    return value;
  }
  int32_t Int32() { return Raw<int32_t>(); }
  /// A count that must be at least 0 and, `each` bytes per item, fit in what is left.
  size_t Count(size_t each) {
    int32_t count = Int32();
    // Dividing what is left avoids a product that could overflow: with 9 bytes left and 2 per
    // item, 4 items pass and 5 fail.
    if (count < 0 || static_cast<size_t>(count) > Left() / each)
      Malformed("数量" + std::to_string(count) + "超出了数据");
    return static_cast<size_t>(count);
  }
  std::span<const uint8_t> Bytes(size_t count) {
    Need(count);
    auto bytes = m_data.subspan(m_at, count);
    m_at += count;
    return bytes;
  }
  /// A length-prefixed UTF-8 text: the length in 7-bit groups, low group first.
  std::string_view Text() {
    // A length of 300 arrives as 0xAC 0x02: 0x2C is 44, and 0x02 << 7 adds 256. The returned view
    // points into the input, so a caller that keeps the text has to copy it.
    uint32_t length = 0;
    for (int i = 0;; ++i) {
      if (i == kMaxLengthBytes) Malformed("文本长度的编码过长");
      uint8_t group = Byte();
      // The fifth group is shifted by 28, so 0x07 is the most that fits: with the 28 lower bits
      // full it gives 0x7FFFFFFF. A continuation bit also lifts the byte above 0x07, so the fifth
      // group must be the last.
      if (i == kMaxLengthBytes - 1 && group > 0x07) Malformed("文本过长");
      length |= static_cast<uint32_t>(group & 0x7F) << (7 * i);
      if ((group & 0x80) == 0) break;
    }
    if (length > static_cast<uint32_t>(INT32_MAX)) Malformed("文本过长");
    auto bytes = Bytes(length);
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  std::span<const uint8_t> Data() const { return m_data; }

 private:
  void Need(size_t count) const {
    if (Left() < count) throw FormatException(kTruncated);
  }

  std::span<const uint8_t> m_data;
  size_t m_at;
};

// How a class member or an array element is stored. `primitive` has a meaning only when `kind` is
// Primitive or PrimitiveArray.
struct Slot {
  BinaryType kind = BinaryType::Object;
  PrimitiveType primitive = PrimitiveType::Int32;
};

// members[i] and slots[i] belong together, and the values of a class record follow in that same
// order.
struct ClassMeta {
  std::string name;
  std::string library;  // empty for system classes
  std::vector<std::string> members;
  std::vector<Slot> slots;
};

// From the record type byte of an object to one past its last byte, nested records included.
// Follow jumps to `start` and charges the length.
struct Extent {
  size_t start;
  size_t end;
};

// One primitive as read: integers and bools in `integer`, floats in `real`.
struct Scalar {
  PrimitiveType primitive;
  int64_t integer = 0;
  double real = 0;
  DateTime date;
};

PrimitiveType ValidPrimitive(uint8_t code) {
  auto primitive = static_cast<PrimitiveType>(code);
  // Decimal has no TypeKind but is let through, so that an unwanted member of that type can be
  // stepped over; Assign refuses it once there is a target.
  if (code == static_cast<uint8_t>(PrimitiveType::Decimal) || KindOf(primitive)) return primitive;
  Malformed("未知的基础类型" + std::to_string(code));
}

size_t MinimumSize(PrimitiveType primitive) {
  switch (primitive) {
    case PrimitiveType::Int16:
    case PrimitiveType::UInt16:
      return 2;
    case PrimitiveType::Int32:
    case PrimitiveType::UInt32:
    case PrimitiveType::Single:
      return 4;
    case PrimitiveType::Int64:
    case PrimitiveType::UInt64:
    case PrimitiveType::Double:
    case PrimitiveType::TimeSpan:
    case PrimitiveType::DateTime:
      return 8;
    // Boolean, the 8-bit integers, Char (one or more bytes of UTF-8) and Decimal (a text, so at
    // least its length byte).
    default:
      return 1;
  }
}

const TypeInfo& BoxType(TypeKind kind) {
  switch (kind) {
    case TypeKind::Bool:
      return TypeOf<bool>();
    case TypeKind::Char:
      return TypeOf<char16_t>();
    case TypeKind::Int8:
      return TypeOf<int8_t>();
    case TypeKind::UInt8:
      return TypeOf<uint8_t>();
    case TypeKind::Int16:
      return TypeOf<int16_t>();
    case TypeKind::UInt16:
      return TypeOf<uint16_t>();
    case TypeKind::Int32:
      return TypeOf<int32_t>();
    case TypeKind::UInt32:
      return TypeOf<uint32_t>();
    case TypeKind::Int64:
      return TypeOf<int64_t>();
    case TypeKind::UInt64:
      return TypeOf<uint64_t>();
    case TypeKind::Float32:
      return TypeOf<float>();
    case TypeKind::Float64:
      return TypeOf<double>();
    case TypeKind::DateTime:
      return TypeOf<DateTime>();
    // The kind comes from KindOf, so of the kinds it can return only TimeSpan is left for this
    // case.
    default:
      return TypeOf<TimeSpan>();
  }
}

// Stores a primitive of `kind` into `target`, an object of that kind.
void Store(const Scalar& scalar, const TypeInfo& type, void* target) {
  switch (type.Kind()) {
    case TypeKind::Bool:
      *static_cast<bool*>(target) = scalar.integer != 0;
      return;
    case TypeKind::Char:
      *static_cast<char16_t*>(target) = static_cast<char16_t>(scalar.integer);
      return;
    case TypeKind::Float32:
      *static_cast<float*>(target) = static_cast<float>(scalar.real);
      return;
    case TypeKind::Float64:
      *static_cast<double*>(target) = scalar.real;
      return;
    case TypeKind::DateTime:
      *static_cast<DateTime*>(target) = scalar.date;
      return;
    case TypeKind::TimeSpan:
      *static_cast<TimeSpan*>(target) = TimeSpan(scalar.integer);
      return;
    default:
      // The integers, and enumerations, whose underlying kind Assign has already compared.
      type.FromInt64(target, scalar.integer);
  }
}

// An optional or pointer made to hold a value, followed down to what it holds.
std::pair<const TypeInfo*, void*> Held(const TypeInfo& type, void* target) {
  // Recursive, since an optional may hold a pointer and the other way round. Emplace makes the
  // inner object at once, so this is called only when there is a value to store; a null goes to
  // SetEmpty instead.
  if (type.Kind() == TypeKind::Optional || type.Kind() == TypeKind::Pointer)
    return Held(*type.ElementType(), type.Optional()->Emplace(target));
  return {&type, target};
}

// Writable members by name: a property with getter and setter before a field.
const MemberInfo* Writable(const TypeInfo& type, std::string_view name) {
  // A property that lacks one of its accessors gives way to a field of the same name. If there is
  // none either, Members steps over the value.
  const MemberInfo* property = type.FindProperty(name);
  if (property != nullptr && property->CanRead() && property->CanWrite()) return property;
  return type.FindField(name);
}

class Reader {
 public:
  Reader(std::span<const uint8_t> data, const SystemBinaryFormatter::Binder& binder)
      : m_data(data),
        m_binder(binder),
        m_budget(kReferenceFactor * static_cast<int64_t>(data.size()) + kReferenceAllowance) {}

  size_t Read(const TypeInfo& type, void* target) {
    Cursor in(m_data, 0);
    if (in.Left() == 0 || in.Byte() != static_cast<uint8_t>(RecordType::SerializedStreamHeader))
      throw FormatException(kNotAStream);
    int32_t rootId = in.Int32();
    in.Int32();  // the header id, unused
    int32_t major = in.Int32();
    int32_t minor = in.Int32();
    if (major != kMajorVersion || minor != kMinorVersion) throw FormatException(kNotAStream);

    // First every record is read without a target, to learn where each object stands.
    size_t first = in.At();
    m_scanning = true;
    while (true) {
      auto next = static_cast<RecordType>(in.Peek());
      if (next == RecordType::MessageEnd) {
        in.Byte();
        break;
      }
      // Record passes over libraries too, but then insists on another record. Handled here, a
      // library may also stand right before the end record.
      if (next == RecordType::BinaryLibrary) {
        in.Byte();
        Library(in);
        continue;
      }
      Record(in, nullptr, nullptr, 1);
    }
    // Taken from the first pass, because the second stops after the root object and jumps around
    // for references, so its position does not tell where the stream ends.
    size_t consumed = in.At();
    m_scanning = false;

    auto root = m_objects.find(rootId);
    if (root != m_objects.end()) {
      // The root is found by its id and need not be the first record.
      Cursor at(m_data, root->second.start);
      Record(at, &type, target, 1);
      return consumed;
    }
    // No object carries the root's id. The one case accepted is a null root, which has no id to
    // register: after any libraries the first record must then be ObjectNull.
    Cursor at(m_data, first);
    while (static_cast<RecordType>(at.Peek()) == RecordType::BinaryLibrary) {
      at.Byte();
      Library(at);
    }
    if (static_cast<RecordType>(at.Peek()) != RecordType::ObjectNull) Malformed("找不到根对象");
    SetEmpty(type, target);
    return consumed;
  }

 private:
  static void CheckDepth(int depth) {
    if (depth > SystemBinaryFormatter::kMaxDepth) throw FormatException(kTooDeep);
  }

  // The second pass may meet an object many times, once for each reference, so ids are entered
  // only in the first, where a repeated id is an error. It is called after the object's last byte,
  // when `end` is known.
  void Register(int32_t id, size_t start, size_t end) {
    if (!m_scanning) return;
    if (!m_objects.emplace(id, Extent{start, end}).second)
      Malformed("对象编号" + std::to_string(id) + "重复");
  }

  void Library(Cursor& in) {
    int32_t id = in.Int32();
    std::string_view name = in.Text();
    if (m_scanning) m_libraries[id] = std::string(name);
  }

  Slot ReadSlotKind(Cursor& in) {
    auto kind = in.Byte();
    if (kind > static_cast<uint8_t>(BinaryType::PrimitiveArray))
      Malformed("未知的成员类型" + std::to_string(kind));
    return Slot{static_cast<BinaryType>(kind)};
  }

  void ReadSlotInfo(Cursor& in, Slot& slot) {
    switch (slot.kind) {
      case BinaryType::Primitive:
      case BinaryType::PrimitiveArray:
        slot.primitive = ValidPrimitive(in.Byte());
        return;
      case BinaryType::SystemClass:
        // The type names in the slot are read only to move past them. What counts is the record of
        // the value itself, which is checked when it is read.
        in.Text();
        return;
      case BinaryType::Class:
        in.Text();
        in.Int32();
        return;
      default:
        return;
    }
  }

  // A value in a slot: inline bytes for a primitive, else a record.
  void SlotValue(Cursor& in, const Slot& slot, const TypeInfo* type, void* target, int depth) {
    // An inline primitive has no record type byte in front and adds no nesting level.
    if (slot.kind == BinaryType::Primitive) return Primitive(in, slot.primitive, type, target);
    Record(in, type, target, depth);
  }

  void Record(Cursor& in, const TypeInfo* type, void* target, int depth) {
    CheckDepth(depth);
    size_t start = in.At();
    auto kind = static_cast<RecordType>(in.Byte());
    // `start` moves along with the libraries, so that a later jump lands on the object's own
    // record. By then its library is already in m_libraries.
    while (kind == RecordType::BinaryLibrary) {
      Library(in);
      start = in.At();
      kind = static_cast<RecordType>(in.Byte());
    }
    switch (kind) {
      case RecordType::ObjectNull:
        if (target != nullptr) SetEmpty(*type, target);
        return;
      case RecordType::MemberReference: {
        int32_t id = in.Int32();
        // Without a target the reference is not followed: in the first pass it may point to an
        // object further on that has no entry yet.
        if (target != nullptr) Follow(id, *type, target, depth);
        return;
      }
      case RecordType::BinaryObjectString: {
        int32_t id = in.Int32();
        std::string_view text = in.Text();
        Register(id, start, in.At());
        if (target != nullptr) String(text, *type, target);
        return;
      }
      case RecordType::MemberPrimitiveTyped:
        // This record has no id, so nothing is registered and no reference can lead to it.
        return Primitive(in, ValidPrimitive(in.Byte()), type, target);
      case RecordType::ClassWithId:
      case RecordType::ClassWithMembersAndTypes:
      case RecordType::SystemClassWithMembersAndTypes:
        return Class(in, kind, start, type, target, depth);
      case RecordType::ArraySinglePrimitive:
      case RecordType::ArraySingleObject:
      case RecordType::ArraySingleString:
      case RecordType::BinaryArray:
        return Array(in, kind, start, type, target, depth);
      case RecordType::ClassWithMembers:
      case RecordType::SystemClassWithMembers:
        Malformed("不支持没有成员类型的类记录");
      default:
        Malformed("不支持的记录类型" + std::to_string(static_cast<int>(kind)));
    }
  }

  void Follow(int32_t id, const TypeInfo& type, void* target, int depth) {
    auto found = m_objects.find(id);
    if (found == m_objects.end()) Malformed("引用了不存在的对象" + std::to_string(id));
    // Every reference rebuilds its object, so shared objects are paid for each time.
    m_budget -= static_cast<int64_t>(found->second.end - found->second.start) + 1;
    // An object of 50 bytes costs 51 for each reference to it. The budget covers the whole read
    // and is never refilled.
    if (m_budget < 0) throw FormatException(kTooManyReferences);
    Cursor at(m_data, found->second.start);
    // Cyclic references end here as well: each round goes at least one level deeper, until
    // CheckDepth throws at level 129.
    Record(at, &type, target, depth + 1);
  }

  static void String(std::string_view text, const TypeInfo& type, void* target) {
    auto [held, at] = Held(type, target);
    // Text that is not valid UTF-8 goes through Utf8::Decode instead of being copied as it is.
    std::string value = Utf8::IsValid(text) ? std::string(text) : Utf8::Decode(text);
    if (held->Kind() == TypeKind::String) {
      *static_cast<std::string*>(at) = std::move(value);
    } else if (held->Kind() == TypeKind::Object) {
      *static_cast<Value*>(at) = Value(std::move(value));
    } else {
      Mismatch("文本", *held);
    }
  }

  static Scalar ReadScalar(Cursor& in, PrimitiveType primitive) {
    Scalar scalar{primitive};
    switch (primitive) {
      case PrimitiveType::Boolean:
        scalar.integer = in.Byte() != 0;
        break;
      case PrimitiveType::Byte:
        scalar.integer = in.Byte();
        break;
      case PrimitiveType::SByte:
        scalar.integer = static_cast<int8_t>(in.Byte());
        break;
      case PrimitiveType::Char: {
        // A char is stored as UTF-8 without a length, so up to 4 bytes are looked at and only
        // those used are consumed: E4 BD A0 gives U+4F60 and moves on by 3. A code point above
        // 0xFFFF would not fit in one char16_t.
        auto rest = in.Data().subspan(in.At());
        std::string_view text(reinterpret_cast<const char*>(rest.data()), std::min<size_t>(rest.size(), 4));
        size_t used = 0;
        std::optional<uint32_t> point = Utf8::Next(text, used);
        if (!point || *point > 0xFFFF) Malformed("字符不是一个有效的UTF-16字符");
        in.Bytes(used);
        scalar.integer = *point;
        break;
      }
      case PrimitiveType::Decimal:
        // Decimal travels as text; its bytes are consumed and the content is dropped.
        in.Text();
        break;
      case PrimitiveType::Double:
        scalar.real = in.Raw<double>();
        break;
      case PrimitiveType::Single:
        scalar.real = in.Raw<float>();
        break;
      case PrimitiveType::Int16:
        scalar.integer = in.Raw<int16_t>();
        break;
      case PrimitiveType::UInt16:
        scalar.integer = in.Raw<uint16_t>();
        break;
      case PrimitiveType::Int32:
        scalar.integer = in.Raw<int32_t>();
        break;
      case PrimitiveType::UInt32:
        scalar.integer = in.Raw<uint32_t>();
        break;
      case PrimitiveType::Int64:
      case PrimitiveType::TimeSpan:
      case PrimitiveType::UInt64:
        // UInt64 shares the signed field bit for bit, so 2^64 - 1 is held as -1. BoxedPrimitive
        // relies on these bits when it decodes date data.
        scalar.integer = in.Raw<int64_t>();
        break;
      case PrimitiveType::DateTime: {
        auto raw = in.Raw<uint64_t>();
        auto ticks = static_cast<int64_t>(raw & kTicksMask);
        if (ticks > DateTime::kMaxTicks) Malformed("日期超出了范围");
        // The fourth kind marks local times that fall twice at the end of daylight saving time.
        auto kind = raw >> kKindShift;
        scalar.date = DateTime{ticks, kind == 0   ? DateTimeKind::Unspecified
                                      : kind == 1 ? DateTimeKind::Utc
                                                  : DateTimeKind::Local};
        break;
      }
    }
    return scalar;
  }

  void Primitive(Cursor& in, PrimitiveType primitive, const TypeInfo* type, void* target) {
    Scalar scalar = ReadScalar(in, primitive);
    if (target != nullptr) Assign(scalar, *type, target);
  }

  static void Assign(const Scalar& scalar, const TypeInfo& type, void* target) {
    auto [held, at] = Held(type, target);
    std::optional<TypeKind> kind = KindOf(scalar.primitive);
    std::string what = SystemName(scalar.primitive);
    // Decimal ends here, as no TypeKind can take it.
    if (!kind) Mismatch(what, *held);
    if (held->Kind() == TypeKind::Object) {
      // A Value declares no primitive type, so the box gets the one in the stream: an Int16
      // becomes a boxed int16_t.
      Value box = BoxType(*kind).CreateValue();
      Store(scalar, *box.Type(), box.Data());
      *static_cast<Value*>(at) = std::move(box);
      return;
    }
    // Nothing is widened or narrowed: an Int32 fits an int32_t or an enumeration based on it, but
    // not an int64_t.
    TypeKind wanted = held->IsEnum() ? held->ElementType()->Kind() : held->Kind();
    if (wanted != *kind) Mismatch(what, *held);
    Store(scalar, *held, at);
  }

  // The member names and types of a class record; what the first reading stored, afterwards.
  const ClassMeta& Metadata(Cursor& in, RecordType kind, int32_t& id) {
    id = in.Int32();
    if (kind == RecordType::ClassWithId) {
      // The short form names an earlier class record instead of repeating its members. Only full
      // records enter m_classes, so the id of another short record is not accepted here.
      int32_t metadataId = in.Int32();
      auto known = m_classes.find(metadataId);
      if (known == m_classes.end()) Malformed("找不到类记录" + std::to_string(metadataId) + "的成员信息");
      return known->second;
    }
    ClassMeta meta;
    meta.name = in.Text();
    // Every member takes at least a name length and a type.
    size_t count = in.Count(2);
    meta.members.reserve(count);
    for (size_t i = 0; i < count; ++i) meta.members.emplace_back(in.Text());
    meta.slots.reserve(count);
    // The stream lists the kinds of all members first and only then the details of those that need
    // some, hence two loops.
    for (size_t i = 0; i < count; ++i) meta.slots.push_back(ReadSlotKind(in));
    for (auto& slot : meta.slots) ReadSlotInfo(in, slot);
    if (kind == RecordType::ClassWithMembersAndTypes) {
      int32_t library = in.Int32();
      auto found = m_libraries.find(library);
      if (found == m_libraries.end()) Malformed("找不到库" + std::to_string(library));
      meta.library = found->second;
    }
    // In the second pass the record is parsed again just to bring the cursor to the first member
    // value.
    if (!m_scanning) return m_classes.at(id);
    // Stored before the member values are read, so that a nested object of the same class can
    // already refer to this id. The returned reference survives entries added by nested classes,
    // since std::unordered_map does not move its elements.
    auto [stored, added] = m_classes.emplace(id, std::move(meta));
    if (!added) Malformed("对象编号" + std::to_string(id) + "重复");
    return stored->second;
  }

  bool Accepts(const ClassMeta& meta, const TypeInfo& type) const {
    // A binder has the last word, even for a record without a library. With no binder such a
    // record is refused even if its name matches, while the name of a given library is not
    // compared.
    if (m_binder) return m_binder(meta.library, meta.name, type);
    return !meta.library.empty() && meta.name == SystemBinaryFormatter::TypeName(type);
  }

  void Class(Cursor& in, RecordType kind, size_t start, const TypeInfo* type, void* target, int depth) {
    int32_t id = 0;
    const ClassMeta& meta = Metadata(in, kind, id);
    if (target == nullptr) {
      // A class record does not state its length, so its end is found only by walking through each
      // member.
      for (const auto& slot : meta.slots) SlotValue(in, slot, nullptr, nullptr, depth + 1);
      return Register(id, start, in.At());
    }
    auto [held, at] = Held(*type, target);
    // Here the system name of the primitive decides, not Accepts. A Value can therefore take a
    // boxed primitive from a class record, but no described class.
    if (PrimitiveOf(held->Kind()) || held->Kind() == TypeKind::Object) {
      BoxedPrimitive(in, meta, *held, at, depth);
    } else if (held->IsEnum() || held->Kind() == TypeKind::Class || held->Kind() == TypeKind::Struct) {
      if (!Accepts(meta, *held)) Mismatch("类“" + meta.name + "”", *held);
      Members(in, meta, *held, at, depth);
    } else {
      Mismatch("类“" + meta.name + "”", *held);
    }
    Register(id, start, in.At());
  }

  // A boxed primitive: the system class of that primitive, holding its value.
  void BoxedPrimitive(Cursor& in, const ClassMeta& meta, const TypeInfo& type, void* target, int depth) {
    std::optional<Scalar> value;
    std::optional<Scalar> ticks;
    for (size_t i = 0; i < meta.slots.size(); ++i) {
      const Slot& slot = meta.slots[i];
      // The value is looked for among inline primitives only; other members are stepped over to
      // keep the cursor in place.
      if (slot.kind != BinaryType::Primitive) {
        SlotValue(in, slot, nullptr, nullptr, depth + 1);
        continue;
      }
      Scalar scalar = ReadScalar(in, slot.primitive);
      const std::string& name = meta.members[i];
      if (name == kBoxedValue || name == kTimeSpanTicks) {
        value = scalar;
      } else if (name == kDateData && slot.primitive == PrimitiveType::UInt64) {
        // The 64 bits have the layout of an inline DateTime, so they are read again as one, which
        // also applies the range check and the kind.
        Cursor bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(&scalar.integer), 8), 0);
        value = ReadScalar(bytes, PrimitiveType::DateTime);
      } else if (name == kDateTicks && slot.primitive == PrimitiveType::Int64) {
        // Kept apart as a fallback, so that date data wins whichever of the two members comes
        // first.
        ticks = scalar;
      }
    }
    std::optional<PrimitiveType> primitive;
    for (auto candidate :
         {PrimitiveType::Boolean, PrimitiveType::Byte, PrimitiveType::Char, PrimitiveType::Double,
          PrimitiveType::Int16, PrimitiveType::Int32, PrimitiveType::Int64, PrimitiveType::SByte,
          PrimitiveType::Single, PrimitiveType::TimeSpan, PrimitiveType::DateTime, PrimitiveType::UInt16,
          PrimitiveType::UInt32, PrimitiveType::UInt64}) {
      // Decimal is not among the candidates, so a boxed one is refused as a mismatch.
      if (meta.library.empty() && meta.name == SystemName(candidate)) primitive = candidate;
    }
    if (!primitive) Mismatch("类“" + meta.name + "”", type);
    if (*primitive == PrimitiveType::DateTime && !value && ticks) {
      if (ticks->integer < 0 || ticks->integer > DateTime::kMaxTicks) Malformed("日期超出了范围");
      value = Scalar{PrimitiveType::DateTime};
      value->date = DateTime{ticks->integer};
    }
    if (!value) Malformed("类“" + meta.name + "”缺少它的值");
    // A time span may hold its ticks as Int64, which would fail the comparison below. Changing the
    // label is enough, because both types keep their number in `integer`.
    if (*primitive == PrimitiveType::TimeSpan && value->primitive == PrimitiveType::Int64)
      value->primitive = PrimitiveType::TimeSpan;
    // A "System.Int32" whose value member is an Int64, for example, is refused.
    if (value->primitive != *primitive) Malformed("类“" + meta.name + "”的值类型不符");
    Assign(*value, type, target);
  }

  void Members(Cursor& in, const ClassMeta& meta, const TypeInfo& type, void* target, int depth) {
    for (size_t i = 0; i < meta.slots.size(); ++i) {
      const Slot& slot = meta.slots[i];
      if (type.IsEnum()) {
        // Only the kEnumValue member reaches the enumeration, and others are stepped over. If it
        // is absent, the target keeps its value.
        SlotValue(in, slot, meta.members[i] == kEnumValue ? &type : nullptr,
                  meta.members[i] == kEnumValue ? target : nullptr, depth + 1);
        continue;
      }
      const MemberInfo* member = Writable(type, meta.members[i]);
      if (member == nullptr) {
        SlotValue(in, slot, nullptr, nullptr, depth + 1);
      } else if (void* field = member->Address(target)) {
        SlotValue(in, slot, &member->Type(), field, depth + 1);
      } else {
        // Without an address the value takes a detour through a temporary. It starts as a copy of
        // the current value, so that members of a nested object that the stream leaves out are
        // kept when SetMove writes it back.
        Value scratch = JsonWalk::Scratch(member->Type());
        member->Get(target, scratch.Data());
        SlotValue(in, slot, &member->Type(), scratch.Data(), depth + 1);
        member->SetMove(target, scratch.Data());
      }
    }
  }

  void Array(Cursor& in, RecordType kind, size_t start, const TypeInfo* type, void* target, int depth) {
    int32_t id = in.Int32();
    Slot slot;
    if (kind == RecordType::BinaryArray) {
      auto shape = static_cast<BinaryArrayType>(in.Byte());
      int32_t rank = in.Int32();
      // With rank 1 exactly one length follows. More dimensions would bring more lengths, and the
      // fields after them would be read from the wrong place.
      if (rank != 1 || shape == BinaryArrayType::Rectangular ||
          static_cast<uint8_t>(shape) > static_cast<uint8_t>(BinaryArrayType::SingleOffset))
        Malformed("只支持一维数组");
      int32_t length = in.Int32();
      // The lower bound is in the stream only for SingleOffset, and the short circuit keeps the
      // cursor still otherwise; the next byte is then already the element kind.
      if (shape == BinaryArrayType::SingleOffset && in.Int32() != 0) Malformed("只支持下界为0的数组");
      slot = ReadSlotKind(in);
      ReadSlotInfo(in, slot);
      Elements(in, slot, length, type, target, depth);
    } else {
      int32_t length = in.Int32();
      if (kind == RecordType::ArraySinglePrimitive) {
        slot = Slot{BinaryType::Primitive, ValidPrimitive(in.Byte())};
      } else {
        slot = Slot{kind == RecordType::ArraySingleString ? BinaryType::String : BinaryType::Object};
      }
      Elements(in, slot, length, type, target, depth);
    }
    Register(id, start, in.At());
  }

  void Elements(Cursor& in, const Slot& slot, int32_t length, const TypeInfo* type, void* target, int depth) {
    // Every element takes at least one byte, a primitive its whole size.
    size_t each = slot.kind == BinaryType::Primitive ? MinimumSize(slot.primitive) : 1;
    // Comes before Reserve, so that no memory is set aside for a false length: with 40 bytes left,
    // an array of Int32 may claim at most 10 elements.
    if (length < 0 || static_cast<size_t>(length) > in.Left() / each)
      Malformed("数组长度" + std::to_string(length) + "超出了数据");
    auto count = static_cast<size_t>(length);
    const TypeInfo* element = nullptr;
    const ListOps* list = nullptr;
    void* at = nullptr;
    bool fixed = false;
    if (target != nullptr) {
      // Done for length 0 as well, so an optional list ends up holding an empty list rather than
      // null.
      auto [held, heldAt] = Held(*type, target);
      if (held->Kind() != TypeKind::Bytes && held->Kind() != TypeKind::List &&
          held->Kind() != TypeKind::Array)
        Mismatch("数组", *held);
      element = held->ElementType();
      list = held->List();
      at = heldAt;
      fixed = held->Kind() == TypeKind::Array;
      list->Clear(at);
      // A fixed array cannot grow but may be longer than the one in the stream: 3 elements for an
      // array of 5 fill indexes 0 to 2, and the rest stays as Clear left it.
      if (fixed && count > list->Count(at)) Mismatch("长度为" + std::to_string(count) + "的数组", *held);
      // Bytes into a byte list are copied in one go. Other element types take the loop below,
      // where each element is checked.
      if (held->Kind() == TypeKind::Bytes && slot.kind == BinaryType::Primitive &&
          slot.primitive == PrimitiveType::Byte) {
        auto bytes = in.Bytes(count);
        static_cast<std::vector<uint8_t>*>(at)->assign(bytes.begin(), bytes.end());
        return;
      }
      if (!fixed) list->Reserve(at, count);
    }
    auto next = [&](size_t index) -> void* {
      // Null while stepping over, which makes the calls below skip storing. Each address is filled
      // before the next one is asked for, since a growing vector may move its elements.
      if (list == nullptr) return nullptr;
      return fixed ? list->At(at, index) : list->Append(at);
    };
    for (size_t i = 0; i < count;) {
      if (slot.kind == BinaryType::Primitive) {
        Primitive(in, slot.primitive, element, next(i++));
        continue;
      }
      // Not left to Record, because a run of nulls may follow the library, and Record does not
      // accept one.
      while (static_cast<RecordType>(in.Peek()) == RecordType::BinaryLibrary) {
        in.Byte();
        Library(in);
      }
      auto record = static_cast<RecordType>(in.Peek());
      if (record == RecordType::ObjectNullMultiple256 || record == RecordType::ObjectNullMultiple) {
        in.Byte();
        // A negative count turns into a huge size_t and so fails the next check too. With 5
        // elements and i = 3, a run of 2 passes and a run of 3 does not.
        size_t nulls =
            record == RecordType::ObjectNullMultiple256 ? in.Byte() : static_cast<size_t>(in.Int32());
        if (nulls == 0 || nulls > count - i) Malformed("空值的个数超出了数组");
        for (size_t k = 0; k < nulls; ++k, ++i) {
          if (void* item = next(i)) SetEmpty(*element, item);
        }
        continue;
      }
      Record(in, element, next(i), depth + 1);
      ++i;
    }
  }

  std::span<const uint8_t> m_data;
  // Only a reference, so the binder must outlive the Reader; Deserialize uses the Reader up within
  // the call.
  const SystemBinaryFormatter::Binder& m_binder;
  int64_t m_budget;
  // True during the first pass only. The three maps below are filled while it is set and only
  // looked up afterwards.
  bool m_scanning = false;
  std::unordered_map<int32_t, Extent> m_objects;
  std::unordered_map<int32_t, ClassMeta> m_classes;
  std::unordered_map<int32_t, std::string> m_libraries;
};

}  // namespace

size_t SystemBinaryFormatter::Deserialize(std::span<const uint8_t> data, const TypeInfo& type, void* target,
                                          const Binder& binder) {
  // Each call gets a new Reader, as its tables and budget belong to one stream.
  return Reader(data, binder).Read(type, target);
}

Value SystemBinaryFormatter::Deserialize(std::span<const uint8_t> data, const TypeInfo& type,
                                         const Binder& binder) {
  // The Value is itself the target here, so the content lands directly in the result and not in a
  // Value within a Value.
  if (type.Kind() == TypeKind::Object) {
    Value value;
    Deserialize(data, type, &value, binder);
    return value;
  }
  Value value = type.CreateValue();
  Deserialize(data, type, value.Data(), binder);
  return value;
}

}  // namespace Corvane
