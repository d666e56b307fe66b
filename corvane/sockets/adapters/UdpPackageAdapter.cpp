#include <corvane/sockets/adapters/UdpPackageAdapter.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <corvane/buffers/BytePool.h>
#include <corvane/core/TimerService.h>
#include <corvane/sockets/adapters/AdapterTexts.h>
#include <corvane/sockets/adapters/OverlengthException.h>

namespace Corvane {

namespace {

// The ID generator of every fragmenting adapter. Identifiers are unique within the process
// whatever the worker id; receivers tell senders apart by endpoint.
constexpr int64_t kWorkerId = 4;

struct PackageKey {
  std::optional<UdpEndPoint> EndPoint;
  int64_t ID = 0;
  bool operator==(const PackageKey&) const = default;
};

struct PackageKeyHash {
  size_t operator()(const PackageKey& key) const noexcept {
    size_t hash = std::hash<int64_t>()(key.ID);
    if (key.EndPoint)
      hash ^= std::hash<UdpEndPoint>()(*key.EndPoint) + 0x9e3779b9 + (hash << 6) + (hash >> 2);
    return hash;
  }
};

/// One message being reassembled; guarded by the store's mutex until it leaves the store.
struct UdpPackage {
  std::map<uint16_t, std::vector<uint8_t>> Frames;  // payloads by SN
  int64_t Length = 0;                               // payload bytes held
  int32_t TotalCount = -1;                          // SN of the FIN fragment + 1, once it is there
  std::array<uint8_t, UdpFrame::kCrcLength> Crc{};
  TimerService::Id Timer = 0;

  /// False for a duplicate, for a fragment past the FIN, and for a FIN before a fragment held.
  bool Accepts(const UdpFrame& frame) const {
    if (Frames.contains(frame.SN)) return false;
    if (TotalCount >= 0) return !frame.FIN && frame.SN < TotalCount;
    return !frame.FIN || Frames.empty() || Frames.rbegin()->first < frame.SN;
  }

  void Add(const UdpFrame& frame) {
    Frames.emplace(frame.SN, std::vector<uint8_t>(frame.Data.begin(), frame.Data.end()));
    Length += static_cast<int64_t>(frame.Data.size());
    if (frame.FIN) {
      TotalCount = frame.SN + 1;
      Crc = frame.Crc;
    }
  }

  /// Every SN from 0 to the FIN's is there (SNs are distinct and none lies past the FIN).
  bool IsComplete() const { return TotalCount > 0 && Frames.size() == static_cast<size_t>(TotalCount); }

  /// The message, when the payloads tile it exactly at the stride of fragment 0 and the CRC
  /// matches; else null. An empty FIN fragment has no place to test.
  std::unique_ptr<ByteBlock> Assemble() const {
    if (Length == 0) return nullptr;
    const auto stride = static_cast<int64_t>(Frames.begin()->second.size());
    int64_t position = 0;
    for (const auto& [sn, payload] : Frames) {
      if (payload.empty() && sn == TotalCount - 1) continue;
      if (static_cast<int64_t>(sn) * stride != position) return nullptr;
      position += static_cast<int64_t>(payload.size());
    }
    if (position != Length) return nullptr;
    auto message = std::make_unique<ByteBlock>(static_cast<int32_t>(Length));
    for (const auto& entry : Frames) message->Write(entry.second);
    if (UdpFrame::MessageCrc(message->Span()) != Crc) return nullptr;
    return message;
  }
};

}  // namespace

class UdpPackageAdapter::Store : public std::enable_shared_from_this<Store> {
 public:
  enum class Outcome { Pending, Complete, Overlength };

  /// Adds a fragment to its package. A package that completes or grows past `maxSize` leaves the
  /// store, and a completed one is handed out in `completed`.
  Outcome Add(const PackageKey& key, const UdpFrame& frame, int64_t maxSize,
              std::chrono::milliseconds timeout, std::shared_ptr<UdpPackage>& completed) {
    std::shared_ptr<UdpPackage> removed;
    Outcome outcome = Outcome::Pending;
    {
      std::lock_guard lock(m_mutex);
      auto& slot = m_packages[key];
      if (!slot) slot = Start(key, timeout);
      if (!slot->Accepts(frame)) return Outcome::Pending;
      slot->Add(frame);
      if (slot->Length > maxSize) {
        outcome = Outcome::Overlength;
      } else if (slot->IsComplete()) {
        outcome = Outcome::Complete;
      } else {
        return Outcome::Pending;
      }
      removed = std::move(slot);
      m_packages.erase(key);
    }
    TimerService::Default().Cancel(removed->Timer);
    if (outcome == Outcome::Complete) completed = std::move(removed);
    return outcome;
  }

  size_t Count() const {
    std::lock_guard lock(m_mutex);
    return m_packages.size();
  }

