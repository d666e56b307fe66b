/*
 * Lists the machine's IPv4 addresses through Qt, one text per address entry, unless the caller
 * names an address to use instead.
 */
#include <QNetworkInterface>

#include "platform/Platform.h"

namespace Castwell {

std::vector<std::string> LocalIpv4Addresses(const std::string& only) {
  if (!only.empty()) return {only};
  std::vector<std::string> addresses;
  for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
    for (const QNetworkAddressEntry& entry : nic.addressEntries()) {
      // Only the protocol is tested, not the interface's flags, so loopback stays in.
      if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
        addresses.push_back(entry.ip().toString().toStdString());
      }
    }
  }
  return addresses;
}

}  // namespace Castwell
