/*
 * Runs a player's RPC service from the options it was given and, if asked, announces it on the
 * network. Start makes the device, then the service, then the beacon, since the beacon needs the
 * port the service really got; Stop takes the last two down in reverse.
 */
#include <standin/StandinPlayer.h>

#include <app/discovery/Beacon.h>
#include <app/proxy/PlayerDefaults.h>
#include <corvane/rpc/config/CorvaneRpcConfigExtensions.h>
#include <corvane/rpc/config/RpcConfigExtensions.h>
#include <corvane/rpc/registry/RpcStoreExtensions.h>
#include <corvane/rpc/tcp/TcpCorvaneRpcBuilders.h>
#include <corvane/rpc/transfer/FileOperationEventArgs.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>
#include <standin/PlayerDevice.h>

namespace Castwell::Standin {

/// Admits pushes of bare file names into the folder (never over the configuration), and nothing
/// else: no pulls, no relaying between clients.
class PlayerService : public Corvane::TcpCorvaneRpcServiceOf<Corvane::TcpCorvaneRpcSocketClient> {
 protected:
  void OnFileTransfering(Corvane::TcpCorvaneRpcSocketClient& /*client*/,
                         Corvane::FileOperationEventArgs& e) override {
    auto path = e.SavePath().value_or("");
    // Both kinds of separator are refused, so a/b.mp4 and a\b.mp4 fail while b.mp4 passes; a
    // missing save path has become the empty string and fails too.
    bool bareName = !path.empty() && path.find_first_of("/\\") == std::string::npos && path != "." &&
                    path != ".." && path != PlayerDevice::kConfigFileName;
    e.IsPermitOperation = !Corvane::IsPull(e.TransferType()) && bareName;
    if (!e.IsPermitOperation) e.Message = "只接受推送到播放器目录的文件";
  }
};

StandinPlayer::StandinPlayer(Options options) : m_options(std::move(options)) {}

StandinPlayer::~StandinPlayer() {
  Stop();
}

void StandinPlayer::Start() {
  m_device = std::make_shared<PlayerDevice>(m_options.Edition, m_options.Folder);
  auto config = std::make_shared<Corvane::CorvaneConfig>();
  Corvane::SetListenIPHosts(*config, {Corvane::IPHost("127.0.0.1", m_options.Port)});
  Corvane::SetVerifyToken(*config, m_options.Password);
  Corvane::SetRootPath(*config, std::filesystem::absolute(m_options.Folder).string());
  auto device = m_device;
  // Captures a copy of the shared pointer, not this, so the callback holds the device itself.
  Corvane::ConfigureRpcStore(*config, [device](Corvane::RpcStore& store) {
    Corvane::RegisterServer<PlayerDevice, PlayerDevice>(store, device);
  });
  m_service = Corvane::BuildWithTcpCorvaneRpcService<PlayerService>(config);
  if (m_options.UseBeacon) {
    m_beacon = std::make_unique<Lanfind::Beacon>(kPlayerBeaconType, Port(),
                                                 static_cast<uint16_t>(m_options.BeaconPort));
    m_beacon->SetBeaconData(m_options.Name);
    m_beacon->Start();
  }
}

void StandinPlayer::Stop() {
  // The beacon goes first, so the port is no longer announced when the service closes. The null
  // checks let Stop run twice, as it does when the destructor follows an explicit call.
  if (m_beacon) m_beacon->Dispose();
  m_beacon.reset();
  if (m_service) m_service->Dispose();
  m_service.reset();
}

// Needs a started service: m_service is null before Start and after Stop.
uint16_t StandinPlayer::Port() const {
  return static_cast<uint16_t>(m_service->Monitors().front().EndPoint().Port);
}

}  // namespace Castwell::Standin
