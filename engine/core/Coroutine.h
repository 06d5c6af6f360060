#pragma once
// The coroutine types the routines are built on, from whichever header the
// standard library has: the web build's library (emscripten's libc++) ships
// only <experimental/coroutine>, with the same types one namespace deeper.

#if __has_include(<coroutine>)
#include <coroutine>
namespace plumora::co {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace plumora::co
#else
#include <experimental/coroutine>
namespace plumora::co {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace plumora::co
#endif
