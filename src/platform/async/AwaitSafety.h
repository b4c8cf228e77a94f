#pragma once

#include <type_traits>

namespace Kelvane::Platform::Detail {

// GCC 12 destroys a temporary made by aggregate initialisation, a capturing
// lambda among them, twice when it stands in a co_await expression: a lambda
// that captures a string, a shared_ptr or a token by value is freed twice in
// `co_await RunOnThreadPool([s] { ... })`. The functions that take work for
// an awaitable therefore refuse a temporary that owns anything; name it first
// and pass it by name (it is copied). Lambdas that capture only pointers,
// references and plain numbers are unaffected.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
template <class F>
inline constexpr bool SafeWorkArgument =
    std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::remove_cvref_t<F>>;
#else
template <class F>
inline constexpr bool SafeWorkArgument = true;
#endif

} // namespace Kelvane::Platform::Detail
