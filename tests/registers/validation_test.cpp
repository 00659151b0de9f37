// Register validation: normalisation, every rule's edges and the order in which rules apply.
#include "registers/validation.hpp"

#include <gtest/gtest.h>

#include "registers/logo.hpp"

namespace velno::registers {
namespace {

// A well-formed hyphenated id, used as the vehicle's customer_id.
constexpr auto kId = "0f8fad5b-d9cb-469f-a165-70867728950e";

// A record that passes every rule; each case changes one or two fields of it, so the expected
// sentence belongs to the edited field.
PartyRecord valid_party() {
  return {std::nullopt, "Maria Souza", "", "", "", "", ""};
}

// Uses the new-pattern plate, and a year inside 1900 to 2100.
VehicleInput valid_vehicle() {
  return {std::nullopt, kId, "ABC1D23", "Fiat", "Uno", 2010, "", ""};
}

// Turns success into "ok", so an unexpected success shows up in the failure message instead of as
// a bare boolean.
std::string error_of(const Check& check) { return check ? std::string("ok") : check.error(); }

// Accepted forms: plain 32 hex digits, upper case, braces, and a "urn:uuid:" prefix in any case.
// Refused: empty text, a trailing space (ids are not trimmed), underscores and a non-hex letter.
// An absent id passes.
TEST(RegisterValidation, IdentifierForms) {
  for (const char* id : {"0f8fad5bd9cb469fa16570867728950e", "0F8FAD5B-D9CB-469F-A165-70867728950E",
                         "{0f8fad5b-d9cb-469f-a165-70867728950e}", "URN:uuid:0f8fad5b-d9cb-469f-a165-70867728950e"}) {
    EXPECT_TRUE(validate_optional_record_id(std::string(id))) << id;
  }
  for (const char* id : {"", "0f8fad5b-d9cb-469f-a165-70867728950e ", "0f8fad5b_d9cb_469f_a165_70867728950e",
                         "g f8fad5bd9cb469fa16570867728950e"}) {
    EXPECT_EQ(error_of(validate_optional_record_id(std::string(id))), "Identificador inválido.") << id;
  }
  EXPECT_TRUE(validate_optional_record_id(std::nullopt));
}

TEST(RegisterValidation, FieldLengthCountsTrimmedForTheMinimumAndStoredForTheMaximum) {
  struct Case {
    std::string text;
    std::size_t min, max;
    bool ok;
  } cases[] = {
      {"  a  ", 2, 120, false},
      {"\u3000ab\u00A0", 2, 4, true},      // ideographic space and no-break space trimmed
      {"\u2028ab\u205F", 2, 4, true},      // line separator, medium mathematical space
      {"\u3000ab\u00A0", 2, 3, false},     // stored with its blanks, which the column counts
      {"ção", 3, 3, true},                   // characters, not bytes
      {std::string("ab\0c", 4), 0, 10, false},  // NUL inside an acceptable length
      {std::string(2000, 'x'), 0, 2000, true},
      {std::string(2001, 'x'), 0, 2000, false},
  };
  // "ção" is five bytes but three characters, so lengths are counted in characters; a NUL is
  // refused even when the length fits.
  for (const auto& c : cases) {
    const auto result = check_field_length(c.text, c.min, c.max, "Nome");
    EXPECT_EQ(result.has_value(), c.ok) << c.text;
    if (!c.ok) {
      // The same sentence with both bounds is given whichever bound failed.
      EXPECT_EQ(result.error(), "Nome: informe entre " + std::to_string(c.min) + " e " + std::to_string(c.max) + " caracteres.");
    }
  }
  EXPECT_EQ(error_of(check_field_length(std::string(31, '1'), 0, 30, "Telefone")), "Telefone: informe entre 0 e 30 caracteres.");
}

// Name, e-mail and phone are trimmed, the e-mail is also lower-cased, and the document is reduced
// to its digits; address and notes are stored exactly as given.
TEST(RegisterValidation, PartyRecordNormalisesAndStoresRewrittenTexts) {
  auto record = valid_party();
  record.name = "\u3000 Maria Souza \u00A0";
  record.document = "123.456.789-09";
  record.email = "  MARIA@Exemplo.COM.BR ";
  record.phone = " +55 (11) 98765-4321 ";
  record.address = "  Rua A  ";
  record.notes = "  obs ";
  ASSERT_TRUE(validate_party_record(record)) << error_of(validate_party_record(record));
  EXPECT_EQ(record.name, "Maria Souza");
  EXPECT_EQ(record.document, "12345678909");
  EXPECT_EQ(record.email, "maria@exemplo.com.br");
  EXPECT_EQ(record.phone, "+55 (11) 98765-4321");
  EXPECT_EQ(record.address, "  Rua A  ");
  EXPECT_EQ(record.notes, "  obs ");

  auto company = valid_party();
  company.document = "12.345.678/0001-95";
  ASSERT_TRUE(validate_party_record(company));
  EXPECT_EQ(company.document, "12345678000195");

  // 121 characters with the leading space, yet accepted: the name is rewritten trimmed before its
  // maximum is checked, unlike address and notes, whose stored blanks count.
  auto long_name = valid_party();
  long_name.name = " " + std::string(120, 'a');
  ASSERT_TRUE(validate_party_record(long_name));
  EXPECT_EQ(long_name.name, std::string(120, 'a'));
}

// Each case expects the first sentence that applies, so several cases fix the order of checks: the
// id before the name, the plate before the brand, and the phone's length before its digits.
TEST(RegisterValidation, PartyRecordRefusals) {
  struct Case {
    const char* what;
    void (*edit)(PartyRecord&);
    const char* sentence;
  } cases[] = {
      {"one letter between spaces", [](PartyRecord& r) { r.name = " a "; }, "Nome: informe entre 2 e 120 caracteres."},
      {"invalid id wins over empty name", [](PartyRecord& r) { r.id = "x"; r.name = ""; }, "Identificador inválido."},
      {"empty id is present", [](PartyRecord& r) { r.id = ""; }, "Identificador inválido."},
      {"notes 2001", [](PartyRecord& r) { r.notes = std::string(2001, 'n'); }, "Observações: informe entre 0 e 2000 caracteres."},
      {"notes 2000 and a blank", [](PartyRecord& r) { r.notes.assign(2000, 'n'); r.notes += '\n'; }, "Observações: informe entre 0 e 2000 caracteres."},
      {"address 500 and a blank", [](PartyRecord& r) { r.address.assign(500, 'a'); r.address += ' '; }, "Endereço: informe entre 0 e 500 caracteres."},
      {"nine digits", [](PartyRecord& r) { r.document = "123456789"; }, "Documento deve conter 11 ou 14 dígitos."},
      {"tab stays in document", [](PartyRecord& r) { r.document = "123456789\t09"; }, "Documento deve conter 11 ou 14 dígitos."},
      {"letters in document", [](PartyRecord& r) { r.document = "1234567890a"; }, "Documento deve conter 11 ou 14 dígitos."},
      {"14 phone digits", [](PartyRecord& r) { r.phone = "+55 (11) 98765-43210"; }, "Telefone inválido. Inclua o DDD."},
      {"9 phone digits", [](PartyRecord& r) { r.phone = "98765-4321"; }, "Telefone inválido. Inclua o DDD."},
      {"letter in phone", [](PartyRecord& r) { r.phone = "(11) 98765-432a1"; }, "Telefone inválido. Inclua o DDD."},
      {"long phone", [](PartyRecord& r) { r.phone = std::string(31, '1'); }, "Telefone: informe entre 0 e 30 caracteres."},
      {"long address", [](PartyRecord& r) { r.address = std::string(501, 'a'); }, "Endereço: informe entre 0 e 500 caracteres."},
      {"no dot in domain", [](PartyRecord& r) { r.email = "a@b"; }, "Informe um e-mail válido."},
      {"leading dot", [](PartyRecord& r) { r.email = "a@.b.com"; }, "Informe um e-mail válido."},
      {"trailing dot", [](PartyRecord& r) { r.email = "a@b.com."; }, "Informe um e-mail válido."},
      {"double dot", [](PartyRecord& r) { r.email = "a@b..com"; }, "Informe um e-mail válido."},
      {"nothing before at", [](PartyRecord& r) { r.email = "@b.com"; }, "Informe um e-mail válido."},
      {"two at signs", [](PartyRecord& r) { r.email = "a@b@c.com"; }, "Informe um e-mail válido."},
      {"inner space", [](PartyRecord& r) { r.email = "a b@c.com"; }, "Informe um e-mail válido."},
      {"inner no-break space", [](PartyRecord& r) { r.email = "a\u00A0b@c.com"; }, "Informe um e-mail válido."},
  };
  for (const auto& c : cases) {
    auto record = valid_party();
    c.edit(record);
    EXPECT_EQ(error_of(validate_party_record(record)), c.sentence) << c.what;
  }
}

// Each edit must pass on its own; the failure output includes the sentence given back.
TEST(RegisterValidation, PartyRecordAcceptances) {
  struct Case {
    const char* what;
    void (*edit)(PartyRecord&);
  } cases[] = {
      {"13 phone digits", [](PartyRecord& r) { r.phone = "+55 (11) 98765-4321"; }},
      {"10 phone digits", [](PartyRecord& r) { r.phone = "(11) 3456.7890"; }},
      {"accented e-mail", [](PartyRecord& r) { r.email = "joão@exemplo.com.br"; }},
      {"empty document", [](PartyRecord& r) { r.document = ""; }},
  };
  for (const auto& c : cases) {
    auto record = valid_party();
    c.edit(record);
    EXPECT_TRUE(validate_party_record(record)) << c.what << ": " << error_of(validate_party_record(record));
  }
}

// The plate is upper-cased and its hyphen or space removed; brand and model are trimmed; the
// colour is stored as given.
TEST(RegisterValidation, VehicleNormalisesPlateAndTexts) {
  auto vehicle = valid_vehicle();
  vehicle.plate = "abc-1d23";
  vehicle.brand = " Fiat ";
  vehicle.model = "\u3000Uno";
  vehicle.color = " Azul ";
  ASSERT_TRUE(validate_vehicle(vehicle));
  EXPECT_EQ(vehicle.plate, "ABC1D23");
  EXPECT_EQ(vehicle.brand, "Fiat");
  EXPECT_EQ(vehicle.model, "Uno");
  EXPECT_EQ(vehicle.color, " Azul ");

  // The older pattern of three letters and four digits passes as well, normalised the same way.
  auto old_pattern = valid_vehicle();
  old_pattern.plate = "abc 1234";
  ASSERT_TRUE(validate_vehicle(old_pattern));
  EXPECT_EQ(old_pattern.plate, "ABC1234");
}

TEST(RegisterValidation, VehicleRefusals) {
  struct Case {
    const char* what;
    void (*edit)(VehicleInput&);
    const char* sentence;
  } cases[] = {
      {"bad id", [](VehicleInput& v) { v.id = "nope"; }, "Identificador inválido."},
      {"empty customer id", [](VehicleInput& v) { v.customer_id = ""; }, "Identificador inválido."},
      {"plate of eight", [](VehicleInput& v) { v.plate = "ABC12345"; }, "Placa inválida. Use ABC1234 ou ABC1D23."},
      {"digit in position 3", [](VehicleInput& v) { v.plate = "AB11234"; }, "Placa inválida. Use ABC1234 ou ABC1D23."},
      {"tab in plate", [](VehicleInput& v) { v.plate = "ABC\t1234"; }, "Placa inválida. Use ABC1234 ou ABC1D23."},
      {"accented letter", [](VehicleInput& v) { v.plate = "ÁBC1234"; }, "Placa inválida. Use ABC1234 ou ABC1D23."},
      {"plate before brand", [](VehicleInput& v) { v.plate = "X"; v.brand = ""; }, "Placa inválida. Use ABC1234 ou ABC1D23."},
      {"blank brand", [](VehicleInput& v) { v.brand = "  "; }, "Marca: informe entre 1 e 60 caracteres."},
      {"long model", [](VehicleInput& v) { v.model = std::string(81, 'm'); }, "Modelo: informe entre 1 e 80 caracteres."},
      {"long colour", [](VehicleInput& v) { v.color = std::string(41, 'c'); }, "Cor: informe entre 0 e 40 caracteres."},
      {"long notes", [](VehicleInput& v) { v.notes = std::string(2001, 'n'); }, "Observações: informe entre 0 e 2000 caracteres."},
      {"notes and a blank", [](VehicleInput& v) { v.notes.assign(2000, 'n'); v.notes += ' '; }, "Observações: informe entre 0 e 2000 caracteres."},
      {"colour and a blank", [](VehicleInput& v) { v.color = " " + std::string(40, 'c'); }, "Cor: informe entre 0 e 40 caracteres."},
      {"year 1899", [](VehicleInput& v) { v.year = 1899; }, "Ano deve estar entre 1900 e 2100."},
      {"year 2101", [](VehicleInput& v) { v.year = 2101; }, "Ano deve estar entre 1900 e 2100."},
      {"year 0", [](VehicleInput& v) { v.year = 0; }, "Ano deve estar entre 1900 e 2100."},
  };
  // Year limits are inclusive, and an absent year passes, as the second loop confirms.
  for (const auto& c : cases) {
    auto vehicle = valid_vehicle();
    c.edit(vehicle);
    EXPECT_EQ(error_of(validate_vehicle(vehicle)), c.sentence) << c.what;
  }
  for (std::optional<std::int32_t> year : {std::optional<std::int32_t>(1900), std::optional<std::int32_t>(2100), std::optional<std::int32_t>()}) {
    auto vehicle = valid_vehicle();
    vehicle.year = year;
    EXPECT_TRUE(validate_vehicle(vehicle));
  }
}

// Standard base64 with padding, written here so the logos are built without the decoder under
// test; for example "Ma" leaves two bytes and gives "TWE=".
std::string base64(std::string_view bytes) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Full groups of three bytes become four characters; the one or two leftover bytes are padded
  // below.
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += {alphabet[n >> 18], alphabet[(n >> 12) & 63], alphabet[(n >> 6) & 63], alphabet[n & 63]};
  }
  if (bytes.size() - i == 1) {
    const unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    out += {alphabet[n >> 18], alphabet[(n >> 12) & 63], '=', '='};
  } else if (bytes.size() - i == 2) {
    const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += {alphabet[n >> 18], alphabet[(n >> 12) & 63], alphabet[(n >> 6) & 63], '='};
  }
  return out;
}

