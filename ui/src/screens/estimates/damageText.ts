// How an estimate names an inspection damage: its place (the body panel's name, else the
// region) and the repair description proposed as an item. The panel names are the inspection
// map's; the inspection screens' panel module replaces this table once it is shared.

export interface DamageLike {
  id: string;
  body_panel_code: string | null;
  region: string;
  kind: string;
  description: string;
}

const panelLabels: Readonly<Record<string, string>> = {
  BumperFront: "Para-choque dianteiro",
  Hood: "Capô",
  HeadlightLeft: "Farol esquerdo",
  HeadlightRight: "Farol direito",
  FenderFrontLeft: "Para-lama dianteiro esquerdo",
  FenderFrontRight: "Para-lama dianteiro direito",
  DoorFrontLeft: "Porta dianteira esquerda",
  DoorRearLeft: "Porta traseira esquerda",
  FenderRearLeft: "Para-lama traseiro esquerdo",
  MirrorLeft: "Retrovisor esquerdo",
  DoorFrontRight: "Porta dianteira direita",
  DoorRearRight: "Porta traseira direita",
  FenderRearRight: "Para-lama traseiro direito",
  MirrorRight: "Retrovisor direito",
  Windshield: "Para-brisa",
  Roof: "Teto",
  RearWindow: "Vigia traseira",
  Trunk: "Porta-malas / tampa traseira",
  BumperRear: "Para-choque traseiro",
  TaillightLeft: "Lanterna esquerda",
  TaillightRight: "Lanterna direita",
  WheelFrontLeft: "Roda dianteira esquerda",
  WheelFrontRight: "Roda dianteira direita",
  WheelRearLeft: "Roda traseira esquerda",
  WheelRearRight: "Roda traseira direita",
};

/** The panel's name when the damage names a known panel, else its region text. */
export function damagePlace(damage: Pick<DamageLike, "body_panel_code" | "region">): string {
  const code = damage.body_panel_code;
  return code && Object.hasOwn(panelLabels, code) ? panelLabels[code]! : damage.region;
}

/** "em", "na" or "no" before a place, as Portuguese joins them. */
function preposition(place: string): string {
  if (place === "Outras regiões") return "em";
  const feminine =
    (place.startsWith("Porta ") && !place.startsWith("Porta malas")) ||
    ["Vigia", "Lanterna", "Roda", "Lateral", "Frente", "Traseira"].some((start) => place.startsWith(start));
  return feminine ? "na" : "no";
}

const lower = (text: string) => text.toLocaleLowerCase("pt-BR");

/** "Reparo de risco na porta dianteira esquerda: Risco profundo", at most 500 characters. */
export function repairDescription(damage: DamageLike): string {
  const place = damagePlace(damage);
  const head = `Reparo de ${lower(damage.kind)} ${preposition(place)} ${lower(place)}`;
  return (damage.description ? `${head}: ${damage.description}` : head).slice(0, 500);
}
