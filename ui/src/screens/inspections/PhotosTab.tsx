// The "Fotografias" tab: importing files, the photo cards with their thumbnails (read two at a
// time), each photo's region, caption, damage link and order, and the buttons to enlarge or
// remove one. Import and removal are commands; the rest are draft edits. While files are imported,
// each one not yet copied waits on the strip as a card of its own.
import { ArrowUp, Camera, Trash2 } from "lucide-react";
import { useEffect, useState } from "react";
import { Button, Field } from "../../kit";
import { errorText } from "../../lib/errors";
import { readThumbnail } from "./api";
import { inspectionRegions, type DamageEntry, type PhotoEntry } from "./inspectionModel";

/** Files being imported, in order; the first `done` are already copied. */
export interface PhotoImport {
  names: string[];
  done: number;
}

export interface PhotosTabProps {
  importing: PhotoImport | null;
  photos: PhotoEntry[];
  damages: DamageEntry[];
  locked: boolean;
  busy: boolean;
  dirty: boolean;
  canImport: boolean;
  newRegion: string;
  newDamage: string;
  onNewRegion: (region: string) => void;
  onNewDamage: (damageId: string) => void;
  onImport: (files: File[]) => void;
  onChange: (photos: PhotoEntry[]) => void;
  onEnlarge: (photoId: string) => void;
  onRemove: (photoId: string) => void;
}

/** Photos in display order: by position, equal positions keeping form order. */
export function photosInOrder(photos: readonly PhotoEntry[]): PhotoEntry[] {
  return [...photos].sort((a, b) => a.position - b.position);
}

/** The photo at `index` of the display order swapped with the one before it, positions renumbered from 0. */
export function movePhotoUp(photos: readonly PhotoEntry[], index: number): PhotoEntry[] {
  const ordered = photosInOrder(photos);
  if (index > 0 && index < ordered.length) [ordered[index - 1], ordered[index]] = [ordered[index]!, ordered[index - 1]!];
  return ordered.map((photo, position) => ({ ...photo, position }));
}

const damageOption = (damage: DamageEntry, index: number) => `Avaria ${index + 1} · ${damage.region}`;

