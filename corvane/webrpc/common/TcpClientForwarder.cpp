#include <corvane/webrpc/common/TcpClientForwarder.h>

#include <corvane/core/Exceptions.h>

namespace Corvane {

namespace {

// The bag's box operations are protected; a pointer to them taken through a derived class may
// call them on any bag, which is how a shell reaches its inner client's values.
struct BagAccess : IDependencyObject {
  static std::any Get(const IDependencyObject& bag, const void* property) {
    return (bag.*(&BagAccess::GetBox))(property);
  }
  static bool Has(const IDependencyObject& bag, const void* property) {
    return (bag.*(&BagAccess::HasBox))(property);
  }
  static void Remove(IDependencyObject& bag, const void* property) {
    (bag.*(&BagAccess::RemoveBox))(property);
  }
  static void Set(IDependencyObject& bag, const void* property, std::any value) {
    (bag.*(&BagAccess::SetBox))(property, std::move(value));
  }
};

}  // namespace

ITcpClient& TcpClientForwarder::Inner() const {
  std::shared_ptr<ITcpClient> inner = ForwardTarget();
  if (!inner) throw InvalidOperationException(NoInnerText());
  return *inner;
}

IDependencyObject& TcpClientForwarder::InnerBag() const {
  auto* bag = dynamic_cast<IDependencyObject*>(&Inner());
  if (bag == nullptr) throw NotSupportedException("内部客户端没有属性集合。");
  return *bag;
}

std::shared_ptr<ILog> TcpClientForwarder::Logger() const {
  auto inner = ForwardTarget();
  return inner ? inner->Logger() : nullptr;
}

std::shared_ptr<IContainer> TcpClientForwarder::Container() const {
  auto inner = ForwardTarget();
  return inner ? inner->Container() : nullptr;
}

bool TcpClientForwarder::CanSend() const {
  auto inner = ForwardTarget();
  return inner && inner->CanSend();
}

std::optional<IPHost> TcpClientForwarder::RemoteIPHost() const {
  auto inner = ForwardTarget();
  return inner ? inner->RemoteIPHost() : std::nullopt;
}

std::any TcpClientForwarder::GetBox(const void* property) const {
  return BagAccess::Get(InnerBag(), property);
}

bool TcpClientForwarder::HasBox(const void* property) const {
  return BagAccess::Has(InnerBag(), property);
}

void TcpClientForwarder::RemoveBox(const void* property) {
  BagAccess::Remove(InnerBag(), property);
}

void TcpClientForwarder::SetBox(const void* property, std::any value) {
  BagAccess::Set(InnerBag(), property, std::move(value));
}

}  // namespace Corvane
