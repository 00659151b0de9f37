// The interactive body-panel map: a top view of a car whose 25 panels are buttons showing how
// many damages of the draft lie on each. Selecting a panel never creates or changes a damage.
import { useState, type KeyboardEvent } from "react";
import {
  panelAccessibleName,
  panelCounts,
  panelStyle,
  vehicleOutline,
  vehiclePanels,
  type VehiclePanel,
} from "./vehiclePanels";

export interface VehicleDamageMapProps {
  damages: ReadonlyArray<{ body_panel_code: string | null }>;
  selected: string | null;
  onSelect: (code: string) => void;
}

export function VehicleDamageMap({ damages, selected, onSelect }: VehicleDamageMapProps) {
  // Hovered: under the pointer or focused, for the live line; pointed: under the pointer only,
  // for the fill, which keyboard focus leaves as it is.
  const [hovered, setHovered] = useState<string | null>(null);
  const [pointed, setPointed] = useState<string | null>(null);
  const [focused, setFocused] = useState<string | null>(null);
  const counts = panelCounts(damages);
  const damagesOn = (code: string) => counts.get(code) ?? 0;
  const spoken = vehiclePanels.find((panel) => panel.code === (hovered ?? selected));

  const onKeyDown = (event: KeyboardEvent, panel: VehiclePanel) => {
    if (event.key !== "Enter" && event.key !== " ") return;
    event.preventDefault();
    onSelect(panel.code);
  };

  return (
    <section className="card damage-map" aria-label="Mapa de avarias">
      <h3>Mapa de avarias</h3>
      <p className="muted">Vista superior genérica. Selecione uma peça para consultar ou adicionar avarias.</p>
      <p className="damage-map-counts">
        <span>{counts.size} peça(s) afetada(s)</span>
        <span>{damages.length} avaria(s) no registro</span>
      </p>
      <svg viewBox="0 0 360 620" role="group" aria-label="Veículo visto de cima, dianteira para cima" className="damage-map-drawing">
        <title>Mapa interativo da carroceria</title>
        <desc>Esquerda e direita no sentido de deslocamento. Tab percorre as peças; Enter ou Espaço seleciona.</desc>
        <g aria-hidden="true" className="damage-map-decor">
          <path d={vehicleOutline} fill="#ffffff" stroke="#a7b2bf" strokeWidth={2} />
          <path d="M 172 26 L 180 16 L 188 26 M 180 16 L 180 35" stroke="#718092" fill="none" />
          <text x={180} y={10} textAnchor="middle">DIANTEIRA</text>
          <text x={180} y={597} textAnchor="middle">TRASEIRA</text>
          <text x={20} y={324} textAnchor="middle" transform="rotate(-90 20 324)">LADO ESQUERDO</text>
          <text x={340} y={324} textAnchor="middle" transform="rotate(90 340 324)">LADO DIREITO</text>
        </g>
        {vehiclePanels.map((panel) => {
          const count = damagesOn(panel.code);
          const style = panelStyle({
            damaged: count > 0,
            pointed: pointed === panel.code,
            selected: selected === panel.code,
            focused: focused === panel.code,
          });
          return (
            <g
              key={panel.code}
              role="button"
              tabIndex={0}
              aria-label={panelAccessibleName(panel.label, count)}
              aria-pressed={selected === panel.code}
              data-code={panel.code}
              data-damaged={count > 0}
              data-selected={selected === panel.code}
              className="damage-panel"
              onPointerEnter={() => {
                setHovered(panel.code);
                setPointed(panel.code);
              }}
              onPointerLeave={() => {
                setHovered(null);
                setPointed(null);
              }}
              onFocus={() => {
                setHovered(panel.code);
                setFocused(panel.code);
              }}
              onBlur={() => {
                setHovered(null);
                setFocused(null);
              }}
              onClick={() => onSelect(panel.code)}
              onKeyDown={(event) => onKeyDown(event, panel)}
            >
              <title>{count > 0 ? `${panel.label} · ${count} avaria(s)` : panel.label}</title>
              <path
                d={panel.d}
                fill={style.fill}
                stroke={style.stroke}
                strokeWidth={style.strokeWidth}
                strokeDasharray={style.dashed ? "4 2" : undefined}
              />
              {count > 0 && (
                <g className="damage-badge" pointerEvents="none" aria-hidden="true">
                  <circle cx={panel.x} cy={panel.y} r={10} fill="#e59b42" stroke="#ffffff" strokeWidth={1.2} />
                  <text x={panel.x} y={panel.y + 4} textAnchor="middle">
                    {count}
                  </text>
                </g>
              )}
            </g>
          );
        })}
      </svg>
      <p className="damage-map-live" aria-live="polite">
        {spoken
          ? `${spoken.label} · ${damagesOn(spoken.code)} avaria(s) registrada(s)`
          : "Selecione uma peça. A seleção não cria um registro."}
      </p>
      <ul className="damage-map-legend">
        <li>
          <span className="swatch" style={{ background: "#f5f6f8", borderColor: "#8292a4" }} />
          Sem avaria registrada
        </li>
        <li>
          <span className="swatch" style={{ background: "#d5e4ff", borderColor: "#2563eb" }} />
          Selecionada
        </li>
        <li>
          <span className="swatch" style={{ background: "#fbe6c9", borderColor: "#b77420" }} />
          Com avaria
        </li>
      </ul>
      <p className="muted damage-map-note">
        Ausência de registro não significa peça inspecionada ou íntegra. Para hatch, SUV ou picape, use este mapa genérico e
        complemente pela região textual quando a peça não corresponder.
      </p>
    </section>
  );
}
