// Reads the input as a CorvaneRpc message body, then its payload as every record of the engine's
// messages, and the arguments of an invoke record with the serializer it names. Whatever fails
// must fail with ProtocolException (records) or a framework exception (arguments). Whatever reads
// must write and read back to the same bytes, and those bytes cut by one must be refused. The
// header-then-body read of a routed record must agree with the whole read.

#include <corvane/rpc/channels/ChannelPackage.h>
#include <corvane/rpc/channels/WaitCreateChannelPackage.h>
#include <corvane/rpc/invoke/CanceledPackage.h>
#include <corvane/rpc/invoke/CorvaneRpcPackage.h>
#include <corvane/rpc/invoke/DefaultSerializationSelector.h>
#include <corvane/rpc/messages/MessageBody.h>
#include <corvane/rpc/messages/PayloadReader.h>
#include <corvane/rpc/messages/WaitPingPackage.h>
#include <corvane/rpc/messages/WaitSetID.h>
#include <corvane/rpc/messages/WaitVerify.h>
#include <corvane/rpc/transfer/WaitFileInfoPackage.h>
#include <corvane/rpc/transfer/WaitSmallFilePackage.h>
#include <corvane/rpc/transfer/WaitStream.h>
#include <corvane/rpc/transfer/WaitTransferPackage.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "FuzzTypes.h"

namespace {

using namespace Corvane;
using Bytes = std::vector<uint8_t>;

template <class TRecord>
std::optional<TRecord> TryRead(std::span<const uint8_t> payload) {
  try {
    return ReadRecord<TRecord>(payload);
  } catch (const ProtocolException&) {
    return std::nullopt;
  }
}

template <class TRecord>
std::optional<TRecord> ReadAs(std::span<const uint8_t> payload) {
  std::optional<TRecord> record = TryRead<TRecord>(payload);
  if (!record) return record;
  // One trip through the writer settles what the wire cannot hold apart (any non-zero boolean,
  // any negative string count, replaced UTF-8, members FastBinary skips); then the bytes stay.
  Bytes first = RecordBytes(*record);
  std::optional<TRecord> again = TryRead<TRecord>(first);
  if (!again || RecordBytes(*again) != first) __builtin_trap();
  if (TryRead<TRecord>(std::span(first).first(first.size() - 1))) __builtin_trap();
  return record;
}

void ReadHeaderFirst(std::span<const uint8_t> payload, const CorvaneRpcPackage& whole) {
  PayloadReader reader(payload);
  CorvaneRpcPackage split;
  reader.ReadRouter(split);
  reader.ReadBody(split);
  if (RecordBytes(split) != RecordBytes(whole)) __builtin_trap();
}

template <class T>
void ReadArgument(const DefaultSerializationSelector& selector, const CorvaneRpcPackage& request,
                  const ParameterBytes& bytes) {
  try {
    selector.DeserializeParameter(request.SerializationType(), bytes, TypeOf<T>());
  } catch (const CorvaneException&) {
  }
}

void ReadArguments(const CorvaneRpcPackage& request) {
  static const DefaultSerializationSelector selector;
  for (const ParameterBytes& bytes : request.ParametersBytes()) {
    ReadArgument<int32_t>(selector, request, bytes);
    ReadArgument<std::optional<std::string>>(selector, request, bytes);
    ReadArgument<Fuzz::Record>(selector, request, bytes);
  }
  ReadArgument<Fuzz::TextMap>(selector, request, request.ReturnParameterBytes());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> input(data, size);
  std::optional<MessageBody> body;
  try {
    body.emplace(MessageBody::Parse(input));
  } catch (const ProtocolException&) {
    if (size >= MessageBody::kProtocolBytes) __builtin_trap();
    return 0;
  }
  // Every reader meets every payload, whatever the protocol number says: a peer chooses both.
  std::span<const uint8_t> payload = body->Payload();
  ReadAs<WaitVerify>(payload);
  ReadAs<WaitSetID>(payload);
  ReadAs<WaitPingPackage>(payload);
  ReadAs<CanceledPackage>(payload);
  ReadAs<WaitCreateChannelPackage>(payload);
  ReadAs<ChannelPackage>(payload);
  ReadAs<WaitFileInfoPackage>(payload);
  ReadAs<WaitTransferPackage>(payload);
  ReadAs<WaitSmallFilePackage>(payload);
  ReadAs<WaitPushFileAckPackage>(payload);
  ReadAs<WaitStream>(payload);
  if (auto request = ReadAs<CorvaneRpcPackage>(payload)) {
    ReadHeaderFirst(payload, *request);
    ReadArguments(*request);
  }
  return 0;
}
