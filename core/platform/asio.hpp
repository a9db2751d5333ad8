#pragma once
// The one event loop of the core and the coroutine vocabulary every subsystem uses.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace tavrel {
namespace asio = boost::asio;
template <typename T = void>
using Task = asio::awaitable<T>;
}  // namespace tavrel
