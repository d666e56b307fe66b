/*
 * Runs an adapter against itself: what its send side emits is queued, pool loops feed each queued
 * item to its receive side, and every delivered message is counted until Run has seen enough.
 * State holds the adapter and the loop machinery, and is shared by the tester, the loops and,
 * weakly, the adapter's callbacks.
 */
#include <corvane/sockets/adapters/UdpDataAdapterTester.h>

#include <vector>

#include <corvane/core/WorkerPool.h>
#include <corvane/sockets/internal/LoopbackTester.h>

namespace Corvane {

struct UdpDataAdapterTester::State : detail::LoopbackTester {
  State(std::shared_ptr<UdpDataHandlingAdapter> testedAdapter, ReceivedHandler callBack)
      : adapter(std::move(testedAdapter)), receivedCallBack(std::move(callBack)) {}

  void Feed(const QueueDataBytes& item) {
    ByteBlock block(item.Length());
    block.Write(item.Data());
    adapter->ReceivedInput(std::nullopt, block);
  }

  const std::shared_ptr<UdpDataHandlingAdapter> adapter;
  const ReceivedHandler receivedCallBack;
};

std::shared_ptr<UdpDataAdapterTester> UdpDataAdapterTester::CreateTester(
    const std::shared_ptr<UdpDataHandlingAdapter>& adapter, int32_t multiThread,
    ReceivedHandler receivedCallBack) {
  if (!adapter) throw ArgumentNullException("adapter");
  auto state = std::make_shared<State>(adapter, std::move(receivedCallBack));
  // State owns the adapter and the adapter owns these callbacks, so a strong capture would form a
  // cycle that keeps both alive.
  std::weak_ptr<State> weak = state;
  adapter->SetSendCallBack(
      [weak](const UdpDataHandlingAdapter::EndPoint&, std::span<const uint8_t> datagram) {
        if (auto self = weak.lock()) self->Queue(datagram);
      });
  adapter->SetReceivedCallBack(
      [weak](const UdpDataHandlingAdapter::EndPoint&, ByteBlock* block, IRequestInfo* request) {
        auto self = weak.lock();
        if (!self || self->Disposed()) return;
        // Counting comes after the handler, so a handler that throws leaves its message uncounted.
        if (self->receivedCallBack) self->receivedCallBack(block, request);
        self->Count();
      });
  std::shared_ptr<UdpDataAdapterTester> tester(new UdpDataAdapterTester(state));
  for (int32_t loop = 0; loop < multiThread; ++loop) {
    // The loop is registered before it is posted, whenever the pool gets round to it. With
    // multiThread 0 nothing feeds the queue.
    state->AddLoop();
    WorkerPool::Default().Post([state] { state->RunLoop([&](QueueDataBytes& item) { state->Feed(item); }); });
  }
  return tester;
}

UdpDataAdapterTester::UdpDataAdapterTester(std::shared_ptr<State> state) : m_state(std::move(state)) {}

UdpDataAdapterTester::~UdpDataAdapterTester() {
  m_state->Dispose();
}

void UdpDataAdapterTester::Dispose() {
  m_state->Dispose();
}

std::chrono::steady_clock::duration UdpDataAdapterTester::Run(std::span<const uint8_t> buffer,
                                                              int32_t testCount, int32_t expectedCount,
                                                              std::chrono::milliseconds timeout) {
  // The task holds its own adapter pointer and bytes because it may still be sending after a
  // timeout has returned control to the caller.
  return m_state->Run(
      [adapter = m_state->adapter, bytes = std::vector<uint8_t>(buffer.begin(), buffer.end()), testCount] {
        for (int32_t index = 0; index < testCount; ++index) adapter->SendInput(std::nullopt, bytes);
      },
      expectedCount, timeout);
}

}  // namespace Corvane
