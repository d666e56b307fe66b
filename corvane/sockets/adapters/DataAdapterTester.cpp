#include <corvane/sockets/adapters/DataAdapterTester.h>

#include <algorithm>
#include <vector>

#include <corvane/core/WorkerPool.h>
#include <corvane/sockets/internal/LoopbackTester.h>

namespace Corvane {

struct DataAdapterTester::State : detail::LoopbackTester {
  State(std::shared_ptr<DataHandlingAdapter> testedAdapter, int32_t length, ReceivedHandler callBack)
      : adapter(std::move(testedAdapter)), bufferLength(length), receivedCallBack(std::move(callBack)) {}

  /// Cuts `first` and whatever else is queued into blocks and feeds them, in order.
  void Feed(QueueDataBytes& first) {
    std::vector<std::unique_ptr<ByteBlock>> blocks;
    Gather(first.Data(), blocks);
    QueueDataBytes item(std::vector<uint8_t>{});
    while (blocks.size() <= kMaxBlocksPerTurn && TryNext(item)) Gather(item.Data(), blocks);
    for (auto& block : blocks) {
      if (Disposed()) return;
      adapter->ReceivedInput(*block);
    }
  }

  /// Appends `bytes` to the last block while it has room, then to new blocks of bufferLength.
  void Gather(std::span<const uint8_t> bytes, std::vector<std::unique_ptr<ByteBlock>>& blocks) const {
    while (!bytes.empty()) {
      if (blocks.empty() || blocks.back()->Len() == bufferLength) {
        blocks.push_back(std::make_unique<ByteBlock>(bufferLength));
      }
      ByteBlock& current = *blocks.back();
      const auto room = static_cast<size_t>(bufferLength - current.Len());
      const size_t count = std::min(room, bytes.size());
      current.Write(bytes.first(count));
      bytes = bytes.subspan(count);
    }
  }

  const std::shared_ptr<DataHandlingAdapter> adapter;
  const int32_t bufferLength;
  const ReceivedHandler receivedCallBack;
};

std::shared_ptr<DataAdapterTester> DataAdapterTester::CreateTester(
    const std::shared_ptr<DataHandlingAdapter>& adapter, int32_t bufferLength,
    ReceivedHandler receivedCallBack) {
  if (!adapter) throw ArgumentNullException("adapter");
  if (bufferLength < 1) throw ArgumentOutOfRangeException("缓存长度必须大于0。", "bufferLength");
  auto state = std::make_shared<State>(adapter, bufferLength, std::move(receivedCallBack));
  std::weak_ptr<State> weak = state;
  adapter->SetSendCallBack([weak](std::span<const uint8_t> bytes) {
    if (auto self = weak.lock()) self->Queue(bytes);
  });
  adapter->SetReceivedCallBack([weak](ByteBlock* block, IRequestInfo* request) {
    auto self = weak.lock();
    if (!self || self->Disposed()) return;
    if (self->receivedCallBack) self->receivedCallBack(block, request);
    self->Count();
  });
  std::shared_ptr<DataAdapterTester> tester(new DataAdapterTester(state));
  state->AddLoop();
  WorkerPool::Default().Post([state] { state->RunLoop([&](QueueDataBytes& item) { state->Feed(item); }); });
  return tester;
}

DataAdapterTester::DataAdapterTester(std::shared_ptr<State> state) : m_state(std::move(state)) {}

DataAdapterTester::~DataAdapterTester() {
  m_state->Dispose();
}

void DataAdapterTester::Dispose() {
  m_state->Dispose();
}

std::chrono::steady_clock::duration DataAdapterTester::Run(std::span<const uint8_t> buffer, int32_t testCount,
                                                           int32_t expectedCount,
                                                           std::chrono::milliseconds timeout) {
  return m_state->Run(
      [adapter = m_state->adapter, bytes = std::vector<uint8_t>(buffer.begin(), buffer.end()), testCount] {
        for (int32_t index = 0; index < testCount; ++index)
          adapter->SendInput(std::span<const uint8_t>(bytes));
      },
      expectedCount, timeout);
}

}  // namespace Corvane
