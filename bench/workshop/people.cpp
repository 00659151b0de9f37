// Brazilian register texts (see people.hpp).
#include "workshop/people.hpp"

#include <cctype>

namespace velno::workshop {
namespace {

const char* const kFirstNames[] = {
    "Ana", "Antônio", "Beatriz", "Bruno", "Camila", "Carlos", "Cecília", "Daniel", "Débora", "Eduardo", "Élida",
    "Fábio", "Fernanda", "Gabriel", "Giovana", "Gustavo", "Heitor", "Helena", "Igor", "Íris", "João", "Joaquim",
    "Júlia", "Karina", "Larissa", "Lucas", "Luíza", "Marcelo", "Márcia", "Maria", "Mateus", "Nathália", "Nicolas",
    "Otávio", "Patrícia", "Paulo", "Rafael", "Renata", "Rodrigo", "Sérgio", "Sônia", "Tainá", "Thiago", "Valéria",
    "Vinícius", "Wagner", "Yasmin", "Zélia", "Conceição", "Raimundo", "Francisco", "José", "Luís", "Mônica"};
const char* const kLastNames[] = {
    "Silva", "Santos", "Oliveira", "Souza", "Rodrigues", "Ferreira", "Alves", "Pereira", "Lima", "Gomes",
    "Ribeiro", "Carvalho", "Araújo", "Almeida", "Lopes", "Gonçalves", "Martins", "Barbosa", "Rocha", "Dias",
    "Nascimento", "Andrade", "Moreira", "Nunes", "Marques", "Machado", "Mendes", "Freitas", "Cardoso", "Ramos",
    "Conceição", "Brandão", "Assunção", "Magalhães", "Simões", "Damasceno", "Figueirêdo", "Galvão", "Falcão"};
const char* const kCompanyWords[] = {
    "Transportes", "Logística", "Distribuidora", "Comércio", "Locadora", "Construtora", "Serviços", "Alimentos",
    "Farmácia", "Padaria", "Imobiliária", "Engenharia", "Mudanças", "Turismo", "Entregas", "Agropecuária"};
const char* const kCompanyNames[] = {"São Jorge", "Boa Vista", "Ipiranga", "Paulista", "Horizonte", "Progresso",
                                     "Aliança", "Nova Era", "Bandeirantes", "Santa Luzia", "Três Irmãos",
                                     "Estrela", "União", "Vitória", "Pioneira", "Cristal", "Guarani"};
const char* const kCompanyForms[] = {"Ltda.", "ME", "EIRELI", "S.A.", "Ltda. EPP"};
const char* const kStreets[] = {"Rua das Acácias", "Avenida Paulista", "Rua Barão de Itapetininga",
                                "Avenida Brigadeiro Faria Lima", "Rua Conselheiro Crispiniano",
                                "Rua São Bento", "Avenida Ipiranga", "Rua Tabapuã", "Rua Haddock Lobo",
                                "Avenida João Dias", "Rua Vergueiro", "Rua Domingos de Morais",
                                "Avenida Jabaquara", "Rua Augusta", "Rua Pamplona", "Travessa São Judas"};
const char* const kDistricts[] = {"Centro", "Vila Mariana", "Mooca", "Tatuapé", "Santana", "Ipiranga",
                                  "Saúde", "Butantã", "Lapa", "Pinheiros", "Jabaquara", "Penha"};
const char* const kCities[] = {"São Paulo - SP", "Santo André - SP", "São Bernardo do Campo - SP",
                               "Guarulhos - SP", "Osasco - SP", "Diadema - SP"};
const int kAreaCodes[] = {11, 11, 11, 11, 12, 13, 19, 21, 31, 41};

// Writes value as exactly width decimal digits, zero-padded on the left and keeping only the low
// digits: digits(42, 4) is "0042" and digits(12345, 4) is "2345". Zero or a negative value gives
// all zeros.
std::string digits(std::int64_t value, int width) {
  std::string text(static_cast<std::size_t>(width), '0');
  for (int i = width - 1; i >= 0 && value > 0; --i, value /= 10) text[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
  return text;
}

// The modulo-11 check digit over `text` with the given weights.
char check_digit(const std::string& text, const int* weights) {
  int sum = 0;
  // weights must hold at least text.size() entries, and text must be digits only.
  for (std::size_t i = 0; i < text.size(); ++i) sum += (text[i] - '0') * weights[i];
  const int rest = sum % 11;
  // A remainder of 0 or 1 gives '0', and any other r gives 11 - r: a sum of 101 leaves 2 and
  // yields '9'.
  return static_cast<char>('0' + (rest < 2 ? 0 : 11 - rest));
}

// Lower-case ASCII letters of a name for an e-mail address: accents dropped, the rest skipped.
std::string mail_letters(const std::string& name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    // ASCII letters are kept in lower case; a space becomes a dot unless out is empty or already
    // ends in one; digits, hyphens and other bytes are dropped.
    if (std::isalpha(c)) out += static_cast<char>(std::tolower(c));
    else if (c == ' ' && !out.empty() && out.back() != '.') out += '.';
    else if (c == 0xC3 && i + 1 < name.size()) {
      const auto next = static_cast<unsigned char>(name[++i]) | 0x20;  // the lower-case form's second byte
      static constexpr char kLetters[] = "aaaaaaaceeeeiiiidnooooo/ouuuuy";
      // index is unsigned, so a second byte below 0xA0 wraps to a large value and fails the bounds
      // check; entries marked '/' add nothing.
      const unsigned index = next - 0xA0;
      if (index < sizeof kLetters - 1 && kLetters[index] != '/') out += kLetters[index];
    }
  }
  while (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

}  // namespace

std::string person_name(Random& random) {
  // One or two first names, a last name and, by chance, a second last name, sometimes joined by
  // "de".
  std::string name = random.pick(kFirstNames);
  if (random.chance(300)) name += std::string(" ") + random.pick(kFirstNames);
  name += std::string(" ") + random.pick(kLastNames);
  if (random.chance(600)) name += std::string(random.chance(150) ? " de " : " ") + random.pick(kLastNames);
  return name;
}

std::string company_name(Random& random) {
  return std::string(random.pick(kCompanyWords)) + " " + random.pick(kCompanyNames) + " " + random.pick(kCompanyForms);
}

std::string cpf(std::int64_t serial) {
  static constexpr int kFirst[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
  static constexpr int kSecond[] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
  // The base is nine digits from 100000000 up, derived from the serial; the first check digit is
  // taken over those nine and the second over all ten.
  std::string text = digits(100000000 + serial * 7919 % 899999999, 9);
  text += check_digit(text, kFirst);
  text += check_digit(text, kSecond);
  return text;
}

std::string cnpj(std::int64_t serial) {
  static constexpr int kFirst[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  static constexpr int kSecond[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  // Eight digits derived from the serial plus "0001" make twelve; the two check digits follow as
  // in cpf, over twelve and then thirteen digits.
  std::string text = digits(10000000 + serial * 104729 % 89999999, 8) + "0001";
  text += check_digit(text, kFirst);
  text += check_digit(text, kSecond);
  return text;
}

std::string mobile_phone(Random& random) {
  // Mobile numbers read "(AA) 9XXXX-XXXX" with the first block from between(6000, 9999); landlines
  // below use between(2000, 5999) and no leading 9.
  return "(" + std::to_string(random.pick(kAreaCodes)) + ") 9" + digits(random.between(6000, 9999), 4) + "-" +
         digits(random.below(10000), 4);
}

std::string landline_phone(Random& random) {
  return "(" + std::to_string(random.pick(kAreaCodes)) + ") " + digits(random.between(2000, 5999), 4) + "-" +
         digits(random.below(10000), 4);
}

std::string email_for(const std::string& name, std::int64_t serial) {
  static const char* const kDomains[] = {"gmail.com", "hotmail.com", "outlook.com", "yahoo.com.br", "uol.com.br",
                                         "bol.com.br", "terra.com.br"};
  // The serial picks the two-digit suffix and one of the seven domains: "Ana Silva" with serial
  // 123 gives ana.silva23, then @ and kDomains[4].
  return mail_letters(name) + std::to_string(serial % 100) + "@" + kDomains[serial % 7];
}

std::string street_address(Random& random) {
  std::string address = std::string(random.pick(kStreets)) + ", " + std::to_string(random.between(1, 4999));
  if (random.chance(250)) address += ", apto " + std::to_string(random.between(11, 184));
  // The postal code is written as "CEP 0" followed by four digits, a hyphen and three more.
  return address + " - " + random.pick(kDistricts) + ", " + random.pick(kCities) + ", CEP 0" +
         digits(random.between(1000, 9999), 4) + "-" + digits(random.below(1000), 3);
}

std::string plate(std::int64_t serial, bool mercosul) {
  // Letters from the serial's high part, the digits from its low part: unique per serial below
  // 26³ × 10,000; a Mercosul plate replaces the second digit with a letter (A–J, same value).
  const std::int64_t letters = serial / 10000 % (26 * 26 * 26), number = serial % 10000;
  std::string text;
  text += static_cast<char>('A' + letters / 676);
  text += static_cast<char>('A' + letters / 26 % 26);
  text += static_cast<char>('A' + letters % 26);
  text += digits(number, 4);
  if (mercosul) text[4] = static_cast<char>('A' + (text[4] - '0'));
  return text;
}

}  // namespace velno::workshop
