// The register input records as decoded from a command's `input`: plain values, fields in
// declaration order, declared once for the shared record reader (undeclared keys refused).
// Decoding checks shape only; the rules live in validation.hpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record_reader.hpp"

namespace velno::registers {

// The shape shared by customers, employees and suppliers.
struct PartyRecord {
  std::optional<std::string> id;
  std::string name;
  std::string document;
  std::string phone;
  std::string email;
  std::string address;
  std::string notes;

  static const json::RecordSpec<PartyRecord>& spec();
};

// Input of `save_customer`: a party record as received.
using CustomerInput = PartyRecord;

struct VehicleInput {
  std::optional<std::string> id;
  std::string customer_id;
  std::string plate;
  std::string brand;
  std::string model;
  std::optional<std::int32_t> year;
  std::string color;
  std::string notes;

  static const json::RecordSpec<VehicleInput>& spec();
};

// The workshop's identity: input of `save_workshop` and part of the personalization draft.
struct Workshop {
  std::string name;
  std::string phone;
  std::string email;
  std::string address;
  std::optional<std::string> logo;

  friend bool operator==(const Workshop&, const Workshop&) = default;

  static const json::RecordSpec<Workshop>& spec();
};

struct ArchiveInput {
  std::string id;
  bool archived = false;

  static const json::RecordSpec<ArchiveInput>& spec();
};

struct EmployeeInput {
  std::optional<std::string> id;
  std::string name;
  std::string role;
  std::string phone;
  std::string email;
  std::string notes;

  static const json::RecordSpec<EmployeeInput>& spec();
};

struct CatalogInput {
  std::string kind;
  std::string name;
  std::optional<std::string> brand;

  static const json::RecordSpec<CatalogInput>& spec();
};

struct SpecialtiesInput {
  std::vector<std::string> codes;

  static const json::RecordSpec<SpecialtiesInput>& spec();
};

}  // namespace velno::registers
