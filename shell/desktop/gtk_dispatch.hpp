#pragma once
#include <glib.h>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "core/platform/asio.hpp"

namespace tavrel {

// Runs `work` on the GTK main thread (at once when called there). Not g_main_context_invoke: a
// thread without a main context of its own may take the default one between two iterations of
// the GTK loop and run the work itself, off the GTK thread.
template <typename Work>
void invokeOnGtk(Work&& work) {
  using Stored = std::decay_t<Work>;
  if (g_main_context_is_owner(g_main_context_default())) {
    Stored(std::forward<Work>(work))();
    return;
  }
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        (*static_cast<Stored*>(data))();
        return G_SOURCE_REMOVE;
      },
      new Stored(std::forward<Work>(work)), [](gpointer data) { delete static_cast<Stored*>(data); });
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

// How a GTK-side operation reports its outcome: exactly once, on the GTK thread.
template <typename Result>
using GtkDone = std::function<void(std::exception_ptr, Result)>;

// For a core coroutine to await: starts `start(done)` on the GTK thread and resumes the
// awaiting coroutine on its own executor with what `done` was given. (A plain function, not a
// coroutine: g++ 12 destroys lambda temporaries of co_await expressions twice.)
template <typename Result, typename Start>
Task<Result> awaitOnGtk(Start start) {
  return asio::async_initiate<decltype(asio::use_awaitable), void(std::exception_ptr, Result)>(
      [](auto handler, Start begin) {
        auto executor = asio::get_associated_executor(handler);
        auto resume = std::make_shared<decltype(handler)>(std::move(handler));
        invokeOnGtk([executor, begin = std::move(begin), resume]() mutable {
          begin(GtkDone<Result>([executor, resume](std::exception_ptr failure, Result result) {
            asio::post(executor, [resume, failure, result = std::move(result)]() mutable {
              std::move (*resume)(failure, std::move(result));
            });
          }));
        });
      },
      asio::use_awaitable, std::move(start));
}

}  // namespace tavrel
