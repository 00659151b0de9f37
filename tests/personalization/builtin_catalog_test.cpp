// The embedded built-in document holds exactly the templates, services and vocabularies the
// page and the core share.
#include "personalization/builtin_catalog.hpp"

#include <gtest/gtest.h>

#include "registers/specialty_codes.hpp"

namespace velno::personalization {
namespace {

using Items = std::vector<TemplateItem>;

// Pins the built-in catalog returned by builtin_checklist_templates, find_checklist_template,
// builtin_catalog and parse_builtin_catalog to literal expectations. Every list is compared entry
// by entry in order, so adding, removing or reordering an entry fails a test. common_items is the
// thirteen-item block at the start of every template, and with_own appends a template's own items
// after it. Specialty codes are also checked against registers::kSpecialtyCodes, so the catalog
// and that list must stay in the same order.
Items common_items() {
  return {{"keys", "Chaves recebidas", "Recebimento"},
          {"documents", "Documentação informada", "Recebimento"},
          {"spare", "Estepe", "Itens de segurança"},
          {"jack", "Macaco", "Itens de segurança"},
          {"triangle", "Triângulo", "Itens de segurança"},
          {"hubcaps", "Calotas", "Exterior"},
          {"mirrors", "Retrovisores", "Exterior"},
          {"windshield", "Para-brisa", "Exterior"},
          {"glass", "Vidros", "Exterior"},
          {"headlights", "Faróis", "Exterior"},
          {"taillights", "Lanternas", "Exterior"},
          {"tires", "Pneus", "Exterior"},
          {"accessories", "Equipamentos e acessórios deixados", "Interior"}};
}

// Own items get keys code_1, code_2 and so on in label order, all in one category, and each
// template is version 1. For "mechanical", five labels give mechanical_1 to mechanical_5 after the
// 13 common items.
ChecklistTemplate with_own(std::string code, std::string name, std::vector<std::string> labels) {
  Items items = common_items();
  for (std::size_t i = 0; i < labels.size(); ++i) {
    items.push_back({code + "_" + std::to_string(i + 1), labels[i], "Verificação visual / informada"});
  }
  return {std::move(code), std::move(name), 1, std::move(items)};
}

// The general template holds only the common items. Copying the result into a vector lets the
// whole sequence be compared with one equality.
TEST(BuiltinCatalog, TemplatesAreExactlyTheFive) {
  const std::vector<ChecklistTemplate> expected{
      {"general", "Recebimento geral", 1, common_items()},
      with_own("bodywork", "Funilaria e pintura",
               {"Condições da carroceria", "Pintura", "Para-choques", "Vidros", "Avarias visíveis", "Peças externas"}),
      with_own("mechanical", "Mecânica",
               {"Nível de fluidos", "Vazamentos visíveis", "Luzes de advertência", "Ruídos informados", "Estado visual dos pneus"}),
      with_own("electrical", "Autoelétrica", {"Bateria", "Iluminação", "Avisos do painel", "Sistemas elétricos informados"}),
      with_own("automotive", "Centro automotivo",
               {"Pneus", "Calibragem informada", "Rodas", "Condição visual da suspensão", "Itens básicos de revisão"}),
  };
  const auto templates = builtin_checklist_templates();
  EXPECT_EQ(std::vector<ChecklistTemplate>(templates.begin(), templates.end()), expected);
}

// automotive has 13 common items plus 5 of its own, hence 18, and starts with the first common
// key. Lookup needs the exact code and version: a later version, another letter case or an item
// key used as a code all get the same sentence.
TEST(BuiltinCatalog, FindsOnlyExactReferences) {
  const auto automotive = find_checklist_template({"automotive", 1});
  ASSERT_TRUE(automotive);
  EXPECT_EQ(automotive->items.size(), 18u);
  EXPECT_EQ(automotive->items.front().key, "keys");
  for (const TemplateRef& missing : {TemplateRef{"general", 2}, TemplateRef{"GENERAL", 1}, TemplateRef{"mechanical_1", 1}}) {
    EXPECT_EQ(find_checklist_template(missing).error(), "Modelo de checklist indisponível.") << missing.code;
  }
}

TEST(BuiltinCatalog, ServicesAndVocabularies) {
  // Services are listed in catalog order; their ids are not written here but derived from the
  // position.
  const std::vector<std::pair<const char*, const char*>> services{
      {"mechanical", "Diagnóstico mecânico"}, {"engine", "Reparo de transmissão"},
      {"brakes", "Substituição de pastilhas de freio"}, {"electrical", "Diagnóstico elétrico"},
      {"ac", "Manutenção do ar-condicionado"}, {"tires", "Alinhamento e balanceamento"},
      {"maintenance", "Troca de óleo e filtros"}, {"bodywork", "Reparação de para-choque"},
      {"bodywork", "Recuperação de amassado"}, {"labor", "Preparação de superfície"},
      {"paint", "Pintura de porta"}, {"paint", "Pintura de capô"}, {"labor", "Polimento"},
      {"labor", "Substituição de peça"}, {"bodywork", "Substituição de peças da carroceria"},
      {"paint", "Pintura parcial"}, {"paint", "Pintura completa"}, {"paint", "Correção de pintura"},
      {"mechanical", "Troca de óleo"}, {"mechanical", "Reparo de freios"}, {"mechanical", "Reparo de suspensão"},
      {"maintenance", "Revisão preventiva"}, {"maintenance", "Revisão rápida"}, {"electrical", "Bateria"},
      {"electrical", "Alternador"}, {"electrical", "Chicotes"}, {"electrical", "Iluminação"},
      {"tires", "Alinhamento"}, {"tires", "Balanceamento"}, {"tires", "Pneus"}};
  const auto& catalog = builtin_catalog();
  ASSERT_EQ(catalog.services.size(), services.size());
  for (std::size_t i = 0; i < services.size(); ++i) {
    char id[32];
    // Ids are zero-padded to three digits counting from 1, so the first is service-001 and the
    // thirtieth service-030. Every built-in service has an empty fourth field.
    std::snprintf(id, sizeof id, "service-%03zu", i + 1);
    EXPECT_EQ(catalog.services[i], (Service{id, services[i].first, services[i].second, ""}));
  }

  // Several categories, among them custom, parts and other, have no built-in service; only code
  // and label are compared, in order.
  const std::vector<std::pair<std::string, std::string>> categories{
      {"labor", "Mão de obra geral"}, {"mechanical", "Mecânica geral"}, {"engine", "Motor e transmissão"},
      {"brakes", "Freios e suspensão"}, {"electrical", "Autoelétrica"}, {"ac", "Ar-condicionado"},
      {"tires", "Pneus e alinhamento"}, {"maintenance", "Revisões e manutenção"}, {"custom", "Categoria personalizada"},
      {"bodywork", "Funilaria"}, {"paint", "Pintura"}, {"parts", "Peças"}, {"materials", "Materiais e insumos"},
      {"outsourced", "Serviços terceirizados"}, {"other", "Outros"}};
  ASSERT_EQ(catalog.service_categories.size(), categories.size());
  for (std::size_t i = 0; i < categories.size(); ++i) {
    EXPECT_EQ(catalog.service_categories[i].code, categories[i].first);
    EXPECT_EQ(catalog.service_categories[i].label, categories[i].second);
  }

  // Views are compared by code and label in order; settings is not among them.
  const std::vector<std::pair<std::string, std::string>> views{
      {"overview", "Visão geral"}, {"customers", "Clientes"}, {"vehicles", "Veículos"},
      {"employees", "Funcionários"}, {"inspections", "Vistorias"}, {"estimates", "Orçamentos"},
      {"service_orders", "Ordens de Serviço"}, {"production", "Produção"}, {"inventory", "Estoque e compras"},
      {"finance", "Financeiro"}, {"agenda", "Agenda operacional"}, {"reports", "Relatórios"}};
  ASSERT_EQ(catalog.views.size(), views.size());
  for (std::size_t i = 0; i < views.size(); ++i) {
    EXPECT_EQ(catalog.views[i].code, views[i].first);
    EXPECT_EQ(catalog.views[i].label, views[i].second);
  }

  // Each specialty carries a code, a label and a report label; only multiservice has a report
  // label that differs from its label.
  const std::vector<std::array<std::string, 3>> specialties{
      {"mechanical", "Mecânica geral", "Mecânica geral"}, {"engine", "Motor e transmissão", "Motor e transmissão"},
      {"brakes", "Freios e suspensão", "Freios e suspensão"}, {"electrical", "Autoelétrica", "Autoelétrica"},
      {"ac", "Ar-condicionado", "Ar-condicionado"}, {"bodywork", "Funilaria", "Funilaria"}, {"paint", "Pintura", "Pintura"},
      {"tires", "Pneus e alinhamento", "Pneus e alinhamento"},
      {"maintenance", "Revisões e manutenção", "Revisões e manutenção"},
      {"multiservice", "Centro automotivo / multisserviços", "Multisserviços"}};
  ASSERT_EQ(catalog.specialties.size(), specialties.size());
  for (std::size_t i = 0; i < specialties.size(); ++i) {
    EXPECT_EQ(catalog.specialties[i].code, specialties[i][0]);
    // Position i must also match kSpecialtyCodes[i], so the catalog and the register list share
    // one order.
    EXPECT_EQ(catalog.specialties[i].code, registers::kSpecialtyCodes[i]);
    EXPECT_EQ(catalog.specialties[i].label, specialties[i][1]);
    EXPECT_EQ(catalog.specialties[i].report_label, specialties[i][2]);
  }

  // The profile's icon is only checked as non-empty, so it is left out of the expected fields.
  struct ExpectedProfile {
    std::string code, name, description;
    std::vector<std::string> specialties;
  };
  // The multiservice profile lists every code of kSpecialtyCodes in that order, itself included;
  // automotive also names multiservice.
  const std::vector<ExpectedProfile> profiles{
      {"bodywork", "Funilaria e pintura", "Recebimento visual, carroceria e acabamento.", {"bodywork", "paint"}},
      {"mechanical", "Oficina mecânica", "Manutenção, diagnóstico e reparação mecânica.",
       {"mechanical", "engine", "brakes", "maintenance"}},
      {"electrical", "Autoelétrica", "Sistemas elétricos e diagnóstico automotivo.", {"electrical"}},
      {"automotive", "Centro automotivo", "Pneus, alinhamento e revisões do dia a dia.", {"multiservice", "tires", "maintenance"}},
      {"ac", "Ar-condicionado automotivo", "Climatização e serviços de ar-condicionado.", {"ac"}},
      {"multiservice", "Oficina completa / multisserviços", "Várias especialidades em um único espaço.",
       std::vector<std::string>(registers::kSpecialtyCodes.begin(), registers::kSpecialtyCodes.end())}};
  ASSERT_EQ(catalog.profiles.size(), profiles.size());
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    EXPECT_EQ(catalog.profiles[i].code, profiles[i].code);
    EXPECT_EQ(catalog.profiles[i].name, profiles[i].name);
    EXPECT_EQ(catalog.profiles[i].description, profiles[i].description);
    EXPECT_EQ(catalog.profiles[i].specialties, profiles[i].specialties);
    EXPECT_FALSE(catalog.profiles[i].icon.empty());
  }
}

// The catalog document refuses an undeclared top-level key, and the message starts with the key's
// name; only that prefix is compared.
TEST(BuiltinCatalog, UndeclaredTopLevelKeyIsRefused) {
  const auto parsed = parse_builtin_catalog(R"({"checklist_templates":[],"extra":1})");
  ASSERT_FALSE(parsed);
  EXPECT_TRUE(parsed.error().starts_with("unknown field `extra`")) << parsed.error();
}

}  // namespace
}  // namespace velno::personalization
