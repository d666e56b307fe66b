#pragma once
// The one exception hierarchy of the framework. Every failure that Corvane throws derives from
// CorvaneException, which is a std::runtime_error whose what() is the exact message text.

#include <exception>
#include <stdexcept>
#include <string>

namespace Corvane {

/// Base of every exception thrown by the framework.
class CorvaneException : public std::runtime_error {
 public:
  explicit CorvaneException(const std::string& message) : std::runtime_error(message) {}
  CorvaneException(const std::string& message, std::exception_ptr inner)
      : std::runtime_error(message), m_inner(std::move(inner)) {}

  /// The failure that caused this one, or null.
  const std::exception_ptr& Inner() const noexcept { return m_inner; }

 private:
  std::exception_ptr m_inner;
};

/// An argument was unusable. ParamName() names it when known.
class ArgumentException : public CorvaneException {
 public:
  explicit ArgumentException(const std::string& message, std::string paramName = {})
      : CorvaneException(message), m_paramName(std::move(paramName)) {}
  const std::string& ParamName() const noexcept { return m_paramName; }

 private:
  std::string m_paramName;
};

/// A required argument was absent; the message is the parameter's name.
class ArgumentNullException : public ArgumentException {
 public:
  explicit ArgumentNullException(const std::string& paramName) : ArgumentException(paramName, paramName) {}
  ArgumentNullException(const std::string& paramName, const std::string& message)
      : ArgumentException(message, paramName) {}
};

class ArgumentOutOfRangeException : public ArgumentException {
 public:
  using ArgumentException::ArgumentException;
};

class InvalidOperationException : public CorvaneException {
 public:
  using CorvaneException::CorvaneException;
};

/// An operation on an object that has been disposed.
class ObjectDisposedException : public InvalidOperationException {
 public:
  using InvalidOperationException::InvalidOperationException;
};

class NotSupportedException : public CorvaneException {
 public:
  explicit NotSupportedException(const std::string& message = {}) : CorvaneException(message) {}
};

class InvalidCastException : public CorvaneException {
 public:
  using CorvaneException::CorvaneException;
};

/// An operation this object does not offer.
class NotImplementedException : public CorvaneException {
 public:
  explicit NotImplementedException(const std::string& message = "未实现该方法或操作。")
      : CorvaneException(message) {}
};

/// Text or bytes that do not have the expected form.
class FormatException : public CorvaneException {
 public:
  using CorvaneException::CorvaneException;
};

class KeyNotFoundException : public CorvaneException {
 public:
  using CorvaneException::CorvaneException;
};

class IndexOutOfRangeException : public CorvaneException {
 public:
  using CorvaneException::CorvaneException;
};

class OverflowException : public CorvaneException {
 public:
  using CorvaneException::CorvaneException;
};

/// A value that had to be present was null.
class NullReferenceException : public CorvaneException {
 public:
  using CorvaneException::CorvaneException;
};

class TimeoutException : public CorvaneException {
 public:
  using CorvaneException::CorvaneException;
};

/// Work that was cancelled through its stop token.
class OperationCanceledException : public CorvaneException {
 public:
  explicit OperationCanceledException(const std::string& message = "操作已取消。")
      : CorvaneException(message) {}
};

/// A method invoked through its description threw; Inner() holds what it threw.
class TargetInvocationException : public CorvaneException {
 public:
  explicit TargetInvocationException(const std::exception_ptr& inner)
      : CorvaneException(MessageOf(inner), inner) {}

 private:
  static std::string MessageOf(const std::exception_ptr& inner);
};

/// The message of any exception_ptr, or a fixed text for exceptions not derived from std::exception.
std::string ExceptionMessage(const std::exception_ptr& error);

}  // namespace Corvane