  void Clear() {
    std::vector<TimerService::Id> timers;
    {
      std::lock_guard lock(m_mutex);
      for (const auto& entry : m_packages) timers.push_back(entry.second->Timer);
      m_packages.clear();
    }
    for (auto timer : timers) TimerService::Default().Cancel(timer);
  }

 private:
  std::shared_ptr<UdpPackage> Start(const PackageKey& key, std::chrono::milliseconds timeout) {
    auto package = std::make_shared<UdpPackage>();
    package->Timer = TimerService::Default().Schedule(
        timeout, [store = weak_from_this(), key, expiring = std::weak_ptr<UdpPackage>(package)] {
          if (auto self = store.lock()) self->Expire(key, expiring);
        });
    return package;
  }

  // A package that already left the store may have a successor under the same key; only the
  // expiring package itself is removed.
  void Expire(const PackageKey& key, const std::weak_ptr<UdpPackage>& expiring) {
    std::lock_guard lock(m_mutex);
    auto found = m_packages.find(key);
    if (found != m_packages.end() && found->second == expiring.lock()) m_packages.erase(found);
  }

  mutable std::mutex m_mutex;
  std::unordered_map<PackageKey, std::shared_ptr<UdpPackage>, PackageKeyHash> m_packages;
};

UdpPackageAdapter::UdpPackageAdapter() : m_store(std::make_shared<Store>()), m_ids(kWorkerId) {}

UdpPackageAdapter::~UdpPackageAdapter() {
  m_store->Clear();
}

size_t UdpPackageAdapter::PendingCount() const {
  return m_store->Count();
}

void UdpPackageAdapter::PreviewReceived(const EndPoint& remote, ByteBlock& block) {
  UdpFrame frame;
  if (!frame.Parse(block.Span())) return;
  std::shared_ptr<UdpPackage> completed;
  switch (m_store->Add(PackageKey{remote, frame.ID}, frame, MaxPackageSize(), Timeout(), completed)) {
    case Store::Outcome::Pending:
      return;
    case Store::Outcome::Overlength:
      LogError(kReceiveTooLong);
      return;
    case Store::Outcome::Complete:
      break;
  }
  if (auto message = completed->Assemble()) GoReceived(remote, message.get(), nullptr);
}

void UdpPackageAdapter::PreviewSend(IRequestInfo& /*request*/) {
  throw NotSupportedException(AdapterTexts::kNotImplemented);
}

void UdpPackageAdapter::PreviewSend(const EndPoint& endPoint, TransferBytes transferBytes) {
  auto joined = Join(transferBytes);
  PreviewSend(endPoint, joined->Span());
}

void UdpPackageAdapter::PreviewSend(const EndPoint& endPoint, std::span<const uint8_t> bytes) {
  constexpr size_t kHeader = UdpFrame::kHeaderLength;
  constexpr size_t kCrc = UdpFrame::kCrcLength;
  if (bytes.size() > static_cast<size_t>(std::max(MaxPackageSize(), 0))) {
    throw OverlengthException(AdapterTexts::kSendTooLong);
  }
  const int64_t id = m_ids.NextID();
  if (bytes.empty()) return;

  const auto mtu = static_cast<size_t>(MTU());
  const size_t payload = mtu - kHeader;
  const size_t fullCount = (bytes.size() - 1) / payload;
  const size_t rest = bytes.size() - fullCount * payload;  // 1..payload
  const bool finApart = rest + kCrc > payload;
  if (static_cast<int64_t>(fullCount + (finApart ? 2 : 1)) > kMaxFragments) {
    throw OverlengthException(AdapterTexts::kSendTooLong);
  }

  const auto crc = UdpFrame::MessageCrc(bytes);
  ByteArray datagram = BytePool::Default().GetByteCore(
      static_cast<int32_t>(std::max(kHeader + kCrc, std::min(mtu, bytes.size() + kHeader + kCrc))));
  uint16_t sn = 0;
  auto emit = [&](std::span<const uint8_t> part, bool fin) {
    UdpFrame::WriteHeader(datagram.data(), id, sn++, fin);
    if (!part.empty()) std::memcpy(datagram.data() + kHeader, part.data(), part.size());
    size_t length = kHeader + part.size();
    if (fin) {
      std::memcpy(datagram.data() + length, crc.data(), kCrc);
      length += kCrc;
    }
    GoSend(endPoint, std::span<const uint8_t>(datagram).first(length));
  };
  for (size_t index = 0; index < fullCount; ++index) emit(bytes.subspan(index * payload, payload), false);
  const auto last = bytes.subspan(fullCount * payload);
  if (finApart) {
    emit(last, false);
    emit({}, true);
  } else {
    emit(last, true);
  }
  BytePool::Default().Recycle(std::move(datagram));
}

}  // namespace Corvane
