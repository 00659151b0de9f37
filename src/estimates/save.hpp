// Saving an estimate: a new estimate with its first revision, or the whole data and item list
// of a draft revision.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>

#include "bridge/answer.hpp"
#include "estimates/records.hpp"

namespace velno::estimates {

// Command `save_estimate`. Without `id`: a new estimate numbered after the highest one, with
// revision 1 as a draft; with `id`: the draft revision's data replaced and its items rewritten
// (an item keeps the id it is sent with). Appends one `created` or `saved` event and answers
// the revision's detail read after the commit. Every refusal before the commit (the rules of
// validation.hpp and references.hpp, "Orçamento não encontrado.", "Revisão encerrada para
// edição. Crie uma nova revisão.", "Orçamento atualizado em outra janela. Reabra antes de
// salvar.", "Versão inválida para novo orçamento.", db_error_message's sentences) leaves the
// database as it was: no number used up, no item lost, no event written.
std::expected<bridge::RawJson, std::string> save_estimate(EstimateInput input, sqlite3* db);

}  // namespace velno::estimates
