#pragma once
// Message texts shared by the TCP and UDP adapters.

namespace Corvane::AdapterTexts {

/// An adapter offered to a second endpoint.
inline constexpr const char* kAlreadyBound = "此适配器已被其他终端使用，请重新创建对象。";
/// A send form that the adapter does not offer.
inline constexpr const char* kNotImplemented = "该适配器未实现此操作。";
/// A send whose body is longer than the adapter may frame.
inline constexpr const char* kSendTooLong = "发送数据大于设定值，相同解析器可能无法收到有效数据，已终止发送";

}  // namespace Corvane::AdapterTexts
