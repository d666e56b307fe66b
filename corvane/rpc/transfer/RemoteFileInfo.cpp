#include <corvane/rpc/transfer/RemoteFileInfo.h>

#include <corvane/buffers/ByteBlock.h>

namespace Corvane {

void RemoteFileSystemInfo::Package(ByteBlock& block) const {
  block.Write(LastWriteTime)
      .Write(LastAccessTime)
      .Write(CreationTime)
      .Write(Attributes)
      .Write(FullName)
      .Write(Name);
}

void RemoteFileSystemInfo::Unpackage(ByteBlock& block) {
  LastWriteTime = block.ReadDateTime();
  LastAccessTime = block.ReadDateTime();
  CreationTime = block.ReadDateTime();
  Attributes = block.ReadInt32();
  FullName = block.ReadString();
  Name = block.ReadString();
}

void RemoteFileInfo::Package(ByteBlock& block) const {
  RemoteFileSystemInfo::Package(block);
  block.Write(MD5).Write(Length);
}

void RemoteFileInfo::Unpackage(ByteBlock& block) {
  RemoteFileSystemInfo::Unpackage(block);
  MD5 = block.ReadString();
  Length = block.ReadInt64();
}

void CorvaneRpcFileInfo::Package(ByteBlock& block) const {
  RemoteFileInfo::Package(block);
  block.Write(Position);
}

void CorvaneRpcFileInfo::Unpackage(ByteBlock& block) {
  RemoteFileInfo::Unpackage(block);
  Position = block.ReadInt64();
}

void CorvaneRpcFileInfo::Describe(TypeBuilder<CorvaneRpcFileInfo>& type) {
  type.Name("CorvaneRpcFileInfo").Namespace("Corvane.Rpc");
  type.Field("Position", &CorvaneRpcFileInfo::Position);
  type.Field("MD5", &CorvaneRpcFileInfo::MD5);
  type.Field("Length", &CorvaneRpcFileInfo::Length);
  type.Field("Name", &CorvaneRpcFileInfo::Name);
  type.Field("FullName", &CorvaneRpcFileInfo::FullName);
  type.Field("LastWriteTime", &CorvaneRpcFileInfo::LastWriteTime);
  type.Field("LastAccessTime", &CorvaneRpcFileInfo::LastAccessTime);
  type.Field("CreationTime", &CorvaneRpcFileInfo::CreationTime);
  type.Field("Attributes", &CorvaneRpcFileInfo::Attributes);
}

}  // namespace Corvane
