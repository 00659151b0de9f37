// The record history: for one customer or one vehicle, the documents linked to it by
// identifier across five areas (inspections, estimate revisions, service orders,
// appointments, customer finance titles), newest first, one page at a time. Reads only.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "json/record_reader.hpp"

namespace velno::record_history {

// The input record of `load_record_history`, fields in declaration order.
struct HistoryRead {
  std::string subject;       // "customer" or "vehicle"
  std::string id;            // the customer's or vehicle's id
  std::string kind{};        // empty for all kinds, or one of the five kinds
  std::uint64_t offset = 0;  // rows to skip, at most 1000000
  std::uint64_t limit = 0;   // page size, at most 100; 0 means 50

  static constexpr bool kRefusesRepeatedKeys = true;  // a key given twice is refused
  static const json::RecordSpec<HistoryRead>& spec();
};

inline constexpr std::string_view kInvalidHistoryFilters = "Filtros do histórico inválidos.";
inline constexpr std::string_view kSubjectNotFound = "Cadastro não encontrado.";
inline constexpr std::string_view kHistoryBasis =
    "Ordenado pela criação dos documentos; cada revisão aparece separadamente. Situações atuais, não uma "
    "reconstrução contábil. Vistorias sem ID do cliente no snapshot não compõem histórico de cliente; consulte o "
    "veículo. Títulos manuais sem vínculo de veículo não compõem histórico do veículo. Nomes, placas e "
    "proprietário atual nunca são usados para inferir vínculos.";

// Command body of `load_record_history`, run on the connection of a held database lock.
// Answers {subject, subject_id, name, archived, rows, total, generated_at, basis}, or one
// sentence: "Identificador inválido.", "Filtros do histórico inválidos.", "Cadastro não
// encontrado." or the sentence of db_error_message. The subject, the count and the page are
// read in one read transaction, which is rolled back on any failure; nothing is written.
std::expected<nlohmann::json, std::string> load_record_history(const HistoryRead& input, sqlite3* db);

}  // namespace velno::record_history
