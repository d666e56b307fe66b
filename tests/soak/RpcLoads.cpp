#include "RpcLoads.h"

#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <thread>
#include <vector>

#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/core/results/Result.h>
#include <corvane/rpc/channels/Channel.h>
#include <corvane/rpc/config/CorvaneRpcConfigExtensions.h>
#include <corvane/rpc/invoke/InvokeOption.h>
#include <corvane/rpc/tcp/TcpCorvaneRpcService.h>
#include <corvane/rpc/transfer/FileOperator.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>

#include "SoakServices.h"

namespace Corvane::Soak {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

constexpr int32_t kAddRange = 1'000'000'000;  // two of these still add up inside int32_t
constexpr size_t kMaxEchoCharacters = 16 * 1024;
constexpr int kMaxChunks = 60;
constexpr size_t kMaxChunk = 16 * 1024;
// Small, so that the reader pauses the writer now and then.
constexpr int32_t kReaderCache = 64 * 1024;
constexpr auto kSubscribeWait = 2s;
constexpr auto kSubscribeRetry = 5ms;
constexpr size_t kMaxPushedFile = 1536 * 1024;
constexpr const char* kChannelEnd = "done";

InvokeOption CallOption() {
  return InvokeOption(kOperationTimeout);
}

/// The chunks one channel carries: how many, and each one's size and bytes, from a seed.
struct ChunkPlan {
  uint32_t Seed;
  int Count;

