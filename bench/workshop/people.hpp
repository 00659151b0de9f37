// Brazilian register texts: people's and companies' names with their accents, CPF and CNPJ
// with valid check digits, phones, e-mails, addresses, plates in the old and Mercosul forms.
#pragma once

#include <cstdint>
#include <string>

#include "workshop/random.hpp"

namespace velno::workshop {

std::string person_name(Random& random);
std::string company_name(Random& random);
// Eleven digits with valid check digits; `serial` makes it unique (at most 999,999,999).
std::string cpf(std::int64_t serial);
// Fourteen digits with valid check digits; `serial` makes it unique (at most 99,999,999).
std::string cnpj(std::int64_t serial);
std::string mobile_phone(Random& random);
std::string landline_phone(Random& random);
std::string email_for(const std::string& name, std::int64_t serial);
std::string street_address(Random& random);
// Seven upper-case characters, unique per `serial`: "ABC1234" before 2018, "ABC1D23" after.
std::string plate(std::int64_t serial, bool mercosul);

}  // namespace velno::workshop
