#pragma once
// The records of the remote cache: a request (protocol -600) and its answer (-1600). Both extend
// the unrouted WaitPackage (Sign int64, Status byte, Message string), little endian throughout:
//
//   answer:  WaitPackage | value (bytes-package: 0, or 1 + int32 length + bytes)
//   request: answer      | key (string) | type (byte) | duration flag (byte) | [duration int64]
//
// The duration, in ticks of 100 ns, follows only when its flag is 1.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <corvane/buffers/packages/RouterPackage.h>
#include <corvane/core/DateTime.h>

namespace Corvane {

/// What a request asks of the peer's cache. A peer may send any byte; only these are served.
enum class RemoteCachePackageType : uint8_t {
  Set = 0,
  Get = 1,
  Contains = 2,
  Remove = 3,
  Clear = 4,
};

/// The answer's statuses; any other byte is a failure with Message.
inline constexpr uint8_t kRemoteCacheDone = 1;
inline constexpr uint8_t kRemoteCacheFailed = 2;
inline constexpr uint8_t kRemoteCacheNone = 255;

/// An answer: Status kRemoteCacheDone, kRemoteCacheNone (not stored, absent or expired, nothing
/// removed) or kRemoteCacheFailed with the service's error as Message; Value holds a Get's bytes.
class RemoteCacheResponseWaitPackage : public WaitPackage {
 public:
  /// Null and empty differ on the wire.
  const std::optional<std::vector<uint8_t>>& Value() const { return m_value; }
  void SetValue(std::optional<std::vector<uint8_t>> value) { m_value = std::move(value); }

  void Package(ByteBlock& block) const override {
    WaitPackage::Package(block);
    block.WriteBytesPackage(m_value);
  }
  void Unpackage(ByteBlock& block) override {
    WaitPackage::Unpackage(block);
    m_value = block.ReadBytesPackage();
  }

 private:
  std::optional<std::vector<uint8_t>> m_value;
};

/// A request: the answer's fields (Value carries a Set's bytes), then the key (none for Clear),
/// the type and, for a Set, the entry's lifetime.
class RemoteCacheRequestWaitPackage final : public RemoteCacheResponseWaitPackage {
 public:
  const std::optional<std::string>& Key() const { return m_key; }
  void SetKey(std::optional<std::string> key) { m_key = std::move(key); }
  RemoteCachePackageType PackageType() const { return m_packageType; }
  void SetPackageType(RemoteCachePackageType type) { m_packageType = type; }
  /// Kept as ticks: a peer's value may be far too large for a finer unit.
  const std::optional<TimeSpan>& Duration() const { return m_duration; }
  void SetDuration(std::optional<TimeSpan> duration) { m_duration = duration; }

  void Package(ByteBlock& block) const override {
    RemoteCacheResponseWaitPackage::Package(block);
    block.Write(m_key).Write(static_cast<uint8_t>(m_packageType));
    block.Write(uint8_t{m_duration ? uint8_t{1} : uint8_t{0}});
    if (m_duration) block.Write(*m_duration);
  }
  void Unpackage(ByteBlock& block) override {
    RemoteCacheResponseWaitPackage::Unpackage(block);
    m_key = block.ReadString();
    m_packageType = static_cast<RemoteCachePackageType>(block.ReadByte());
    // Only the value 1 announces a duration.
    if (block.ReadByte() == 1) {
      m_duration = block.ReadTimeSpan();
    } else {
      m_duration.reset();
    }
  }

 private:
  std::optional<std::string> m_key;
  RemoteCachePackageType m_packageType = RemoteCachePackageType::Set;
  std::optional<TimeSpan> m_duration;
};

}  // namespace Corvane
