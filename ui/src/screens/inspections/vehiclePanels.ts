// The generic top view of a car in 25 body panels: the panel table (codes stored in
// `body_panel_code`), the outline, severity labels and the helpers that name a damage's place.
// Shared by the inspection screen's map, the inspection PDF and the estimate screen.

export interface VehiclePanel {
  code: string;
  label: string;
  /** The region proposed for a new damage on this panel. */
  region: string;
  /** Centre of the damage-count badge, in the 360 × 620 drawing. */
  x: number;
  y: number;
  /** The panel's outline as SVG path data (absolute M, L, C and Z only). */
  d: string;
}

/** Drawing, keyboard and option order. */
export const vehiclePanels: readonly VehiclePanel[] = [
  { code: "BumperFront", label: "Para-choque dianteiro", region: "Frente", x: 180, y: 84, d: "M 103 64 C 132 52 228 52 257 64 L 268 99 C 235 108 125 108 92 99 Z" },
  { code: "Hood", label: "Capô", region: "Capô", x: 180, y: 159, d: "M 115 111 C 146 106 214 106 245 111 L 253 198 C 221 192 139 192 107 198 Z" },
  { code: "HeadlightLeft", label: "Farol esquerdo", region: "Frente", x: 105, y: 125, d: "M 93 108 L 109 112 L 105 145 L 84 137 Z" },
  { code: "HeadlightRight", label: "Farol direito", region: "Frente", x: 255, y: 125, d: "M 267 108 L 251 112 L 255 145 L 276 137 Z" },
  { code: "FenderFrontLeft", label: "Para-lama dianteiro esquerdo", region: "Lateral esquerda", x: 92, y: 187, d: "M 84 145 L 104 152 L 102 233 L 81 241 L 81 221 C 94 211 94 176 81 166 Z" },
  { code: "FenderFrontRight", label: "Para-lama dianteiro direito", region: "Lateral direita", x: 268, y: 187, d: "M 276 145 L 256 152 L 258 233 L 279 241 L 279 221 C 266 211 266 176 279 166 Z" },
  { code: "DoorFrontLeft", label: "Porta dianteira esquerda", region: "Lateral esquerda", x: 98, y: 283, d: "M 82 247 L 104 240 L 115 265 L 114 321 L 81 321 Z" },
  { code: "DoorRearLeft", label: "Porta traseira esquerda", region: "Lateral esquerda", x: 98, y: 375, d: "M 81 329 L 114 329 L 115 382 L 103 419 L 82 417 Z" },
  { code: "FenderRearLeft", label: "Para-lama traseiro esquerdo", region: "Lateral esquerda", x: 92, y: 460, d: "M 82 425 L 102 428 L 100 493 L 85 496 L 80 490 C 94 480 94 445 80 435 Z" },
  { code: "MirrorLeft", label: "Retrovisor esquerdo", region: "Lateral esquerda", x: 59, y: 254, d: "M 75 242 L 60 239 C 44 239 44 255 48 265 L 73 271 Z" },
  { code: "DoorFrontRight", label: "Porta dianteira direita", region: "Lateral direita", x: 262, y: 283, d: "M 278 247 L 256 240 L 245 265 L 246 321 L 279 321 Z" },
  { code: "DoorRearRight", label: "Porta traseira direita", region: "Lateral direita", x: 262, y: 375, d: "M 279 329 L 246 329 L 245 382 L 257 419 L 278 417 Z" },
  { code: "FenderRearRight", label: "Para-lama traseiro direito", region: "Lateral direita", x: 268, y: 460, d: "M 278 425 L 258 428 L 260 493 L 275 496 L 280 490 C 266 480 266 445 280 435 Z" },
  { code: "MirrorRight", label: "Retrovisor direito", region: "Lateral direita", x: 301, y: 254, d: "M 285 242 L 300 239 C 316 239 316 255 312 265 L 287 271 Z" },
  { code: "Windshield", label: "Para-brisa", region: "Frente", x: 180, y: 233, d: "M 109 207 C 141 200 219 200 251 207 L 240 260 L 120 260 Z" },
  { code: "Roof", label: "Teto", region: "Teto", x: 180, y: 320, d: "M 122 268 L 238 268 C 243 294 242 352 238 374 L 122 374 C 118 352 117 294 122 268 Z" },
  { code: "RearWindow", label: "Vigia traseira", region: "Traseira", x: 180, y: 403, d: "M 121 383 L 239 383 L 251 425 C 217 431 143 431 109 425 Z" },
  { code: "Trunk", label: "Porta-malas / tampa traseira", region: "Porta-malas", x: 180, y: 468, d: "M 108 437 C 144 443 216 443 252 437 L 255 502 C 219 510 141 510 105 502 Z" },
  { code: "BumperRear", label: "Para-choque traseiro", region: "Traseira", x: 180, y: 540, d: "M 94 523 C 128 534 232 534 266 523 L 260 549 C 235 565 125 565 100 549 Z" },
  { code: "TaillightLeft", label: "Lanterna esquerda", region: "Traseira", x: 96, y: 511, d: "M 84 499 L 102 499 L 105 525 L 90 522 Z" },
  { code: "TaillightRight", label: "Lanterna direita", region: "Traseira", x: 264, y: 511, d: "M 276 499 L 258 499 L 255 525 L 270 522 Z" },
  { code: "WheelFrontLeft", label: "Roda dianteira esquerda", region: "Lateral esquerda", x: 68, y: 192, d: "M 58 170 C 58 164 78 164 78 170 L 78 215 C 78 221 58 221 58 215 Z" },
  { code: "WheelFrontRight", label: "Roda dianteira direita", region: "Lateral direita", x: 292, y: 192, d: "M 282 170 C 282 164 302 164 302 170 L 302 215 C 302 221 282 221 282 215 Z" },
  { code: "WheelRearLeft", label: "Roda traseira esquerda", region: "Lateral esquerda", x: 68, y: 462, d: "M 58 440 C 58 434 78 434 78 440 L 78 485 C 78 491 58 491 58 485 Z" },
  { code: "WheelRearRight", label: "Roda traseira direita", region: "Lateral direita", x: 292, y: 462, d: "M 282 440 C 282 434 302 434 302 440 L 302 485 C 302 491 282 491 282 485 Z" },
];