// The 8-byte PNG signature, given an explicit length.
const std::string kPng("\x89PNG\r\n\x1A\n", 8);

// Pads with 0x01 bytes up to the exact decoded size, so the size cases can sit on either side of 2
// MiB.
std::string png_of_size(std::size_t size) {
  std::string bytes = kPng;
  bytes.resize(size, '\x01');
  return bytes;
}

TEST(RegisterValidation, WorkshopNormalisesAndChecksLogo) {
  // Name, phone and e-mail are trimmed, the e-mail is also lower-cased, and the address keeps its
  // blanks.
  Workshop workshop{" Oficina Boa ", " (11) 3456-7890 ", " CONTATO@OFICINA.COM ", " Rua ", std::nullopt};
  ASSERT_TRUE(validate_workshop(workshop));
  EXPECT_EQ(workshop, (Workshop{"Oficina Boa", "(11) 3456-7890", "contato@oficina.com", " Rua ", std::nullopt}));

  // A 16-byte WebP header with zeros in its size field; the explicit length keeps the embedded
  // NULs.
  const std::string webp = std::string("RIFF\0\0\0\0WEBPVP8 ", 16);
  struct Case {
    const char* what;
    std::string logo;
    const char* sentence;  // nullptr: accepted
  } cases[] = {
      {"png", "data:image/png;base64," + base64(png_of_size(64)), nullptr},
      {"jpeg", "data:image/jpeg;base64," + base64("\xFF\xD8\xFF\xE0rest"), nullptr},
      {"webp", "data:image/webp;base64," + base64(webp), nullptr},
      {"exactly 2 MiB", "data:image/png;base64," + base64(png_of_size(2'097'152)), nullptr},
      {"one byte over 2 MiB", "data:image/png;base64," + base64(png_of_size(2'097'153)), "Use logo PNG, JPEG ou WebP de até 2 MB."},
      {"png bytes under jpeg prefix", "data:image/jpeg;base64," + base64(png_of_size(64)), "Use logo PNG, JPEG ou WebP de até 2 MB."},
      {"prefix with parameter", "data:image/png;charset=x;base64," + base64(png_of_size(64)), "Use logo PNG, JPEG ou WebP de até 2 MB."},
      {"upper-case prefix", "DATA:image/png;base64," + base64(png_of_size(64)), "Use logo PNG, JPEG ou WebP de até 2 MB."},
      {"short webp", "data:image/webp;base64," + base64("RIFF\0\0\0\0WEB"), "Use logo PNG, JPEG ou WebP de até 2 MB."},
      {"empty text", "", "Logo inválido."},
      {"no comma", "data:image/png;base64", "Logo inválido."},
      {"outside alphabet", "data:image/png;base64,iVBO*w0KGgo=", "Logo inválido."},
      {"missing padding", "data:image/png;base64,iVBORw0KGgo", "Logo inválido."},
      {"line break", "data:image/png;base64,iVBORw0K\nGgo=", "Logo inválido."},
      {"non-zero trailing bits", "data:image/png;base64,iVBORw0KGgp=", "Logo inválido."},
      {"text over 2,800,000 bytes", "data:image/png;base64," + std::string(2'800'000, 'A'), "Logo excede 2 MB."},
  };
  for (const auto& c : cases) {
    Workshop w{"Oficina", "", "", "", c.logo};
    const auto result = validate_workshop(w);
    if (c.sentence) {
      EXPECT_EQ(error_of(result), c.sentence) << c.what;
    } else {
      EXPECT_TRUE(result) << c.what << ": " << error_of(result);
    }
  }
  // " O " trims to one character, below the minimum of 2.
  Workshop one_letter{" O ", "", "", "", std::nullopt};
  EXPECT_EQ(error_of(validate_workshop(one_letter)), "Nome da oficina: informe entre 2 e 120 caracteres.");
}

// The decoder accepts only canonical padded input. The empty string decodes to empty output; it
// refuses unpadded text, misplaced or extra padding, and leftover bits set after the last byte.
TEST(RegisterValidation, StrictBase64) {
  EXPECT_EQ(decode_base64_strict(""), std::string());
  EXPECT_EQ(decode_base64_strict("TWE="), std::string("Ma"));
  EXPECT_EQ(decode_base64_strict("TQ=="), std::string("M"));
  EXPECT_FALSE(decode_base64_strict("TR=="));   // non-zero bits after the last byte
  EXPECT_FALSE(decode_base64_strict("T==="));
  EXPECT_FALSE(decode_base64_strict("TQ=A"));
  EXPECT_FALSE(decode_base64_strict("TQ"));
}

}  // namespace
}  // namespace velno::registers
