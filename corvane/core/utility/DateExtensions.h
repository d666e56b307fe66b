#pragma once

#include <chrono>
#include <cstdint>

#include <corvane/core/DateTime.h>

namespace Corvane {

/// Milliseconds from 1970-01-01 00:00:00 to `value`, taken from the tick counts alone (the kind of
/// the value is not looked at), rounded half to even and cut to their low 32 bits.
uint32_t ConvertTime(const DateTime& value);
/// The same for an instant, against 1970-01-01 00:00:00 UTC.
uint32_t ConvertTime(std::chrono::system_clock::time_point value);

}  // namespace Corvane
