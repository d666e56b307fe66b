#include <corvane/sockets/adapters/NormalUdpDataHandlingAdapter.h>

#include <corvane/sockets/adapters/AdapterTexts.h>

namespace Corvane {

void NormalUdpDataHandlingAdapter::PreviewSend(IRequestInfo& /*request*/) {
  throw NotSupportedException(AdapterTexts::kNotImplemented);
}

void NormalUdpDataHandlingAdapter::PreviewSend(const EndPoint& endPoint, TransferBytes transferBytes) {
  auto joined = Join(transferBytes);
  GoSend(endPoint, joined->Span());
}

}  // namespace Corvane
