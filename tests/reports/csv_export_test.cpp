// `export_report_csv` through the real dispatcher with a scripted save dialog: the exact bytes of
// a file (byte-order mark, quoting, formula guard, CRLF on every line), the proposed names, a
// cancelled dialog, the row limit checked before the dialog, and a spreadsheet reader's view of
// the file (Python's csv module).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "report_world.hpp"
#include "reports/cell_format.hpp"
#include "support/scratch_folder.hpp"

namespace velno::test {
namespace {

namespace fs = std::filesystem;

// Reads in binary mode so the byte-order mark and every CR of the CRLF line ends come back
// unchanged. A file that cannot be opened gives an empty string.
std::string content(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class CsvExport : public ReportWorld {
 protected:
  // Five adjustments whose notes cover each cell rule: a leading `=`, leading spaces before `-`,
  // and a leading tab get the formula guard. Embedded quotes get doubled, and an embedded newline
  // stays inside its quoted cell. Amounts are cents, so 100 becomes "1,00" and 123456 becomes
  // "1234,56".
  CsvExport() {
    account("a1");
    entry("e1", "a1", "adjustment", 100, "2026-03-01", "", "", "=SUM(A1)");
    entry("e2", "a1", "adjustment", -5, "2026-03-02", "", "", "  -xy");
    entry("e3", "a1", "adjustment", 250, "2026-03-03", "", "", "\tabc");
    entry("e4", "a1", "adjustment", 1, "2026-03-04", "", "", "ele disse \"oi\"");
    entry("e5", "a1", "adjustment", 123456, "2026-03-05", "", "", "linha1\nlinha2");
  }
  // Builds a cash report request for March 2026. `update` overwrites matching keys, so passing
  // {"kind","nada"} replaces the kind instead of adding a second one.
  json cash(json changes = json::object()) {
    json r{{"kind", "cash"}, {"from", "2026-03-01"}, {"until", "2026-03-31"}};
    r.update(changes);
    return r;
  }
  // `answer` is the path the next scripted dialog returns, and `asked` records every dialog
  // request. The tests that never set `answer` get a cancelled dialog and an ok:null result.
  AnsweringDialogs& dialogs() { return app_->dialogs_; }
  ScratchFolder folder_;
};

// Rows come newest date first, and every field is quoted and separated by semicolons. Dates are
// dd/mm/yyyy and money uses a decimal comma. The newline inside "linha1\nlinha2" stays a bare LF,
// while each record ends in CRLF.
constexpr std::string_view kGolden =
    "\xEF\xBB\xBF\"Data efetiva\";\"Conta\";\"Tipo de lançamento\";\"Título\";\"Direção\";\"Descrição\";"
    "\"Contraparte\";\"Categoria\";\"Variação (R$)\";\"Registrado por\";\"Observação\"\r\n"
    "\"05/03/2026\";\"Conta a1\";\"Ajuste\";\"\";\"\";\"\";\"\";\"\";\"1234,56\";\"Ana Souza\";\"linha1\nlinha2\"\r\n"
    "\"04/03/2026\";\"Conta a1\";\"Ajuste\";\"\";\"\";\"\";\"\";\"\";\"0,01\";\"Ana Souza\";\"ele disse \"\"oi\"\"\"\r\n"
    "\"03/03/2026\";\"Conta a1\";\"Ajuste\";\"\";\"\";\"\";\"\";\"\";\"2,50\";\"Ana Souza\";\"'\tabc\"\r\n"
    "\"02/03/2026\";\"Conta a1\";\"Ajuste\";\"\";\"\";\"\";\"\";\"\";\"-0,05\";\"Ana Souza\";\"'  -xy\"\r\n"
    "\"01/03/2026\";\"Conta a1\";\"Ajuste\";\"\";\"\";\"\";\"\";\"\";\"1,00\";\"Ana Souza\";\"'=SUM(A1)\"\r\n";

TEST_F(CsvExport, WritesTheExactBytesAndAnswersWhereAndHowMany) {
  const auto target = folder_.path() / "relatorio.csv";
  dialogs().answer = target;
  // The request carries offset 300 and limit 2, yet all five rows are written and "rows" is 5. The
  // export does not page its output.
  const auto answer = ok("export_report_csv", cash({{"offset", 300}, {"limit", 2}}));
  EXPECT_EQ(content(target), kGolden);
  EXPECT_EQ(answer["path"], target.string());
  EXPECT_EQ(answer["rows"], 5);
  EXPECT_TRUE(answer["generated_at"].get<std::string>().ends_with("Z"));
  ASSERT_EQ(dialogs().asked.size(), 1u);
  EXPECT_EQ(dialogs().asked[0].filter_name, "Relatório CSV");
  EXPECT_EQ(dialogs().asked[0].filter_extension, "csv");
  EXPECT_EQ(dialogs().asked[0].proposed_name, "VELNO-Relatorio-cash-2026-03-01-a-2026-03-31.csv");
  // Only the file itself is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_.path()), fs::directory_iterator()), 1);
}

TEST_F(CsvExport, ASpreadsheetReaderGetsTheCellsBack) {
  const auto target = folder_.path() / "leitura.csv";
  dialogs().answer = target;
  ok("export_report_csv", cash());
  // The check comes after the export, so the export itself is still exercised when python3 is
  // missing.
  if (std::system("python3 -c 'import csv' 2>/dev/null") != 0) GTEST_SKIP() << "python3 is not available";
  const auto script = folder_.path() / "read.py";
  // utf-8-sig strips the byte-order mark so the first header reads "Data efetiva". newline='' lets
  // the csv module keep the quoted LF inside its cell instead of splitting the record.
  std::ofstream(script) << "import csv, json, sys\n"
                           "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                           "    rows = list(csv.reader(f, delimiter=';'))\n"
                           "print(json.dumps(rows))\n";
  std::string output;
  // Both paths are wrapped in single quotes for the shell. If popen fails, `output` stays empty
  // and json::parse throws, which fails the test.
  if (FILE* pipe = popen(("python3 '" + script.string() + "' '" + target.string() + "'").c_str(), "r")) {
    char buffer[4096];
    while (const auto n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    pclose(pipe);
  }
  const auto rows = json::parse(output);
  // Six records means the header plus five entries. The newline inside row 1's last cell did not
  // start a new record.
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0][0], "Data efetiva");
  EXPECT_EQ(rows[1][10], "linha1\nlinha2");
  EXPECT_EQ(rows[2][10], "ele disse \"oi\"");
  EXPECT_EQ(rows[4][8], "-0,05");
  // The guard apostrophe is part of the cell value a reader sees. It is not stripped on reading.
  EXPECT_EQ(rows[5][10], "'=SUM(A1)");
}

TEST_F(CsvExport, ACancelledDialogWritesNothing) {
  // No answer was scripted, so the dialog is cancelled, and the call still asks exactly once.
  EXPECT_EQ(call("export_report_csv", cash()), "ok:null");
  EXPECT_EQ(dialogs().asked.size(), 1u);
  EXPECT_TRUE(fs::is_empty(folder_.path()));
}

// A period is named by its dates. "current" true, or a stock report even when it is given dates,
// is named "estado-atual".
TEST_F(CsvExport, ProposedNamesShowThePeriodOrTheCurrentState) {
  const std::vector<std::pair<json, std::string>> cases = {
      {cash({{"current", true}}), "VELNO-Relatorio-cash-estado-atual.csv"},
      {{{"kind", "stock"}, {"from", "2026-03-01"}, {"until", "2026-03-02"}}, "VELNO-Relatorio-stock-estado-atual.csv"},
      {{{"kind", "orders"}, {"from", "2026-01-01"}, {"until", "2026-01-31"}}, "VELNO-Relatorio-orders-2026-01-01-a-2026-01-31.csv"},
  };
  for (const auto& [input, name] : cases) {
    EXPECT_EQ(call("export_report_csv", input), "ok:null");
    EXPECT_EQ(dialogs().asked.back().proposed_name, name);
  }
}

TEST_F(CsvExport, RefusalsComeBeforeTheDialog) {
  dialogs().answer = folder_.path() / "x.csv";
  EXPECT_EQ(refusal("export_report_csv", cash({{"kind", "nada"}})), "Relatório inexistente.");
  EXPECT_EQ(refusal("export_report_csv", cash({{"direction", "Payable"}})),
            "Este filtro não se aplica ao relatório selecionado.");
  dialogs().answer = folder_.path() / "x.txt";
  EXPECT_EQ(refusal("export_report_csv", cash()), "CSV inválido, maior que 32 MB ou destino sem extensão .csv.");
  EXPECT_EQ(dialogs().asked.size(), 1u);
  EXPECT_TRUE(fs::is_empty(folder_.path()));
}

// A recursive CTE inserts p00001 through p50000. The first export asks the dialog once. After the
// 50,001st product the export is refused, and `asked` stays at 1, so the count is checked before
// asking.
TEST_F(CsvExport, FiftyThousandRowsPassAndOneMoreIsRefusedBeforeTheDialog) {
  db_.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<50000) INSERT INTO "
           "inventory_products(id,sku,name,unit) SELECT printf('p%05d',i),printf('SKU%05d',i),'Produto',"
           "'unit' FROM n");
  const json stock{{"kind", "stock"}, {"from", "2026-03-01"}, {"until", "2026-03-01"}};
  const auto target = folder_.path() / "estoque.csv";
  dialogs().answer = target;
  EXPECT_EQ(ok("export_report_csv", stock)["rows"], 50000);
  db_.exec("INSERT INTO inventory_products(id,sku,name,unit) VALUES('p50001','SKU50001','Produto','unit')");
  EXPECT_EQ(refusal("export_report_csv", stock),
            "Exportação limitada a 50.000 registros. Reduza os filtros, sem truncamento automático.");
  EXPECT_EQ(dialogs().asked.size(), 1u);
}

