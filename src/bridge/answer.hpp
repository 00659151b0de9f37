// The one answer of a command call, the responder that guarantees it is given exactly once, and
// the conversion of a command's result into it.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <nlohmann/json_fwd.hpp>

namespace velno::bridge {

struct Answer {
  bool resolved = false;  // true: `text` is the value's JSON text; false: `text` is the refusal
  std::string text;

  static Answer resolve(std::string json) { return Answer{true, std::move(json)}; }
  static Answer reject(std::string refusal) { return Answer{false, std::move(refusal)}; }
  // The refusal as the JSON string value with which the page's promise is rejected.
  std::string rejection_json() const;
};

using Reply = std::function<void(Answer)>;

// Answers a call exactly once. Dropped without an answer (a task abandoned at shutdown, a
// fault before the answer), it rejects the call with its fallback text.
class Responder {
 public:
  Responder(Reply reply, std::string fallback) : reply_(std::move(reply)), fallback_(std::move(fallback)) {}
  Responder(Responder&& other) noexcept
      : reply_(std::exchange(other.reply_, nullptr)), fallback_(std::move(other.fallback_)) {}
  Responder& operator=(Responder&&) = delete;
  ~Responder();

  // Gives the answer; later calls do nothing. An exception thrown by the shell's reply is
  // swallowed: the call counts as answered.
  void answer(Answer value) noexcept;
  void set_fallback(std::string fallback) { fallback_ = std::move(fallback); }
  bool answered() const { return !reply_; }

 private:
  Reply reply_;
  std::string fallback_;
};

// A JSON text already written by the body (for example built in SQL with json_object).
struct RawJson {
  std::string text;
};

// The answer conversion: a command's value as the JSON text the page receives. One overload
// per kind of value a command returns:
//   std::string            a JSON string (a saved record's id)
//   RawJson                the text unchanged
//   nlohmann::json         written compactly, keys in ascending order; a text that is not
//                          UTF-8 rejects the call with the JSON writer's message
//   nlohmann::ordered_json written compactly, keys in the order set; ill-formed UTF-8 (which
//                          the readers never let in) is replaced rather than refused
//   std::optional<X>       null when absent (a cancelled save dialog), else X's answer
Answer answer_value(std::string&& text);
Answer answer_value(RawJson&& raw);
Answer answer_value(nlohmann::json&& value);
Answer answer_value(nlohmann::ordered_json&& value);
template <class X>
Answer answer_value(std::optional<X>&& value) {
  if (!value) return Answer::resolve("null");
  return answer_value(std::move(*value));
}

// The answer of a command's result: its value by answer_value (nothing answers null) or its
// error sentence as the refusal.
template <class V>
Answer answer_from(std::expected<V, std::string>&& result) {
  if (!result) return Answer::reject(std::move(result.error()));
  if constexpr (std::is_void_v<V>) {
    return Answer::resolve("null");
  } else {
    return answer_value(std::move(*result));
  }
}

}  // namespace velno::bridge
