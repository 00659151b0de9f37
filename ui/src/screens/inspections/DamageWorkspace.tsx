// The "Avarias" tab: the body-panel map beside the damages of the selected panel (or all), the
// damage editor with its photo links, and the removal confirmation. It changes only the draft.
import { Images, Pencil, Plus, Trash2, ZoomIn } from "lucide-react";
import { useState } from "react";
import { AppDialog, Button, DialogCancel, Field, LabelOptions } from "../../kit";
import { errorText } from "../../lib/errors";
import { useEditedSinceOpen } from "../../lib/unsavedEdits";
import { applyDamage, newDamage, photoLabel, removeDamage, type DraftLists } from "./damageEdits";
import { damageKinds, inspectionRegions, type DamageEntry, type PhotoEntry } from "./inspectionModel";
import { VehicleDamageMap } from "./VehicleDamageMap";
import { damagePlace, findPanel, severityLabels, severityText, vehiclePanels } from "./vehiclePanels";

export interface DamageWorkspaceProps {
  damages: DamageEntry[];
  photos: PhotoEntry[];
  readOnly: boolean;
  busy: boolean;
  onChange: (lists: DraftLists) => void;
  onShowPhoto: (photoId: string) => void;
  onGoToPhotos: () => void;
}

export function DamageWorkspace({ damages, photos, readOnly, busy, onChange, onShowPhoto, onGoToPhotos }: DamageWorkspaceProps) {
  const [selected, setSelected] = useState<string | null>(null);
  const [editing, setEditing] = useState<DamageEntry | null>(null);
  const [ticked, setTicked] = useState<Set<string>>(new Set());
  const [editorError, setEditorError] = useState("");
  const [removing, setRemoving] = useState<DamageEntry | null>(null);
  const editedDamage = useEditedSinceOpen(editing ? { editing, ticked: [...ticked] } : null);

  const selectedPanel = findPanel(selected);
  const shown = selected ? damages.filter((damage) => damage.body_panel_code === selected) : damages;
  const legacy = damages.filter((damage) => !findPanel(damage.body_panel_code)).length;

  const openEditor = (damage: DamageEntry) => {
    setEditing({ ...damage });
    setTicked(new Set(photos.filter((photo) => photo.damage_id === damage.id).map((photo) => photo.id)));
    setSelected(findPanel(damage.body_panel_code)?.code ?? null);
    setEditorError("");
  };

  const apply = () => {
    if (!editing) return;
    try {
      onChange(applyDamage({ damages, photos }, editing, ticked));
      setEditing(null);
    } catch (failure) {
      setEditorError(errorText(failure));
    }
  };

  const editField = (patch: Partial<DamageEntry>) => setEditing((current) => (current ? { ...current, ...patch } : current));
  const editorDisabled = busy || readOnly;

  return (
    <div className="damage-workspace">
      <VehicleDamageMap damages={damages} selected={selected} onSelect={setSelected} />
      <section className="card damage-list" aria-label="Avarias do registro">
        <div className="damage-list-heading">
          <h3>{selectedPanel?.label ?? "Todas as avarias"}</h3>
          <div className="damage-list-actions">
            <Button type="button" variant="outline" size="sm" onClick={() => setSelected(null)}>
              Todas as avarias
            </Button>
            {!readOnly && (
              <Button type="button" size="sm" disabled={busy || damages.length >= 50} onClick={() => openEditor(newDamage(selected))}>
                <Plus size={14} aria-hidden="true" />
                Adicionar avaria
              </Button>
            )}
          </div>
        </div>
        {!readOnly && (
          <p className="notice">O mapa reflete o rascunho atual. Após aplicar as alterações, use Salvar rascunho para gravar no SQLite.</p>
        )}
        {legacy > 0 && (
          <p className="inspection-warning">
            {legacy} avaria(s) sem peça detalhada. A região histórica foi preservada e não é atribuída automaticamente a uma peça.{" "}
            {selected && (
              <Button type="button" variant="ghost" size="sm" onClick={() => setSelected(null)}>
                Ver avarias legadas
              </Button>
            )}
          </p>
        )}
        {shown.length === 0 ? (
          <p className="muted damage-empty">
            Nenhuma avaria registrada{selected ? " nesta peça" : ""}. Isso não significa peça inspecionada ou íntegra.
          </p>
        ) : (
          <ul className="damage-cards">
            {shown.map((damage) => {
              const place = damagePlace(damage);
              const linked = photos.map((photo, index) => ({ photo, index })).filter(({ photo }) => photo.damage_id === damage.id);
              return (
                <li key={damage.id} className={damage.body_panel_code && damage.body_panel_code === selected ? "damage-card is-selected" : "damage-card"}>
                  <button
                    type="button"
                    className="damage-summary"
                    onClick={() => setSelected(findPanel(damage.body_panel_code)?.code ?? null)}
                  >
                    <strong>{place}</strong>
                    <span>
                      {damage.kind} · {severityText(damage.severity)}
                    </span>
                    <span>{damage.description}</span>
                    <small>{linked.length} fotografia(s) vinculada(s)</small>
                  </button>
                  {!findPanel(damage.body_panel_code) && <small className="muted">Sem peça detalhada · região histórica: {damage.region}</small>}
                  {damage.notes && <p className="damage-notes">{damage.notes}</p>}
                  {!readOnly && (
                    <div className="damage-card-actions">
                      <Button type="button" variant="outline" size="sm" disabled={busy} onClick={() => openEditor(damage)}>
                        <Pencil size={13} aria-hidden="true" />
                        Editar avaria
                      </Button>
                      <Button type="button" variant="ghost" size="sm" disabled={busy} onClick={() => setRemoving(damage)}>
                        <Trash2 size={13} aria-hidden="true" />
                        Remover avaria
                      </Button>
                    </div>
                  )}
                  {linked.map(({ photo, index }, k) => (
                    <div key={photo.id} className="damage-photo-line">
                      <span>{photoLabel(photo, index)}</span>
                      <Button
                        type="button"
                        variant="ghost"
                        size="sm"
                        disabled={busy}
                        aria-label={`Ampliar foto vinculada ${k + 1} de ${place}`}
                        onClick={() => onShowPhoto(photo.id)}
                      >
                        <ZoomIn size={13} aria-hidden="true" />
                        Ampliar foto
                      </Button>
                    </div>
                  ))}
                  {linked.length > 0 && (
                    <Button type="button" variant="ghost" size="sm" onClick={onGoToPhotos}>
                      <Images size={13} aria-hidden="true" />
                      Ir para Fotografias
                    </Button>
                  )}
                </li>
              );
            })}
          </ul>
        )}
      </section>

      <AppDialog
        open={editing !== null}
        onOpenChange={(open) => !open && setEditing(null)}
        busy={busy}
        dirty={editedDamage}
        eyebrow="VISTORIA"
        closeLabel="Fechar avaria"
        title={editing && damages.some((damage) => damage.id === editing.id) ? "Editar avaria" : "Nova avaria"}
        description="A peça é opcional. Região histórica preservada, gravidade informada pela oficina, sem inferência automática."
      >
        {editing && (
          <div className="damage-editor">
            <div className="form-grid">
              <Field label="Peça detalhada" wide>
                {(id) => (
                  <select
                    id={id}
                    value={editing.body_panel_code ?? ""}
                    disabled={editorDisabled}
                    onChange={(event) => {
                      const code = event.target.value || null;
                      editField({ body_panel_code: code });
                      setSelected(code);
                    }}
                  >
                    <option value="">Sem peça detalhada / região textual</option>
                    {vehiclePanels.map((panel) => (
                      <option key={panel.code} value={panel.code}>
                        {panel.label}
                      </option>
                    ))}
                  </select>
                )}
              </Field>
              <Field label="Região do veículo">
                {(id) => (
                  <select id={id} value={editing.region} disabled={editorDisabled} onChange={(event) => editField({ region: event.target.value })}>
                    {inspectionRegions.map((region) => (
                      <option key={region}>{region}</option>
                    ))}
                  </select>
                )}
              </Field>
              <Field label="Tipo de dano">
                {(id) => (
                  <select id={id} value={editing.kind} disabled={editorDisabled} onChange={(event) => editField({ kind: event.target.value })}>
                    {damageKinds.map((kind) => (
                      <option key={kind}>{kind}</option>
                    ))}
                  </select>
                )}
              </Field>
              <Field label="Gravidade (opcional)">
                {(id) => (
                  <select
                    id={id}
                    value={editing.severity ?? ""}
                    disabled={editorDisabled}
                    onChange={(event) => editField({ severity: event.target.value || null })}
                  >
                    <option value="">Não informada</option>
                    <LabelOptions labels={severityLabels} />
                  </select>
                )}
              </Field>
              <Field label="Descrição" required wide>
                {(id) => (
                  <textarea
                    id={id}
                    rows={3}
                    maxLength={1000}
                    value={editing.description}
                    disabled={editorDisabled}
                    onChange={(event) => editField({ description: event.target.value })}
                  />
                )}
              </Field>
              <Field label="Observações" wide>
                {(id) => (
                  <textarea
                    id={id}
                    rows={2}
                    maxLength={1000}
                    value={editing.notes}
                    disabled={editorDisabled}
                    onChange={(event) => editField({ notes: event.target.value })}
                  />
                )}
              </Field>
            </div>
            <fieldset className="damage-editor-photos">
              <legend>Fotografias já anexadas</legend>
              <p className="muted">
                Marcar uma foto vinculada a outra avaria substitui esse vínculo no rascunho. Nenhum arquivo será apagado.
              </p>
              {photos.length === 0 ? (
                <p className="muted">Nenhuma foto anexada. Use a aba Fotografias para importar.</p>
              ) : (
                photos.map((photo, index) => (
                  <label key={photo.id} className="damage-editor-photo">
                    <input
                      type="checkbox"
                      checked={ticked.has(photo.id)}
                      disabled={editorDisabled}
                      onChange={(event) => {
                        const next = new Set(ticked);
                        if (event.target.checked) next.add(photo.id);
                        else next.delete(photo.id);
                        setTicked(next);
                      }}
                    />
                    {photoLabel(photo, index)}
                    {photo.damage_id && photo.damage_id !== editing.id ? " · vinculada a outra avaria" : ""}
                  </label>
                ))
              )}
            </fieldset>
            {editorError && (
              <p className="form-error" role="alert">
                {editorError}
              </p>
            )}
            <div className="form-footer">
              <DialogCancel disabled={busy}>Cancelar edição</DialogCancel>
              <Button type="button" disabled={editorDisabled} onClick={apply}>
                Aplicar avaria ao rascunho
              </Button>
            </div>
          </div>
        )}
      </AppDialog>

      <AppDialog
        open={removing !== null}
        onOpenChange={(open) => !open && setRemoving(null)}
        busy={busy}
        eyebrow="VISTORIA"
        closeLabel="Fechar confirmação"
        title="Remover avaria?"
        description="A avaria será removida logicamente ao salvar. Suas fotos ativas serão desvinculadas; os arquivos e o histórico serão preservados."
      >
        <div className="form-footer">
          <Button type="button" variant="outline" disabled={busy} onClick={() => setRemoving(null)}>
            Voltar
          </Button>
          <Button
            type="button"
            disabled={busy || readOnly}
            onClick={() => {
              if (removing) onChange(removeDamage({ damages, photos }, removing.id));
              setRemoving(null);
            }}
          >
            Confirmar remoção da avaria
          </Button>
        </div>
      </AppDialog>
    </div>
  );
}
