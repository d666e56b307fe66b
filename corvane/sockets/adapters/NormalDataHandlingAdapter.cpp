#include <corvane/sockets/adapters/NormalDataHandlingAdapter.h>

#include <corvane/sockets/adapters/AdapterTexts.h>

namespace Corvane {

void NormalDataHandlingAdapter::PreviewSend(IRequestInfo& /*request*/) {
  throw NotSupportedException(AdapterTexts::kNotImplemented);
}

void NormalDataHandlingAdapter::PreviewSend(TransferBytes /*transferBytes*/) {
  throw NotSupportedException(AdapterTexts::kNotImplemented);
}

}  // namespace Corvane
