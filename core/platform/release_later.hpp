#pragma once
#include <memory>

#include "core/platform/asio.hpp"

namespace tavrel {

// Lets go of `kept` on a later turn of the loop. A coroutine still detaches its handler from
// its cancellation signal after its completion handler returned (and a stopped task hears of
// its stop only on a later turn), so a signal, and what holds one, must outlive that turn.
template <class T>
void releaseLater(const asio::any_io_executor& executor, std::shared_ptr<T> kept) {
  asio::post(executor, [kept = std::move(kept)] {});
}

}  // namespace tavrel
