#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace Corvane {

/// A record that is matched to its answer by Sign. Status is the outcome code of the protocol that
/// uses the record (for the RPC engine a CorvaneStatus byte), not a WaitDataStatus. A null Message
/// differs from an empty one on the wire.
class IWaitResult {
 public:
  virtual ~IWaitResult() = default;

  virtual const std::optional<std::string>& Message() const = 0;
  virtual void SetMessage(std::optional<std::string> message) = 0;
  virtual int64_t Sign() const = 0;
  virtual void SetSign(int64_t sign) = 0;
  virtual uint8_t Status() const = 0;
  virtual void SetStatus(uint8_t status) = 0;

 protected:
  IWaitResult() = default;
  IWaitResult(const IWaitResult&) = default;
  IWaitResult& operator=(const IWaitResult&) = default;
};

/// The plain record: null message, sign 0, status 0. The base of request records that need no
/// more; copyable. Not guarded: the pool writes Sign before the request is sent.
class WaitResult : public IWaitResult {
 public:
  WaitResult() = default;
  WaitResult(const WaitResult&) = default;
  WaitResult& operator=(const WaitResult&) = default;

  const std::optional<std::string>& Message() const override { return m_message; }
  void SetMessage(std::optional<std::string> message) override { m_message = std::move(message); }
  int64_t Sign() const override { return m_sign; }
  void SetSign(int64_t sign) override { m_sign = sign; }
  uint8_t Status() const override { return m_status; }
  void SetStatus(uint8_t status) override { m_status = status; }

 private:
  std::optional<std::string> m_message;
  int64_t m_sign = 0;
  uint8_t m_status = 0;
};

/// The plain record as a value: built whole from its three members, copied freely and compared
/// member by member, for instance as the record of a lone WaitData<ValueWaitResult>.
class ValueWaitResult final : public WaitResult {
 public:
  ValueWaitResult() = default;
  ValueWaitResult(std::optional<std::string> message, int64_t sign, uint8_t status) {
    SetMessage(std::move(message));
    SetSign(sign);
    SetStatus(status);
  }

  friend bool operator==(const ValueWaitResult& a, const ValueWaitResult& b) {
    return a.Message() == b.Message() && a.Sign() == b.Sign() && a.Status() == b.Status();
  }
};

}  // namespace Corvane
