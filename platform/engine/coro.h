#pragma once
/// The coroutine vocabulary in one place: the desktop standard library has <coroutine>, the
/// web toolchain's older library only <experimental/coroutine>. Everything else says drelk::coro.
#if __has_include(<coroutine>) && !defined(__EMSCRIPTEN__)
#include <coroutine>
namespace drelk::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace drelk::coro
#else
#include <experimental/coroutine>
namespace drelk::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace drelk::coro
#endif
