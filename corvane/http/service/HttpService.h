#pragma once

#include <corvane/http/service/HttpSocketClient.h>
#include <corvane/sockets/interfaces/ITcpService.h>
#include <corvane/sockets/tcp/TcpServiceOf.h>

namespace Corvane {

/// Marker of HTTP services.
class IHttpService : public virtual ITcpService {};

/// A TCP service whose connections are TClient objects (HttpSocketClient or a subclass). It has no
/// routes of its own: every answer comes from the HTTP plugins of its configuration (add
/// UseDefaultHttpServicePlugin last for 404 and OPTIONS). C++ cannot give a class template and a
/// class one name, hence `Of`.
///
///   auto config = std::make_shared<CorvaneConfig>();
///   SetListenIPHosts(*config, {IPHost(8080)});
///   config->PluginsManager()->Add(std::make_shared<MyPagePlugin>());
///   UseDefaultHttpServicePlugin(*config->PluginsManager());
///   auto service = BuildWithHttpService(config);
template <class TClient = HttpSocketClient>
class HttpServiceOf : public TcpServiceOf<TClient>, public virtual IHttpService {};

/// The ready-made HTTP service.
class HttpService : public HttpServiceOf<HttpSocketClient> {};

}  // namespace Corvane
