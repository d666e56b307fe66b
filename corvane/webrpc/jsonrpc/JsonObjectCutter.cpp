#include <corvane/webrpc/jsonrpc/JsonObjectCutter.h>

namespace Corvane {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

size_t SkipBlanks(const std::string& text, size_t at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
  return at;
}

bool BeginsWithObject(std::span<const uint8_t> bytes) {
  for (uint8_t c : bytes) {
    if (!IsBlank(static_cast<char>(c))) return c == '{';
  }
  return false;
}

}  // namespace

JsonObjectCutter::Texts JsonObjectCutter::Cut(JsonObjectCutter* cutter, std::span<const uint8_t> bytes) {
  Texts texts;
  if (cutter == nullptr || (!cutter->Pending() && !BeginsWithObject(bytes))) {
    texts.Items.emplace_back(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return texts;
  }
  texts.Streamed = true;
  texts.Items = cutter->Feed(bytes);
  return texts;
}

std::vector<std::string> JsonObjectCutter::Feed(std::span<const uint8_t> bytes) {
  std::lock_guard lock(m_mutex);
  std::vector<std::string> texts;
  m_buffer.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  Scan(texts);
  return texts;
}

bool JsonObjectCutter::Pending() const {
  std::lock_guard lock(m_mutex);
  return !m_buffer.empty() || m_depth > 0;
}

void JsonObjectCutter::Scan(std::vector<std::string>& texts) {
  for (;;) {
    if (m_depth == 0 && m_scanned == 0) {
      // Between objects: drop the white space; anything but an object goes on as it came.
      size_t start = SkipBlanks(m_buffer, 0);
      if (start == m_buffer.size()) {
        Reset();
        return;
      }
      if (m_buffer[start] != '{') {
        texts.push_back(m_buffer.substr(start));
        Reset();
        return;
      }
      m_buffer.erase(0, start);
    }
    size_t end = 0;
    for (size_t at = m_scanned; at < m_buffer.size(); ++at) {
      char c = m_buffer[at];
      if (m_inString) {
        if (m_escape) {
          m_escape = false;
        } else if (c == '\\') {
          m_escape = true;
        } else if (c == '"') {
          m_inString = false;
        }
      } else if (c == '"') {
        m_inString = true;
      } else if (c == '{' || c == '[') {
        ++m_depth;
      } else if ((c == '}' || c == ']') && --m_depth == 0) {
        end = at + 1;
        break;
      }
    }
    if (end == 0) {
      m_scanned = m_buffer.size();
      // An object too long to keep is followed to its end without its bytes.
      if (m_discarding || m_buffer.size() > m_maxSize) {
        m_discarding = true;
        m_buffer.clear();
        m_scanned = 0;
      }
      return;
    }
    if (!m_discarding && end <= m_maxSize) texts.push_back(m_buffer.substr(0, end));
    m_buffer.erase(0, end);
    m_scanned = 0;
    m_depth = 0;
    m_inString = false;
    m_escape = false;
    m_discarding = false;
  }
}

void JsonObjectCutter::Reset() {
  m_buffer.clear();
  m_scanned = 0;
  m_depth = 0;
  m_inString = false;
  m_escape = false;
  m_discarding = false;
}

}  // namespace Corvane
