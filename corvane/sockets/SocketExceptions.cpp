#include <corvane/core/results/CorvaneStatus.h>
#include <corvane/core/results/StringResStore.h>
#include <corvane/sockets/ClientNotFindException.h>
#include <corvane/sockets/NotConnectedException.h>

namespace Corvane {

NotConnectedException::NotConnectedException()
    : CorvaneException(StringResStore::GetDescription(CorvaneStatus::NotConnected)) {}

ClientNotFindException::ClientNotFindException(std::string_view id)
    : CorvaneException(StringResStore::GetDescription(CorvaneStatus::ClientNotFind, {id})) {}

}  // namespace Corvane
