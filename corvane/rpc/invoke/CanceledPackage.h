#pragma once

#include <cstdint>

#include <corvane/buffers/packages/RouterPackage.h>

namespace Corvane {

/// Asks the callee to cancel the running call with this Sign (protocol -204). Routable, with no
/// status and no reply. Wire form: the router header, then Sign (int64).
class CanceledPackage final : public RouterPackage {
 public:
  int64_t Sign() const { return m_sign; }
  void SetSign(int64_t sign) { m_sign = sign; }

  void PackageBody(ByteBlock& block) const override { block.Write(m_sign); }
  void UnpackageBody(ByteBlock& block) override { m_sign = block.ReadInt64(); }

 private:
  int64_t m_sign = 0;
};

}  // namespace Corvane