export function PhotosTab(props: PhotosTabProps) {
  const { photos, damages, locked, busy, importing } = props;
  const ordered = photosInOrder(photos);
  const edit = (id: string, patch: Partial<PhotoEntry>) =>
    props.onChange(photos.map((photo) => (photo.id === id ? { ...photo, ...patch } : photo)));

  return (
    <div className="inspection-photos">
      {!locked && (
        <div className="card photo-import">
          <p>PNG, JPEG ou WebP · até 10 MB e 32 megapixels por foto · até 30 fotos. As alterações serão salvas antes da importação.</p>
          <div className="photo-import-fields">
            <Field label="Região das novas fotos">
              {(id) => (
                <select id={id} value={props.newRegion} disabled={busy} onChange={(event) => props.onNewRegion(event.target.value)}>
                  {inspectionRegions.map((region) => (
                    <option key={region}>{region}</option>
                  ))}
                </select>
              )}
            </Field>
            <Field label="Avaria das novas fotos">
              {(id) => (
                <select id={id} value={props.newDamage} disabled={busy} onChange={(event) => props.onNewDamage(event.target.value)}>
                  <option value="">Sem vínculo com avaria</option>
                  {damages.map((damage, index) => (
                    <option key={damage.id} value={damage.id}>
                      {damageOption(damage, index)}
                    </option>
                  ))}
                </select>
              )}
            </Field>
            <label className={`button button-primary photo-picker${busy || !props.canImport ? " is-disabled" : ""}`}>
              <Camera size={16} aria-hidden="true" />
              Selecionar fotografias
              <input
                type="file"
                className="sr-only"
                accept="image/png,image/jpeg,image/webp"
                multiple
                disabled={busy || !props.canImport}
                onChange={(event) => {
                  const files = Array.from(event.target.files ?? []);
                  event.target.value = "";
                  props.onImport(files);
                }}
              />
            </label>
          </div>
        </div>
      )}
      {importing && (
        <div className="photo-import-status" role="status">
          <span>
            Importando foto {Math.min(importing.done + 1, importing.names.length)} de {importing.names.length}…
          </span>
          <progress max={importing.names.length} value={importing.done} aria-label="Fotos importadas" />
        </div>
      )}
      {ordered.length === 0 && !importing ? (
        <p className="muted photo-empty">Nenhuma fotografia anexada.</p>
      ) : (
        <ul className="photo-grid">
          {ordered.map((photo, index) => {
            const n = index + 1;
            return (
              <li key={photo.id} className="card photo-card">
                <Thumbnail photoId={photo.id} onEnlarge={() => props.onEnlarge(photo.id)} busy={busy} />
                <div className="photo-fields">
                  <Field label={`Região da foto ${n}`}>
                    {(id) => (
                      <select id={id} value={photo.region} disabled={busy || locked} onChange={(event) => edit(photo.id, { region: event.target.value })}>
                        {inspectionRegions.map((region) => (
                          <option key={region}>{region}</option>
                        ))}
                      </select>
                    )}
                  </Field>
                  <Field label={`Legenda da foto ${n}`}>
                    {(id) => (
                      <input
                        id={id}
                        maxLength={300}
                        value={photo.caption}
                        disabled={busy || locked}
                        onChange={(event) => edit(photo.id, { caption: event.target.value })}
                      />
                    )}
                  </Field>
                  <Field label={`Avaria da foto ${n}`}>
                    {(id) => (
                      <select
                        id={id}
                        value={photo.damage_id ?? ""}
                        disabled={busy || locked}
                        onChange={(event) => edit(photo.id, { damage_id: event.target.value || null })}
                      >
                        <option value="">Sem avaria vinculada</option>
                        {damages.map((damage, k) => (
                          <option key={damage.id} value={damage.id}>
                            {damageOption(damage, k)}
                          </option>
                        ))}
                      </select>
                    )}
                  </Field>
                </div>
                {!locked && (
                  <div className="photo-actions">
                    <Button type="button" variant="outline" size="sm" disabled={busy || index === 0} onClick={() => props.onChange(movePhotoUp(photos, index))}>
                      <ArrowUp size={13} aria-hidden="true" />
                      Mover para cima
                    </Button>
                    <Button type="button" variant="ghost" size="sm" disabled={busy || props.dirty} onClick={() => props.onRemove(photo.id)}>
                      <Trash2 size={13} aria-hidden="true" />
                      Remover foto
                    </Button>
                  </div>
                )}
              </li>
            );
          })}
          {importing?.names.slice(importing.done).map((name, waiting) => (
            <li key={`${importing.done + waiting}-${name}`} className="card photo-card photo-pending">
              <div className="photo-thumbnail">
                <span className="muted">{waiting === 0 ? "Copiando para o armazenamento local…" : "Na fila"}</span>
              </div>
              <p className="photo-pending-name" title={name}>
                {name}
              </p>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

/** A card's thumbnail, read once when the card is shown; an answer arriving after the card went is dropped. */
function Thumbnail({ photoId, busy, onEnlarge }: { photoId: string; busy: boolean; onEnlarge: () => void }) {
  const [url, setUrl] = useState<string | null>(null);
  const [failure, setFailure] = useState("");
  useEffect(() => {
    let shown = true;
    readThumbnail(photoId).then(
      (read) => shown && setUrl(read),
      (error: unknown) => shown && setFailure(errorText(error)),
    );
    return () => {
      shown = false;
    };
  }, [photoId]);
  return (
    <button type="button" className="photo-thumbnail" aria-label="Ampliar fotografia" disabled={url === null || busy} onClick={onEnlarge}>
      {url ? (
        <img src={url} alt="Miniatura da vistoria" />
      ) : (
        <span className={failure ? "form-error" : "muted"}>{failure || "Carregando miniatura…"}</span>
      )}
    </button>
  );
}
