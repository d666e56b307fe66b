#pragma once

#include <any>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <corvane/core/config/DependencyObject.h>
#include <corvane/sockets/interfaces/ITcpClient.h>

namespace Corvane {

/// The whole ITcpClient, and the property bag of the client, forwarded to an inner client that
/// holds the connection: for a shell that adds calls of its own on top of a client of another
/// transport. Every member reads, writes or calls the inner client's member of the same name, so
/// events, hooks, adapter and configuration values are the inner client's (an event handler sees
/// the inner client as its sender). The connecting members (Setup, Connect, ConnectAsync, Close,
/// Online) are the shell's own.
///
/// Failures: InvalidOperationException (NoInnerText()) while there is no inner client, except that
/// Logger, Container, CanSend and RemoteIPHost then read as none; the inner client's own failures
/// pass on unchanged. Ownership: the shell keeps its inner client for its whole life once it has
/// one. Threads: as the inner client.
class TcpClientForwarder : public virtual ITcpClient, public IDependencyObject {
 public:
  using ITcpClient::Send;
  using ITcpClient::SendAsync;

  // IClient
  RawBufferHook& OnHandleRawBuffer() override { return Inner().OnHandleRawBuffer(); }
  ReceivedDataHook& OnHandleReceivedData() override { return Inner().OnHandleReceivedData(); }
  std::shared_ptr<ILog> Logger() const override;
  Corvane::Protocol Protocol() const override { return Inner().Protocol(); }
  void SetProtocol(Corvane::Protocol protocol) override { Inner().SetProtocol(std::move(protocol)); }
  std::shared_ptr<IContainer> Container() const override;
  std::chrono::steady_clock::time_point LastReceivedTime() const override {
    return Inner().LastReceivedTime();
  }
  std::chrono::steady_clock::time_point LastSendTime() const override { return Inner().LastSendTime(); }

  // IPluginObject
  std::shared_ptr<IPluginsManager> PluginsManager() const override { return Inner().PluginsManager(); }
  bool UsePlugin() const override { return Inner().UsePlugin(); }

  // ITcpClientBase
  int32_t BufferLength() const override { return Inner().BufferLength(); }
  bool CanSetDataHandlingAdapter() const override { return Inner().CanSetDataHandlingAdapter(); }
  std::shared_ptr<CorvaneConfig> Config() const override { return Inner().Config(); }
  std::shared_ptr<Corvane::DataHandlingAdapter> DataHandlingAdapter() const override {
    return Inner().DataHandlingAdapter();
  }
  DisconnectEvent& Disconnecting() override { return Inner().Disconnecting(); }
  DisconnectEvent& Disconnected() override { return Inner().Disconnected(); }
  std::string IP() const override { return Inner().IP(); }
  bool IsClient() const override { return Inner().IsClient(); }
  std::shared_ptr<ISocketHandle> MainSocket() const override { return Inner().MainSocket(); }
  int32_t Port() const override { return Inner().Port(); }
  Corvane::ReceiveType ReceiveType() const override { return Inner().ReceiveType(); }
  bool UseSsl() const override { return Inner().UseSsl(); }
  void Close(const std::string& msg) override { Inner().Close(msg); }
  std::shared_ptr<Stream> GetStream() override { return Inner().GetStream(); }
  void SetDataHandlingAdapter(std::shared_ptr<Corvane::DataHandlingAdapter> adapter) override {
    Inner().SetDataHandlingAdapter(std::move(adapter));
  }

  // Senders
  bool CanSend() const override;
  void Send(std::span<const uint8_t> buffer) override { Inner().Send(buffer); }
  Task<void> SendAsync(std::span<const uint8_t> buffer) override { return Inner().SendAsync(buffer); }
  void Send(IRequestInfo& requestInfo) override { Inner().Send(requestInfo); }
  Task<void> SendAsync(std::shared_ptr<IRequestInfo> requestInfo) override {
    return Inner().SendAsync(std::move(requestInfo));
  }
  void Send(std::span<const std::span<const uint8_t>> transferBytes) override { Inner().Send(transferBytes); }
  Task<void> SendAsync(std::span<const std::span<const uint8_t>> transferBytes) override {
    return Inner().SendAsync(transferBytes);
  }
  void DefaultSend(std::span<const uint8_t> buffer) override { Inner().DefaultSend(buffer); }
  Task<void> DefaultSendAsync(std::span<const uint8_t> buffer) override {
    return Inner().DefaultSendAsync(buffer);
  }

  // ITcpClient
  ConnectedEvent& Connected() override { return Inner().Connected(); }
  ConnectingEvent& Connecting() override { return Inner().Connecting(); }
  std::optional<IPHost> RemoteIPHost() const override;

 protected:
  /// The client the members go to; null while there is none.
  virtual std::shared_ptr<ITcpClient> ForwardTarget() const = 0;
  /// The failure text while there is no inner client.
  virtual const char* NoInnerText() const = 0;

  // The inner client's property bag.
  std::any GetBox(const void* property) const override;
  bool HasBox(const void* property) const override;
  void RemoveBox(const void* property) override;
  void SetBox(const void* property, std::any value) override;

 private:
  /// InvalidOperationException while there is none.
  ITcpClient& Inner() const;
  IDependencyObject& InnerBag() const;
};

}  // namespace Corvane
