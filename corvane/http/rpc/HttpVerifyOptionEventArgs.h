#pragma once

#include <memory>
#include <string>

#include <corvane/http/helpers/HttpContext.h>

namespace Corvane {

/// Event data for a token check made at the HTTP level: the exchange and the token it carried.
/// The framework raises no event with it; it is for plugins that check requests themselves.
/// Never log Token.
struct HttpVerifyOptionEventArgs : HttpContextEventArgs {
  HttpVerifyOptionEventArgs(std::shared_ptr<HttpContext> context, std::string token)
      : HttpContextEventArgs(std::move(context)), Token(std::move(token)) {}
  std::string Token;
};

}  // namespace Corvane
