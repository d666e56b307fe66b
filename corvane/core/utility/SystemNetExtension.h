#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Corvane {

/// The address part of an endpoint's text ("192.168.1.5:8890" gives "192.168.1.5"): everything
/// before the last ':', so an IPv6 address keeps its brackets. ArgumentException without a ':'.
std::string GetIP(std::string_view endPoint);
/// The port part of an endpoint's text: the number after the last ':'. FormatException when it is
/// no int32 number.
int32_t GetPort(std::string_view endPoint);

}  // namespace Corvane
