#pragma once

#include <cstdint>

namespace Corvane {

template <class T>
class TypeBuilder;

/// A status code as it travels on the wire: one byte. Every member has a message text, some with
/// "{n}" placeholders, read through StringResStore::GetDescription. A peer may send any byte,
/// including ones that name no member; their text is their number.
enum class CorvaneStatus : uint8_t {
  UnknownError = 0,
  Success = 1,
  Overtime = 2,
  Canceled = 3,
  ArgumentNull = 4,
  Exception = 5,
  RoutingNotAllowed = 6,
  RpcMethodNotFind = 7,
  RpcMethodDisable = 8,
  RpcInvokeException = 9,
  GetEventArgsFail = 10,
  SetChannelFail = 11,
  ChannelExisted = 12,
  RemoteRefuse = 13,
  CreateWriteStreamFail = 14,
  StreamNotFind = 15,
  ClientNotFind = 16,
  StreamReferencing = 17,
  StreamBucketNull = 18,
  LoadStreamFail = 19,
  DirectoryExisted = 20,
  FileExisted = 21,
  FileNotExists = 22,
  DirectoryNotExists = 23,
  EventExisted = 24,
  EventNotExist = 25,
  ResourceHandleNotFind = 26,
  HasUnFinished = 27,
  FileLengthTooLong = 28,
  LengthErrorWhenRead = 29,
  NotFindAnyTargetId = 30,
  TokenExisted = 31,
  MessageNotFound = 32,
  NullDataAdapter = 33,
  NotConnected = 34,
};

/// Names the members in "Corvane.Resources" and attaches their message texts.
void Describe(TypeBuilder<CorvaneStatus>& type);

/// The byte of a status on the wire.
constexpr uint8_t ToValue(CorvaneStatus status) {
  return static_cast<uint8_t>(status);
}
/// The status of a byte from the wire; any byte is accepted.
constexpr CorvaneStatus ToStatus(uint8_t value) {
  return static_cast<CorvaneStatus>(value);
}

}  // namespace Corvane
