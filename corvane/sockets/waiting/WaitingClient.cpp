#include <corvane/sockets/waiting/WaitingClient.h>

#include <corvane/core/results/CorvaneStatus.h>
#include <corvane/core/results/StringResStore.h>

namespace Corvane::detail {

void ThrowWaitBroken() {
  throw CorvaneException("等待已终止。可能是客户端已掉线，或者被注销。");
}

void ThrowWaitOvertime() {
  throw TimeoutException(StringResStore::GetDescription(CorvaneStatus::Overtime));
}

void ThrowWaitDisposed() {
  throw CorvaneException(StringResStore::GetDescription(CorvaneStatus::UnknownError));
}

void ThrowNoRemoteEndPoint() {
  throw ArgumentNullException("RemoteIPHost", "iPHost不能为空。");
}

}  // namespace Corvane::detail
