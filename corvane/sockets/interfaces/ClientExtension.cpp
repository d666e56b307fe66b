#include <corvane/sockets/interfaces/ClientExtension.h>

#include <exception>

namespace Corvane {

namespace {

Result FailureResult(const std::exception_ptr& error) {
  return Result(ResultCode::Exception, ExceptionMessage(error));
}

}  // namespace

void SafeClose(ITcpClientBase& client, const std::string& msg) noexcept {
  try {
    client.Close(msg);
  } catch (...) {
    // A close that fails still leaves the caller free to go on.
  }
}

bool TryShutdown(ITcpClientBase& client, SocketShutdown how) noexcept {
  try {
    auto socket = client.MainSocket();
    if (!socket || !socket->Connected()) return false;
    socket->Shutdown(how);
    return true;
  } catch (...) {
    return false;
  }
}

Result TryConnect(ITcpClient& client, std::chrono::milliseconds timeout) noexcept {
  try {
    client.Connect(timeout);
    return Result::Success();
  } catch (...) {
    return FailureResult(std::current_exception());
  }
}

Task<Result> TryConnectAsync(ITcpClient& client, std::chrono::milliseconds timeout) {
  // The client is used only before the first suspension.
  Task<void> connecting;
  try {
    connecting = client.ConnectAsync(timeout);
  } catch (...) {
    co_return FailureResult(std::current_exception());
  }
  try {
    co_await connecting;
  } catch (...) {
    co_return FailureResult(std::current_exception());
  }
  co_return Result::Success();
}

}  // namespace Corvane
