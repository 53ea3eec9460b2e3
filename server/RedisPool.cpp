/*
 * Looks up the connection through a service of the coroutine's own io_context, which use_service
 * creates when first asked.
 */
#include "server/RedisPool.h"

#include <boost/asio/this_coro.hpp>

namespace bulwark::board {

net::awaitable<AsyncRedisConnection*> RedisPool::Take() const {
    const auto executor = co_await net::this_coro::executor;
    auto& context = net::query(executor, net::execution::context);
    co_return &net::use_service<RedisService>(context).Connection(executor, address_);
}

}  // namespace bulwark::board