export const vehicleOutline =
  "M 102 57 C 123 42 237 42 258 57 C 275 76 285 133 285 195 L 285 433 C 286 485 278 540 257 559 C 231 573 129 573 103 559 C 82 540 74 485 75 433 L 75 195 C 75 133 85 76 102 57 Z";

export const panelCodes = vehiclePanels.map((panel) => panel.code) as [string, ...string[]];

export const severityLabels: Readonly<Record<string, string>> = { light: "Leve", moderate: "Moderada", severe: "Grave" };
export const severityCodes = ["light", "moderate", "severe"] as const;

/** What the screens list for a damage without severity. */
export const severityUnknown = "Gravidade não informada";

export function severityText(severity: string | null | undefined): string {
  return (severity && severityLabels[severity]) || severityUnknown;
}

export interface PlacedDamage {
  body_panel_code?: string | null;
  region: string;
  kind: string;
  description: string;
}

export function findPanel(code: string | null | undefined): VehiclePanel | undefined {
  return vehiclePanels.find((panel) => panel.code === code);
}

/** The panel's label, or the damage's own region when it names no panel. */
export function damagePlace(damage: Pick<PlacedDamage, "body_panel_code" | "region">): string {
  return findPanel(damage.body_panel_code)?.label ?? damage.region;
}

const feminineStarts = ["Vigia", "Lanterna", "Roda", "Lateral", "Frente", "Traseira"];

function preposition(place: string): string {
  if (place === "Outras regiões") return "em";
  if ((place.startsWith("Porta ") && !place.startsWith("Porta malas")) || feminineStarts.some((start) => place.startsWith(start)))
    return "na";
  return "no";
}

/** A proposed estimate line for a damage, at most 500 characters (code points, not UTF-16 units). */
export function repairDescription(damage: PlacedDamage): string {
  const place = damagePlace(damage);
  const lower = (text: string) => text.toLocaleLowerCase("pt-BR");
  const head = `Reparo de ${lower(damage.kind)} ${preposition(place)} ${lower(place)}`;
  return [...(damage.description ? `${head}: ${damage.description}` : head)].slice(0, 500).join("");
}

/** Damages per panel code (damages without a panel are not counted). */
export function panelCounts(damages: ReadonlyArray<{ body_panel_code?: string | null }>): Map<string, number> {
  const counts = new Map<string, number>();
  for (const damage of damages) {
    if (damage.body_panel_code && findPanel(damage.body_panel_code))
      counts.set(damage.body_panel_code, (counts.get(damage.body_panel_code) ?? 0) + 1);
  }
  return counts;
}

/** "Capô, 1 avaria registrada" / "Capô, 2 avarias registradas" (0 is plural too). */
export function panelAccessibleName(label: string, count: number): string {
  return count === 1 ? `${label}, 1 avaria registrada` : `${label}, ${count} avarias registradas`;
}

export interface PanelStyle {
  fill: string;
  stroke: string;
  strokeWidth: number;
  dashed: boolean;
}

/**
 * A panel's colours, later states winning: damages, the pointer over it, the selection, then
 * keyboard focus, which changes only the line.
 */
export function panelStyle(state: { damaged: boolean; pointed: boolean; selected: boolean; focused: boolean }): PanelStyle {
  let style: PanelStyle = { fill: "#f5f6f8", stroke: "#8292a4", strokeWidth: 1.5, dashed: false };
  if (state.damaged) style = { ...style, fill: "#fbe6c9", stroke: "#b77420" };
  if (state.pointed) style = { ...style, fill: "#e2edff", stroke: "#2563eb", strokeWidth: 2 };
  if (state.selected) style = { ...style, fill: "#d5e4ff", stroke: "#2563eb", strokeWidth: 2.8 };
  if (state.focused) style = { ...style, stroke: "#172434", strokeWidth: 3, dashed: true };
  return style;
}

export type PathCommand = { op: "move" | "line"; points: [number, number][] } | { op: "curve"; points: [number, number][] } | { op: "close"; points: [] };

/** Reads path data made of absolute M, L, C and Z commands. */
export function parsePath(d: string): PathCommand[] {
  const tokens = d.trim().split(/[\s,]+/);
  const commands: PathCommand[] = [];
  let index = 0;
  const point = (): [number, number] => [Number(tokens[index++]), Number(tokens[index++])];
  while (index < tokens.length) {
    const letter = tokens[index++];
    if (letter === "M") commands.push({ op: "move", points: [point()] });
    else if (letter === "L") commands.push({ op: "line", points: [point()] });
    else if (letter === "C") commands.push({ op: "curve", points: [point(), point(), point()] });
    else if (letter === "Z") commands.push({ op: "close", points: [] });
    else throw new Error(`Comando de traçado não suportado: ${letter}`);
  }
  return commands;
}
