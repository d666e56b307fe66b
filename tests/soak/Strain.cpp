#include "Strain.h"

#include <array>

namespace Corvane::Soak {

void ClientRegistry::Add(const std::shared_ptr<ITcpClientBase>& client) {
  std::lock_guard lock(m_mutex);
  std::erase_if(m_clients, [](const auto& weak) { return weak.expired(); });
  m_clients.push_back(client);
}

bool ClientRegistry::CloseOne(std::mt19937& random) {
  std::shared_ptr<ITcpClientBase> chosen;
  {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_clients, [](const auto& weak) { return weak.expired(); });
    if (m_clients.empty()) return false;
    chosen = m_clients[std::uniform_int_distribution<size_t>(0, m_clients.size() - 1)(random)].lock();
  }
  if (!chosen) return false;
  chosen->Close("soak closes it");
  return true;
}

std::vector<uint8_t> RandomBytes(std::mt19937& random, size_t maxLength) {
  std::vector<uint8_t> bytes(std::uniform_int_distribution<size_t>(0, maxLength)(random));
  for (auto& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

std::string RandomText(std::mt19937& random, size_t maxCharacters) {
  static constexpr std::array<const char*, 6> kWords = {"a", "Z", "7", " ", "中", "文"};
  std::string text;
  for (size_t i = std::uniform_int_distribution<size_t>(0, maxCharacters)(random); i > 0; --i)
    text += kWords[random() % kWords.size()];
  return text;
}

}  // namespace Corvane::Soak
