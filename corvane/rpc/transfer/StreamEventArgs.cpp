#include <corvane/rpc/transfer/StreamEventArgs.h>

#include <utility>

#include <corvane/core/Exceptions.h>
#include <corvane/rpc/transfer/FlowOperator.h>

namespace Corvane {

StreamOperationEventArgs::StreamOperationEventArgs(std::shared_ptr<Corvane::StreamOperator> streamOperator,
                                                   std::optional<Corvane::Metadata> metadata,
                                                   Corvane::StreamInfo streamInfo)
    : StreamEventArgs(std::move(metadata), std::move(streamInfo)),
      m_streamOperator(std::move(streamOperator)) {
  if (!m_streamOperator) throw ArgumentNullException("streamOperator");
  IsPermitOperation = true;
}

}  // namespace Corvane
