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
#include <utility>

#define TRY(expression)                                             \
  __extension__({                                                   \
    auto&& velno_try_result_ = (expression);                        \
    if (!velno_try_result_) [[unlikely]]                            \
      return std::unexpected(std::move(velno_try_result_).error()); \
    std::move(velno_try_result_).value();                           \
  })