  Bytes Chunk(int index) const {
    std::mt19937 random(Seed + static_cast<uint32_t>(index));
    Bytes bytes(random() % (kMaxChunk + 1));
    for (auto& byte : bytes) byte = static_cast<uint8_t>(random());
    return bytes;
  }
};

struct ReadResult {
  int Read = 0;
  int Mismatch = -1;  // the first chunk that differed from the plan
  ChannelStatus Status = ChannelStatus::Default;
  std::optional<std::string> Message;
};

ReadResult ReadPlanned(Channel& reader, const ChunkPlan& plan) {
  ReadResult result;
  reader.SetTimeout(kOperationTimeout);
  while (reader.MoveNext()) {
    if (result.Read >= plan.Count || reader.GetCurrent() != plan.Chunk(result.Read)) {
      result.Mismatch = result.Read;
      break;
    }
    ++result.Read;
  }
  result.Status = reader.Status();
  result.Message = reader.LastOperationMes();
  reader.Dispose();
  return result;
}

Outcome Judge(Strain& strain, const std::string& operation, const ChunkPlan& plan, const ReadResult& result) {
  if (result.Mismatch >= 0) {
    strain.Counts.Fault(operation, "chunk " + std::to_string(result.Mismatch) + " of " +
                                       std::to_string(plan.Count) + " is not what was written");
    return Outcome::Fault;
  }
  if (result.Status == ChannelStatus::Completed) {
    if (result.Read == plan.Count && result.Message == kChannelEnd) {
      strain.Counts.Ok(operation);
      return Outcome::Ok;
    }
    strain.Counts.Fault(operation, "Completed after " + std::to_string(result.Read) + " of " +
                                       std::to_string(plan.Count) + " chunks");
    return Outcome::Fault;
  }
  strain.Counts.Failed(operation, "the reader ended " + std::string(ChannelStatusName(result.Status)));
  return Outcome::Failed;
}

/// The reader's end of channel `id`, once the peer has it; none within kSubscribeWait.
std::shared_ptr<Channel> AwaitSubscription(
    const std::function<bool(int32_t, std::shared_ptr<Channel>&)>& take, int32_t id) {
  const auto deadline = Clock::now() + kSubscribeWait;
  std::shared_ptr<Channel> channel;
  // The peer's end appears once the create request has been handled there; there is no event.
  while (!take(id, channel) && Clock::now() < deadline) std::this_thread::sleep_for(kSubscribeRetry);
  return channel;
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::optional<Bytes> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::shared_ptr<FileOperator> Transfer(const std::string& resource, const std::string& save) {
  auto transfer = std::make_shared<FileOperator>();
  transfer->SetResourcePath(resource);
  transfer->SetSavePath(save);
  transfer->SetTimeout(kOperationTimeout);
  return transfer;
}

/// Success must have left `arrived` identical to `source`; anything else is a failure the strain
/// explains.
Outcome JudgeTransfer(Strain& strain, const std::string& operation, const Result& result,
                      const fs::path& source, const fs::path& arrived) {
  if (!IsSuccess(result)) {
    strain.Counts.Failed(operation, result.Message().value_or("(no message)"));
    return Outcome::Failed;
  }
  const auto expected = ReadFile(source);
  const auto got = ReadFile(arrived);
  if (!got || got != expected) {
    strain.Counts.Fault(operation, "reported Success, but " + arrived.string() +
                                       (got ? " differs from " + source.string() : " is missing"));
    return Outcome::Fault;
  }
  strain.Counts.Ok(operation);
  return Outcome::Ok;
}

}  // namespace

RpcLink::RpcLink(Strain& strain, int port, std::optional<fs::path> root)
    : m_strain(strain), m_port(port), m_root(std::move(root)) {
  if (m_root) fs::create_directories(*m_root);
}

TcpCorvaneRpcClient& RpcLink::Get() {
  if (m_client && m_client->Online() && m_client->IsHandshaked()) return *m_client;
  Drop();
  auto config = std::make_shared<CorvaneConfig>();
  SetRemoteIPHost(*config, "127.0.0.1:" + std::to_string(m_port));
  SetVerifyToken(*config, kToken);
  if (m_root) SetRootPath(*config, m_root->string());
  m_client = ConnectClient<TcpCorvaneRpcClient>(m_strain, config);
  if (!m_client->IsHandshaked()) throw std::runtime_error("the handshake did not finish");
  return *m_client;
}

void RpcLink::Drop() {
  if (m_client) m_client->Dispose();
  m_client.reset();
}

RpcCalls::RpcCalls(Strain& strain, int port, uint32_t seed)
    : m_strain(strain), m_random(seed), m_link(strain, port) {}

Outcome RpcCalls::Add() {
  return Attempt(m_strain, "rpc.add", [&] {
    std::uniform_int_distribution<int32_t> pick(-kAddRange, kAddRange);
    const int32_t a = pick(m_random), b = pick(m_random);
    const auto sum = m_link.Get().Invoke<int32_t>("soaktools.add", CallOption(), a, b);
    if (sum != a + b) {
      m_strain.Counts.Fault("rpc.add",
                            std::to_string(a) + " + " + std::to_string(b) + " gave " + std::to_string(sum));
      return Outcome::Fault;
    }
    m_strain.Counts.Ok("rpc.add");
    return Outcome::Ok;
  });
}

Outcome RpcCalls::Echo() {
  return Attempt(m_strain, "rpc.echo", [&] {
    const std::string text = RandomText(m_random, kMaxEchoCharacters);
    const auto echoed = m_link.Get().Invoke<std::string>("soaktools.echo", CallOption(), text);
    if (echoed != text) {
      m_strain.Counts.Fault("rpc.echo", "a text of " + std::to_string(text.size()) + " bytes came back as " +
                                            std::to_string(echoed.size()) + " other bytes");
      return Outcome::Fault;
    }
    m_strain.Counts.Ok("rpc.echo");
    return Outcome::Ok;
  });
}

void RpcCalls::Run() {
  for (int64_t i = 0; i < kMaxOperationsPerLoad && m_strain.TimeLeft(); ++i)
    (m_random() % 2 == 0) ? Add() : Echo();
}

ChannelLoad::ChannelLoad(Strain& strain, int port, uint32_t seed)
    : m_strain(strain), m_random(seed), m_writer(strain, port), m_reader(strain, port) {}

Outcome ChannelLoad::Direct() {
  return Attempt(
      m_strain, "channel.direct",
      [&] {
        auto& client = m_writer.Get();
        std::shared_ptr<TcpCorvaneRpcSocketClient> onService;
        const auto id = client.ID();
        if (!id || !m_strain.RpcService->TryGetSocketClient(*id, onService))
          throw std::runtime_error("the service does not know the client");
        return Carry("channel.direct", client.CreateChannel(), [onService](int32_t channelId) {
          return AwaitSubscription([&](int32_t i, auto& c) { return onService->TrySubscribeChannel(i, c); },
                                   channelId);
        });
      },
      2 * kOperationTimeout * kMaxChunks);
}

Outcome ChannelLoad::Relayed() {
  return Attempt(
      m_strain, "channel.relayed",
      [&] {
        auto& writer = m_writer.Get();
        auto& reader = m_reader.Get();
        const auto target = reader.ID();
        if (!target) throw std::runtime_error("the reader has no ID");
        return Carry("channel.relayed", writer.CreateChannel(*target), [&reader](int32_t channelId) {
          return AwaitSubscription([&](int32_t i, auto& c) { return reader.TrySubscribeChannel(i, c); },
                                   channelId);
        });
      },
      2 * kOperationTimeout * kMaxChunks);
}

Outcome ChannelLoad::Carry(const std::string& operation, const std::shared_ptr<Channel>& writer,
                           const std::function<std::shared_ptr<Channel>(int32_t id)>& subscribe) {
  const ChunkPlan plan{static_cast<uint32_t>(m_random()), static_cast<int>(m_random() % kMaxChunks) + 1};
  auto reader = subscribe(writer->ID());
  if (!reader) {
    writer->Dispose();
    throw std::runtime_error("the reader's end did not appear");
  }
  reader->SetCacheCapacity(kReaderCache);
  writer->SetTimeout(kOperationTimeout);
  auto reading = std::async(std::launch::async, [reader, plan] { return ReadPlanned(*reader, plan); });
  std::string writeFailure;
  try {
    for (int i = 0; i < plan.Count; ++i) writer->Write(plan.Chunk(i));
    writer->Complete(kChannelEnd);
  } catch (const std::exception& failure) {
    writeFailure = failure.what();
    writer->Cancel("the writer failed");
  }
  const ReadResult result = reading.get();
  writer->Dispose();
  if (!writeFailure.empty() && result.Mismatch < 0 && result.Status != ChannelStatus::Completed) {
    m_strain.Counts.Failed(operation, "the writer failed: " + writeFailure);
    return Outcome::Failed;
  }
  return Judge(m_strain, operation, plan, result);
}

void ChannelLoad::Run() {
  for (int64_t i = 0; i < kMaxOperationsPerLoad && m_strain.TimeLeft(); ++i)
    (m_random() % 2 == 0) ? Direct() : Relayed();
}

FileLoad::FileLoad(Strain& strain, int port, uint32_t seed, const std::string& name)
    : m_strain(strain),
      m_random(seed),
      m_name(name),
      m_root(strain.Folder / name),
      m_link(strain, port, strain.Folder / name) {}

Outcome FileLoad::Push() {
  const std::string file = m_name + "-" + std::to_string(m_count++) + ".bin";
  const fs::path source = m_root / file;
  const fs::path arrived = m_strain.ServiceRoot / "in" / file;
  WriteFile(source, RandomBytes(m_random, kMaxPushedFile));
  const Outcome outcome = Attempt(
      m_strain, "file.push",
      [&] {
        const Result result = m_link.Get().PushFile(Transfer(file, "in/" + file));
        return JudgeTransfer(m_strain, "file.push", result, source, arrived);
      },
      4 * kOperationTimeout);
  std::error_code ignored;
  fs::remove(source, ignored);
  fs::remove(arrived, ignored);
  return outcome;
}

Outcome FileLoad::Pull() {
  const std::string& served = ServedFiles()[m_random() % ServedFiles().size()];
  const std::string file = m_name + "-" + std::to_string(m_count++) + ".pulled";
  const fs::path arrived = m_root / file;
  const Outcome outcome = Attempt(
      m_strain, "file.pull",
      [&] {
        const Result result = m_link.Get().PullFile(Transfer(served, file));
        return JudgeTransfer(m_strain, "file.pull", result, m_strain.ServiceRoot / served, arrived);
      },
      4 * kOperationTimeout);
  std::error_code ignored;
  fs::remove(arrived, ignored);
  return outcome;
}

void FileLoad::Run() {
  for (int64_t i = 0; i < kMaxOperationsPerLoad && m_strain.TimeLeft(); ++i)
    (m_random() % 2 == 0) ? Push() : Pull();
}

}  // namespace Corvane::Soak