TEST(CsvCells, FormatAndGuardEachCell) {
  // With the zone fixed, 13:05:09Z renders as 10:05:09 -03:00.
  ScopedTimeZone zone{"America/Sao_Paulo"};
  using reports::CellValue;
  struct Case {
    CellValue value;
    std::string format, text;
  };
  // Money cents get two decimals and quantities get three, so 1500 becomes "1,500" and -250
  // becomes "-0,250". An empty CellValue, or an empty date string, gives "".
  const std::vector<Case> cases = {
      {std::int64_t{-5}, "money", "-0,05"},       {std::int64_t{100}, "money", "1,00"},
      {std::int64_t{123456}, "money", "1234,56"}, {std::int64_t{0}, "money", "0,00"},
      {std::int64_t{-250}, "quantity", "-0,250"}, {std::int64_t{1500}, "quantity", "1,500"},
      {CellValue{}, "money", ""},                 {CellValue{}, "date", ""},
      {std::string_view("2025-03-07"), "date", "07/03/2025"},
      {std::string_view(""), "date", ""},
      {std::string_view("2025-03-07T13:05:09.123Z"), "timestamp", "07/03/2025 10:05:09 -03:00"},
      {std::string_view("2025-03-07T10:05"), "civil_datetime", "2025-03-07 10:05"},
      {std::string_view("waiting_parts"), "order_status", "Aguardando peças"},
      {std::string_view("nenhum"), "stage", "nenhum"},
      {std::string_view("labor"), "specialty", "Mão de obra"},
      {std::int64_t{42}, "integer", "42"},
  };
  for (const auto& c : cases) EXPECT_EQ(reports::format_report_cell(c.value, c.format), c.text) << c.format << " " << c.text;
  // A string is refused for money rather than parsed. A dd/mm/yyyy date is refused as input, and
  // an empty timestamp is an error even though an empty date is not.
  EXPECT_EQ(reports::format_report_cell(std::string_view("12"), "money").error(), "Valor não inteiro no relatório.");
  EXPECT_EQ(reports::format_report_cell(std::string_view("07/03/2025"), "date").error(), "Data civil inválida no relatório.");
  EXPECT_EQ(reports::format_report_cell(std::string_view(""), "timestamp").error(), "Timestamp inválido no relatório.");

  // With the guard on, an apostrophe is prepended when the text starts with =, +, @, -, a tab, or
  // a newline. It is also prepended when that character follows leading spaces, a non-breaking
  // space, or a byte-order mark. "" and " \t" are only quoted. With the guard off, "-0,05" stays
  // as it is.
  const std::vector<std::tuple<std::string, bool, std::string>> quoted = {
      {"=SUM(A1)", true, "\"'=SUM(A1)\""}, {"  -x", true, "\"'  -x\""},   {"\tabc", true, "\"'\tabc\""},
      {"@Rótulo", true, "\"'@Rótulo\""},   {"+1", true, "\"'+1\""},       {"\xEF\xBB\xBF=1", true, "\"'\xEF\xBB\xBF=1\""},
      {"\u00A0-1", true, "\"'\u00A0-1\""}, {"\nx", true, "\"'\nx\""},     {"a\"b", true, "\"a\"\"b\""},
      {"-0,05", false, "\"-0,05\""},       {"", true, "\"\""},            {" \t", true, "\" \t\""},
  };
  for (const auto& [text, guard, field] : quoted) EXPECT_EQ(reports::quote_csv_cell(text, guard), field) << text;
}

}  // namespace
}  // namespace velno::test
