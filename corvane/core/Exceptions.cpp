/*
 * Gets the text of a held exception by rethrowing and catching it; a null pointer gives an empty
 * text, and TargetInvocationException takes its message this way.
 */
#include <corvane/core/Exceptions.h>

namespace Corvane {

std::string ExceptionMessage(const std::exception_ptr& error) {
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "未知异常";
  }
}

std::string TargetInvocationException::MessageOf(const std::exception_ptr& inner) {
  return ExceptionMessage(inner);
}

}  // namespace Corvane
