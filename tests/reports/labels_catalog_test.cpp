// The labels catalogue the core writes into CSV cells is data/labels.json byte for byte, the file
// the page imports for its own labels (ui/src/lib/labels.ts): one source for both sides, holding
// the eighteen groups in order with the labels of stored codes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "reports/cell_format.hpp"

namespace velno::test {
namespace {

// Runs two checks against one text: the catalogue the core returns must equal the file on disk
// byte for byte, and that same text, parsed in file order, must list its groups in the expected
// sequence while sampled labels match the structured catalogue.
TEST(LabelsCatalog, IsThePagesFileAndHoldsTheGroupsInOrder) {
  // The path climbs two levels above the fixtures folder to reach data/labels.json; binary mode
  // leaves the file's line endings untouched, so any difference at all fails the comparison below.
  std::ifstream file(std::string(VELNO_TEST_FIXTURES) + "/../../data/labels.json", std::ios::binary);
  ASSERT_TRUE(file);
  const std::string on_disk{std::istreambuf_iterator<char>(file), {}};
  EXPECT_EQ(reports::labels_catalog_text(), on_disk);

  // ordered_json keeps members in the order the text gives them; a plain json object sorts its
  // keys, which would hide a change in group order.
  const auto ordered = nlohmann::ordered_json::parse(reports::labels_catalog_text());
  std::vector<std::string> groups;
  for (const auto& [name, labels] : ordered.items()) groups.push_back(name);
  EXPECT_EQ(groups, (std::vector<std::string>{"product_type", "order_status", "appointment_status", "priority",
                                              "purchase_status", "movement_kind", "entry_kind", "unit", "direction",
                                              "specialty", "stage", "block", "source", "archive", "task_status",
                                              "financial_status", "estimate_status", "inspection_status"}));
  const auto& catalog = reports::labels_catalog();
  struct Label {
    const char *group, *code, *label;
  };
  // One sampled code for every group except order_status and priority; a wrong or missing label
  // fails with its group and code printed.
  for (const auto& [group, code, label] : std::vector<Label>{
           {"product_type", "material", "Material / insumo"},
           {"appointment_status", "no_show", "Não compareceu"},
           {"purchase_status", "cancelled", "Saldo cancelado"},
           {"movement_kind", "return", "Devolução de OS"},
           {"entry_kind", "payment_reversal", "Estorno de liquidação"},
           {"unit", "m2", "Metro quadrado"},
           {"direction", "payable", "A pagar"},
           {"specialty", "custom", "Personalizada"},
           {"stage", "inspection", "Inspeção final"},
           {"block", "technical", "Impedimento técnico"},
           {"source", "purchase_receipt", "Recebimento de compra"},
           {"archive", "archived", "Arquivado"},
           {"task_status", "paused", "Pausada"},
           {"financial_status", "overdue", "Em atraso"},
           {"estimate_status", "refused", "Recusado"},
           {"inspection_status", "completed", "Concluída"},
       }) {
    EXPECT_EQ(catalog[group][code], label) << group << "." << code;
  }
  // These two counts fix the sizes of specialty and stage, so adding or dropping a code in either
  // fails here even while every sampled label still matches.
  EXPECT_EQ(catalog["specialty"].size(), 16u);
  EXPECT_EQ(catalog["stage"].size(), 10u);
}

}  // namespace
}  // namespace velno::test
