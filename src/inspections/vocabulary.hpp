// The closed vocabularies of inspections, stored exactly as listed and compared byte for byte.
// Estimates describe damages with the same regions, kinds, panels and severities.
#pragma once

#include <array>
#include <string_view>

namespace velno::inspections {

inline constexpr std::array<std::string_view, 6> kFuelLevels = {"Não informado", "Reserva", "1/4", "1/2", "3/4", "Cheio"};
inline constexpr std::string_view kFuelNotInformed = kFuelLevels[0];

inline constexpr std::array<std::string_view, 3> kChecklistStates = {"regular", "irregular", "unchecked"};

inline constexpr std::array<std::string_view, 9> kRegions = {
    "Frente", "Traseira", "Lateral esquerda", "Lateral direita", "Teto", "Capô", "Porta-malas", "Interior",
    "Outras regiões"};

inline constexpr std::array<std::string_view, 25> kBodyPanelCodes = {
    "BumperFront",    "Hood",           "HeadlightLeft",   "HeadlightRight", "FenderFrontLeft",
    "FenderFrontRight", "DoorFrontLeft", "DoorRearLeft",    "FenderRearLeft", "MirrorLeft",
    "DoorFrontRight", "DoorRearRight",  "FenderRearRight", "MirrorRight",    "Windshield",
    "Roof",           "RearWindow",     "Trunk",           "BumperRear",     "TaillightLeft",
    "TaillightRight", "WheelFrontLeft", "WheelFrontRight", "WheelRearLeft",  "WheelRearRight"};

inline constexpr std::array<std::string_view, 3> kSeverities = {"light", "moderate", "severe"};

inline constexpr std::array<std::string_view, 13> kDamageKinds = {
    "Amassado",  "Risco",    "Quebra",     "Trinca",      "Desgaste de pintura", "Arranhão",   "Descascamento",
    "Falha de pintura", "Peça solta", "Deformação", "Oxidação ou ferrugem", "Peça ausente", "Outro"};

// The expected checklist keys of an inspection without a template: the items of the built-in
// template "general", in its order.
inline constexpr std::array<std::string_view, 13> kDefaultChecklistKeys = {
    "keys", "documents", "spare", "jack", "triangle", "hubcaps", "mirrors", "windshield", "glass", "headlights",
    "taillights", "tires", "accessories"};

}  // namespace velno::inspections
