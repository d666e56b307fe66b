#pragma once
// Convenience sends over the sender interfaces: a whole byte array, the written part of a
// ByteBlock (bytes 0 to Len), or a UTF-8 text, each turned into the interface's own call. A null
// text fails with ArgumentNullException ("value") before anything is sent; every other failure
// is the sender's own. The ...Async forms return the sender's task, which owns a copy of the bytes.

#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <corvane/buffers/ByteBlock.h>
#include <corvane/core/Exceptions.h>
#include <corvane/core/Task.h>
#include <corvane/sockets/config/IPEndPoint.h>
#include <corvane/sockets/interfaces/IDefaultSender.h>
#include <corvane/sockets/interfaces/ISender.h>

namespace Corvane {

namespace detail {

inline std::span<const uint8_t> TextBytes(std::string_view value) {
  return {reinterpret_cast<const uint8_t*>(value.data()), value.size()};
}
inline std::span<const uint8_t> TextBytes(const char* value) {
  if (value == nullptr) throw ArgumentNullException("value");
  return TextBytes(std::string_view(value));
}

}  // namespace detail

/// A service that sends to its connections by ID.
template <class T>
concept IDSender = requires(T& sender, const std::string& id, std::span<const uint8_t> buffer) {
  sender.Send(id, buffer);
  sender.SendAsync(id, buffer);
};
/// A UDP session's raw datagram sends.
template <class T>
concept UdpDefaultSender = requires(T& sender, const IPEndPoint& endPoint, std::span<const uint8_t> buffer) {
  sender.DefaultSend(endPoint, buffer);
  sender.DefaultSendAsync(endPoint, buffer);
};
/// A UDP session's sends through its adapter.
template <class T>
concept UdpClientSender = requires(T& sender, const IPEndPoint& endPoint, std::span<const uint8_t> buffer) {
  sender.Send(endPoint, buffer);
  sender.SendAsync(endPoint, buffer);
};

// Framed by the sender's adapter.
inline void Send(ISender& client, std::span<const uint8_t> buffer) {
  client.Send(buffer);
}
inline void Send(ISender& client, const ByteBlock& byteBlock) {
  client.Send(byteBlock.Span());
}
inline void Send(ISender& client, std::string_view value) {
  client.Send(detail::TextBytes(value));
}
inline void Send(ISender& client, const char* value) {
  client.Send(detail::TextBytes(value));
}
inline Task<void> SendAsync(ISender& client, std::span<const uint8_t> buffer) {
  return client.SendAsync(buffer);
}
inline Task<void> SendAsync(ISender& client, std::string_view value) {
  return client.SendAsync(detail::TextBytes(value));
}
inline Task<void> SendAsync(ISender& client, const char* value) {
  return client.SendAsync(detail::TextBytes(value));
}

// Raw, below the adapter.
inline void DefaultSend(IDefaultSender& client, std::string_view value) {
  client.DefaultSend(detail::TextBytes(value));
}
inline void DefaultSend(IDefaultSender& client, const char* value) {
  client.DefaultSend(detail::TextBytes(value));
}
inline void DefaultSend(IDefaultSender& client, std::span<const uint8_t> buffer) {
  client.DefaultSend(buffer);
}
inline void DefaultSend(IDefaultSender& client, const ByteBlock& byteBlock) {
  client.DefaultSend(byteBlock.Span());
}
inline Task<void> DefaultSendAsync(IDefaultSender& client, std::string_view value) {
  return client.DefaultSendAsync(detail::TextBytes(value));
}
inline Task<void> DefaultSendAsync(IDefaultSender& client, const char* value) {
  return client.DefaultSendAsync(detail::TextBytes(value));
}
inline Task<void> DefaultSendAsync(IDefaultSender& client, std::span<const uint8_t> buffer) {
  return client.DefaultSendAsync(buffer);
}

// To the service's connection of that ID, through its adapter.
template <IDSender TClient, class TText>
requires std::convertible_to<TText, std::string_view>
void Send(TClient& client, const std::string& id, const TText& value) {
  client.Send(id, detail::TextBytes(value));
}
template <IDSender TClient>
void Send(TClient& client, const std::string& id, std::span<const uint8_t> buffer) {
  client.Send(id, buffer);
}
template <IDSender TClient>
void Send(TClient& client, const std::string& id, const ByteBlock& byteBlock) {
  client.Send(id, byteBlock.Span());
}
template <IDSender TClient, class TText>
requires std::convertible_to<TText, std::string_view> Task<void> SendAsync(TClient& client,
                                                                           const std::string& id,
                                                                           const TText& value) {
  return client.SendAsync(id, detail::TextBytes(value));
}
template <IDSender TClient>
Task<void> SendAsync(TClient& client, const std::string& id, std::span<const uint8_t> buffer) {
  return client.SendAsync(id, buffer);
}

// One raw datagram to the endpoint.
template <UdpDefaultSender TClient, class TText>
requires std::convertible_to<TText, std::string_view>
void DefaultSend(TClient& client, const IPEndPoint& endPoint, const TText& value) {
  client.DefaultSend(endPoint, detail::TextBytes(value));
}
template <UdpDefaultSender TClient>
void DefaultSend(TClient& client, const IPEndPoint& endPoint, std::span<const uint8_t> buffer) {
  client.DefaultSend(endPoint, buffer);
}
template <UdpDefaultSender TClient, class TText>
requires std::convertible_to<TText, std::string_view> Task<void> DefaultSendAsync(TClient& client,
                                                                                  const IPEndPoint& endPoint,
                                                                                  const TText& value) {
  return client.DefaultSendAsync(endPoint, detail::TextBytes(value));
}
template <UdpDefaultSender TClient>
Task<void> DefaultSendAsync(TClient& client, const IPEndPoint& endPoint, std::span<const uint8_t> buffer) {
  return client.DefaultSendAsync(endPoint, buffer);
}
template <UdpDefaultSender TClient>
Task<void> DefaultSendAsync(TClient& client, const IPEndPoint& endPoint, const ByteBlock& byteBlock) {
  return client.DefaultSendAsync(endPoint, byteBlock.Span());
}

// To the endpoint, through the session's adapter.
template <UdpClientSender TClient, class TText>
requires std::convertible_to<TText, std::string_view>
void Send(TClient& client, const IPEndPoint& endPoint, const TText& value) {
  client.Send(endPoint, detail::TextBytes(value));
}
template <UdpClientSender TClient>
void Send(TClient& client, const IPEndPoint& endPoint, std::span<const uint8_t> buffer) {
  client.Send(endPoint, buffer);
}
template <UdpClientSender TClient>
void Send(TClient& client, const IPEndPoint& endPoint, const ByteBlock& byteBlock) {
  client.Send(endPoint, byteBlock.Span());
}
template <UdpClientSender TClient, class TText>
requires std::convertible_to<TText, std::string_view> Task<void> SendAsync(TClient& client,
                                                                           const IPEndPoint& endPoint,
                                                                           const TText& value) {
  return client.SendAsync(endPoint, detail::TextBytes(value));
}
template <UdpClientSender TClient>
Task<void> SendAsync(TClient& client, const IPEndPoint& endPoint, std::span<const uint8_t> buffer) {
  return client.SendAsync(endPoint, buffer);
}

}  // namespace Corvane
