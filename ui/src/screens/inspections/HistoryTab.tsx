// The "Histórico" tab: the inspection's events, oldest first, each with a readable rendering of
// what it recorded. A detail that is not valid JSON never breaks the list.
import type { ReactNode } from "react";
import { labelOf } from "../../lib/labels";
import { checklistStateLabels, legacyChecklistItems, localDateTime, type HistoryEntry } from "./inspectionModel";
import { damagePlace, severityText } from "./vehiclePanels";

const actionLabels: Readonly<Record<string, string>> = {
  created: "Vistoria criada",
  saved: "Rascunho atualizado",
  completed: "Vistoria concluída",
  cancelled: "Vistoria cancelada",
  photo_added: "Fotografia adicionada",
  photo_removed: "Fotografia removida do rascunho",
};

export const damageActions = new Set([
  "damage_added",
  "damage_updated",
  "damage_removed",
  "body_panel_changed",
  "severity_changed",
  "damage_photo_linked",
  "damage_photo_unlinked",
]);

type Json = Record<string, unknown>;

function parseJson(text: string): { ok: true; value: unknown } | { ok: false } {
  try {
    return { ok: true, value: JSON.parse(text) };
  } catch {
    return { ok: false };
  }
}

const isObject = (value: unknown): value is Json => typeof value === "object" && value !== null && !Array.isArray(value);
const text = (value: unknown) => (value === null || value === undefined ? "" : String(value));
const list = (value: unknown): Json[] => (Array.isArray(value) ? value.filter(isObject) : []);

function checklistLabel(key: string): string {
  return legacyChecklistItems.find((item) => item.key === key)?.label ?? key;
}

/** What an event's detail text shows. */
export function HistoryDetail({ action, detail }: { action: string; detail: string }): ReactNode {
  if (damageActions.has(action)) {
    const parsed = parseJson(detail);
    if (!parsed.ok) return <p>Registro de alteração de avaria preservado.</p>;
    const record = isObject(parsed.value) && isObject(parsed.value.after) ? parsed.value.after : parsed.value;
    return (
      <div className="history-detail">
        {isObject(record) && record.region !== undefined && (
          <p>
            {damagePlace({ body_panel_code: text(record.body_panel_code) || null, region: text(record.region) })} · {text(record.kind)} ·{" "}
            {severityText(text(record.severity))}
            <br />
            {text(record.description)}
          </p>
        )}
        <details>
          <summary>Identificadores e valores registrados</summary>
          <pre>{JSON.stringify(parsed.value, null, 2)}</pre>
        </details>
      </div>
    );
  }
  if (action === "photo_removed") return <p>Fotografia retirada do relatório. Arquivo interno preservado.</p>;
  const parsed = parseJson(detail);
  if (!parsed.ok || !isObject(parsed.value)) return <p className="history-text">{detail}</p>;
  const record = parsed.value;
  if (action === "photo_added") return <p>{`${text(record.region)} · ${text(record.caption) || "Sem legenda"}`}</p>;
  const photos = list(record.photos);
  return (
    <div className="history-detail">
      <p>
        <strong>Data da vistoria:</strong> {localDateTime(text(record.inspected_at)) || "Não informada"}
      </p>
      <p>
        <strong>Responsável:</strong> {text(record.responsible) || "Não informado"} · <strong>Quilometragem:</strong>{" "}
        {text(record.mileage) || "Não informada"} · <strong>Combustível:</strong> {text(record.fuel) || "Não informado"}
      </p>
      <p>
        <strong>Observações:</strong> {text(record.notes) || "Nenhuma"}
      </p>
      <ul>
        {list(record.checklist).map((item, index) => (
          <li key={index}>
            {checklistLabel(text(item.item_key))}: {labelOf(checklistStateLabels, text(item.state))}
            {text(item.notes) ? ` · ${text(item.notes)}` : ""}
          </li>
        ))}
      </ul>
      {list(record.damages).map((damage, index) => (
        <p key={index}>
          <strong>
            Avaria {index + 1}: {damagePlace({ body_panel_code: text(damage.body_panel_code) || null, region: text(damage.region) })} /{" "}
            {text(damage.kind)}.
          </strong>{" "}
          {text(damage.description)}
          {text(damage.notes) ? ` · ${text(damage.notes)}` : ""}
        </p>
      ))}
      <p>
        <strong>Fotografias nesta revisão:</strong> {photos.length}
      </p>
      {photos.map((photo, index) => (
        <p key={index}>
          Foto {index + 1}: {text(photo.region)} · {text(photo.caption) || "Sem legenda"}
        </p>
      ))}
    </div>
  );
}

export function HistoryTab({ history }: { history: readonly HistoryEntry[] }) {
  return (
    <section className="inspection-history" aria-label="Histórico rastreável">
      <h3>Histórico rastreável</h3>
      <p className="muted">Cada salvamento guarda os dados daquela revisão. Fotos removidas são preservadas no armazenamento interno.</p>
      {history.length === 0 ? (
        <p className="muted">Salve o primeiro rascunho para iniciar o histórico.</p>
      ) : (
        <ol className="history-list">
          {history.map((event) => (
            <li key={event.sequence}>
              <strong>{labelOf(actionLabels, event.action)}</strong>
              <small>
                {event.created_at ? localDateTime(event.created_at) : "—"} · {event.actor}
              </small>
              {event.detail !== "" && (
                <details>
                  <summary>Consultar registro da alteração</summary>
                  <HistoryDetail action={event.action} detail={event.detail} />
                </details>
              )}
            </li>
          ))}
        </ol>
      )}
    </section>
  );
}
