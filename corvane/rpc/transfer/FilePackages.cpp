#include <memory>

#include <corvane/buffers/ByteBlock.h>
#include <corvane/rpc/transfer/WaitFileInfoPackage.h>
#include <corvane/rpc/transfer/WaitSmallFilePackage.h>

namespace Corvane {

namespace {

// A record behind a null marker, as an optional value.
template <class T>
std::optional<T> ReadOptional(ByteBlock& block) {
  std::shared_ptr<T> record = block.ReadPackage<T>();
  if (!record) return std::nullopt;
  return std::move(*record);
}

template <class T>
const T* PointerTo(const std::optional<T>& value) {
  return value ? &*value : nullptr;
}

}  // namespace

void WaitFileInfoPackage::PackageBody(ByteBlock& block) const {
  WaitRouterPackage::PackageBody(block);
  block.WritePackage(PointerTo(m_metadata)).WritePackage(PointerTo(m_fileInfo));
  block.Write(static_cast<uint8_t>(m_flags)).Write(m_savePath).Write(m_resourcePath).Write(m_eventHashCode);
}

void WaitFileInfoPackage::UnpackageBody(ByteBlock& block) {
  WaitRouterPackage::UnpackageBody(block);
  m_metadata = ReadOptional<Corvane::Metadata>(block);
  m_fileInfo = ReadOptional<CorvaneRpcFileInfo>(block);
  m_flags = static_cast<TransferFlags>(block.ReadByte());
  m_savePath = block.ReadString();
  m_resourcePath = block.ReadString();
  m_eventHashCode = block.ReadInt32();
}

void WaitSmallFilePackage::PackageBody(ByteBlock& block) const {
  WaitRouterPackage::PackageBody(block);
  block.Write(m_path).WritePackage(PointerTo(m_metadata)).WritePackage(PointerTo(m_fileInfo));
  block.WriteBytesPackage(m_data);
}

void WaitSmallFilePackage::UnpackageBody(ByteBlock& block) {
  WaitRouterPackage::UnpackageBody(block);
  m_path = block.ReadString();
  m_metadata = ReadOptional<Corvane::Metadata>(block);
  m_fileInfo = ReadOptional<RemoteFileInfo>(block);
  m_data = block.ReadBytesPackage();
}

}  // namespace Corvane
