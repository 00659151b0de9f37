// TRY: unwraps a std::expected on the happy path and returns its error to the caller otherwise,
// so code that chains fallible steps reads straight down:
//
//   auto customer = TRY(load_customer(db, input.customer_id));
//   TRY(check_text_length(input.name, 2, 120));
//
// The enclosing function must return a std::expected whose error type can be built from the
// operand's error type. Uses a GNU statement expression (g++ and clang both accept it).
#pragma once

#include <expected>
#include <type_traits>
#include <utility>

#define TRY(expression) VELNO_TRY_(expression, VELNO_TRY_NAME_(__COUNTER__))

// Each expansion names its result apart, so that a TRY inside a lambda within another TRY's
// operand shadows nothing.
#define VELNO_TRY_NAME_(counter) VELNO_TRY_JOIN_(velno_try_result_, counter)
#define VELNO_TRY_JOIN_(head, counter) head##counter
#define VELNO_TRY_(expression, result)                   \
  __extension__({                                        \
    auto&& result = (expression);                        \
    if (!result) [[unlikely]]                            \
      return std::unexpected(std::move(result).error()); \
    std::move(result).value();                           \
  })

namespace velno {

// `result` with its error turned by `convert` (an area's sentences for some database codes):
// std::expected::transform_error, which this standard library does not have yet.
template <class T, class E, class Convert>
auto map_error(std::expected<T, E>&& result, Convert&& convert)
    -> std::expected<T, std::decay_t<std::invoke_result_t<Convert, E&&>>> {
  if (!result) return std::unexpected(std::forward<Convert>(convert)(std::move(result).error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*result);
  }
}

}  // namespace velno
