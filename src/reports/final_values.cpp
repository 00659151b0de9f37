// Values kept with the connection once final (see final_values.hpp).
#include "reports/final_values.hpp"

#include <memory>
#include <string_view>

#include "common/expected.hpp"
#include "common/text_table.hpp"
#include "db/db_error.hpp"
#include "db/kept_with_connection.hpp"

namespace velno::reports {
namespace {

// Lets a shared_ptr release a value made by sqlite3_value_dup through sqlite3_value_free, so a
// kept value is freed when its last holder drops it.
struct ValueFree {
  void operator()(sqlite3_value* value) const { sqlite3_value_free(value); }
};

// The text is asked for before its byte count, so the count is of the UTF-8 form just made; a null
// text (SQL NULL or no memory) gives an empty view.
std::string_view text_of(sqlite3_value* value) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
  return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(value))) : std::string_view();
}

// Whether the arguments of a keep function (the key first, the value last) hold a final value.
using FinalTest = bool (*)(int count, sqlite3_value** arguments);

// Argument 1 is approved_total's status: "issued" is final, "draft" is not, and a NULL or number
// status never is.
bool past_draft(int, sqlite3_value** arguments) {
  return sqlite3_value_type(arguments[1]) == SQLITE_TEXT && text_of(arguments[1]) != "draft";
}

// Only a nonzero integer is final: 1 keeps, while 0, NULL, text "1" or real 1.0 do not.
bool true_value(int count, sqlite3_value** arguments) {
  return sqlite3_value_type(arguments[count - 1]) == SQLITE_INTEGER && sqlite3_value_int64(arguments[count - 1]) != 0;
}

// keep_arguments is the argument count velno_keep_NAME is registered with; final decides whether
// its arguments may be kept.
struct Kind {
  const char* name;
  int keep_arguments;
  FinalTest final;
};

constexpr Kind kFinalValueKinds[] = {
    {"approved_total", 3, past_draft},
    {"estimate_approved", 2, true_value},
    {"estimate_ordered", 2, true_value},
};

struct KeptValues {
  const Kind* kind = nullptr;
  // by key; each value exactly as its statement answered it (any type)
  TextTable<std::shared_ptr<sqlite3_value>> by_key;
};

struct KeptFinalValues {
  std::int64_t data_version = -1;  // of the connection when the values were kept
  bool registered = false;
  // One entry per kind at the same index as kFinalValueKinds; each entry's address is the user
  // data of that kind's three functions.
  KeptValues kinds[std::size(kFinalValueKinds)];
};

constexpr db::KeptSlot<KeptFinalValues> kKeptFinalValues{"velno.reports.final_values"};

// The kept value of the key named by the first argument, null when none is kept.
const std::shared_ptr<sqlite3_value>* kept_value(sqlite3_context* context, sqlite3_value** arguments) {
  const auto* kept = static_cast<const KeptValues*>(sqlite3_user_data(context));
  // A non-text key is never found: integer 5 misses even when the text "5" is kept.
  if (sqlite3_value_type(arguments[0]) != SQLITE_TEXT) return nullptr;
  return kept->by_key.find(text_of(arguments[0]));
}

void value_kept(sqlite3_context* context, int, sqlite3_value** arguments) {
  sqlite3_result_int(context, kept_value(context, arguments) ? 1 : 0);
}

// sqlite3_result_value copies the kept value, so the answer has the type the first statement gave
// it.
void value(sqlite3_context* context, int, sqlite3_value** arguments) {
  const auto* found = kept_value(context, arguments);
  if (found) {
    sqlite3_result_value(context, found->get());
  } else {
    sqlite3_result_null(context);
  }
}

// Always answers its last argument unchanged. It keeps a copy only for a text key whose value the
// kind finds final, outside a writing transaction. A failed duplicate makes the statement fail
// with out-of-memory instead of answering.
void keep_value(sqlite3_context* context, int count, sqlite3_value** arguments) {
  auto* kept = static_cast<KeptValues*>(sqlite3_user_data(context));
  if (sqlite3_value_type(arguments[0]) == SQLITE_TEXT && kept->kind->final(count, arguments) &&
      !db::in_write_transaction(sqlite3_context_db_handle(context))) {
    std::shared_ptr<sqlite3_value> copy(sqlite3_value_dup(arguments[count - 1]), ValueFree{});
    if (!copy) {
      sqlite3_result_error_nomem(context);
      return;
    }
    // A key kept again replaces its earlier value.
    kept->by_key[text_of(arguments[0])] = std::move(copy);
  }
  sqlite3_result_value(context, arguments[count - 1]);
}

// Three functions per kind, nine in all; a failure returns at once, leaving the functions
// registered before it in place.
std::expected<void, std::string> register_functions(sqlite3* db, KeptFinalValues& kept) {
  // SQLITE_DIRECTONLY lets the functions be called only from top-level SQL, not from triggers or
  // views.
  constexpr int kFlags = SQLITE_UTF8 | SQLITE_DIRECTONLY;
  for (std::size_t i = 0; i < std::size(kFinalValueKinds); ++i) {
    const Kind& kind = kFinalValueKinds[i];
    KeptValues* values = &kept.kinds[i];
    values->kind = &kind;
    const std::string name = std::string("velno_") + kind.name;
    // For approved_total: velno_approved_total_kept and velno_approved_total take the key alone,
    // and velno_keep_approved_total takes three arguments.
    int rc = sqlite3_create_function_v2(db, (name + "_kept").c_str(), 1, kFlags, values, value_kept, nullptr, nullptr,
                                        nullptr);
    if (rc == SQLITE_OK) {
      rc = sqlite3_create_function_v2(db, name.c_str(), 1, kFlags, values, value, nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK) {
      rc = sqlite3_create_function_v2(db, (std::string("velno_keep_") + kind.name).c_str(), kind.keep_arguments, kFlags,
                                      values, keep_value, nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) return std::unexpected(db::db_error_message(db::sqlite_error(db, rc)));
  }
  return {};
}

}  // namespace

std::expected<void, std::string> prepare_final_values(sqlite3* db) {
  auto* kept = TRY(db::kept_with_connection(db, kKeptFinalValues));
  // registered is set only after every registration succeeded, so a failed call registers again on
  // the next one.
  if (!kept->registered) {
    TRY(register_functions(db, *kept));
    kept->registered = true;
  }
  const auto now = TRY(db::current_generation(db));
  // Any change of data_version empties every kind at once, as another connection may have brought
  // back an earlier state.
  if (kept->data_version != now.data_version) {
    for (auto& kind : kept->kinds) kind.by_key = {};
    kept->data_version = now.data_version;
  }
  return {};
}

}  // namespace velno::reports
