// Answers and the responder.
#include "bridge/answer.hpp"

#include <nlohmann/json.hpp>

namespace velno::bridge {

std::string Answer::rejection_json() const {
  // Refusal texts are ours and UTF-8; replace rather than throw should one ever not be.
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Responder::~Responder() {
  if (reply_) answer(Answer::reject(fallback_));
}

void Responder::answer(Answer value) noexcept {
  if (!reply_) return;
  Reply reply = std::exchange(reply_, nullptr);
  try {
    reply(std::move(value));
  } catch (...) {
    // The shell could not deliver the answer; there is no one left to tell.
  }
}

Answer answer_value(std::string&& text) { return answer_value(nlohmann::json(std::move(text))); }

Answer answer_value(RawJson&& raw) { return Answer::resolve(std::move(raw.text)); }

Answer answer_value(nlohmann::json&& value) {
  try {
    return Answer::resolve(value.dump());
  } catch (const nlohmann::json::exception& error) {
    return Answer::reject(error.what());
  }
}

Answer answer_value(nlohmann::ordered_json&& value) {
  return Answer::resolve(value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

}  // namespace velno::bridge
