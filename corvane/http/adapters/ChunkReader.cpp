#include <corvane/http/adapters/ChunkReader.h>

#include <algorithm>
#include <string_view>

#include <corvane/core/Exceptions.h>
#include <corvane/http/messages/HttpText.h>

namespace Corvane::detail {

namespace {
constexpr const char* kBadSize = "分块长度不是十六进制数。";
constexpr const char* kBadChunkEnd = "分块数据之后缺少回车换行。";
constexpr const char* kLineTooLong = "分块的长度行或尾部过长。";
}  // namespace

ChunkReader::Result ChunkReader::Read(std::span<const uint8_t> data, size_t& consumed, const Sink& sink) {
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  size_t pos = 0;
  for (;;) {
    consumed = pos;
    switch (m_state) {
      case State::SizeLine:
      case State::Trailer: {
        const size_t end = text.find("\r\n", pos);
        if (end == std::string_view::npos) {
          if (text.size() - pos > kMaxLine) throw FormatException(kLineTooLong);
          return Result::NeedMore;
        }
        if (end - pos > kMaxLine) throw FormatException(kLineTooLong);
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 2;
        if (m_state == State::Trailer) {
          if (line.empty()) {
            consumed = pos;
            m_state = State::SizeLine;
            return Result::End;
          }
          continue;
        }
        const auto size = HttpText::ParseHex(line.substr(0, line.find(';')));
        if (!size) throw FormatException(kBadSize);
        m_remaining = *size;
        m_state = m_remaining == 0 ? State::Trailer : State::Data;
        break;
      }
      case State::Data: {
        const size_t count =
            static_cast<size_t>(std::min<int64_t>(m_remaining, static_cast<int64_t>(text.size() - pos)));
        if (count == 0) return Result::NeedMore;
        sink(data.subspan(pos, count));
        pos += count;
        m_remaining -= static_cast<int64_t>(count);
        if (m_remaining == 0) m_state = State::DataEnd;
        break;
      }
      case State::DataEnd: {
        if (text.size() - pos < 2) return Result::NeedMore;
        if (text.substr(pos, 2) != "\r\n") throw FormatException(kBadChunkEnd);
        pos += 2;
        m_state = State::SizeLine;
        break;
      }
    }
  }
}

}  // namespace Corvane::detail
