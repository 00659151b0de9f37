// "Identidade da oficina": the workshop's name, contacts, address and logo. The settings page
// saves it with save_workshop; the personalization wizard will embed it as its first step.
import { ImageUp, Store } from "lucide-react";
import { useEffect, useRef, useState, type ChangeEvent, type FormEvent } from "react";
import { Button, ErrorBox, Field } from "../../kit";
import { errorText } from "../../lib/errors";
import { hasUnsavedEdits } from "../../lib/unsavedEdits";
import { checkWorkshop, keptErrors, type FieldErrors, type WorkshopValues } from "../registers/recordRules";
import { decodesAsImage } from "./logoImage";

const logoTypes = ["image/png", "image/jpeg", "image/webp"];
const logoMaxBytes = 2_097_152;

interface WorkshopFormProps {
  initial: WorkshopValues;
  canSave: boolean;
  submitLabel?: string;
  /** Receives the checked values; a rejection is shown in the form's alert box. */
  onSave: (workshop: WorkshopValues) => Promise<void>;
  /** Told whether the form holds edits not yet saved (false again when it unmounts). */
  onDirty?: (dirty: boolean) => void;
  /** Receives every edit as it is typed (the wizard keeps it as its draft). */
  onChange?: (workshop: WorkshopValues) => void;
  /** Told while a logo is read or a save runs. */
  onPending?: (pending: boolean) => void;
}

export function WorkshopForm({
  initial,
  canSave,
  submitLabel = "Salvar configurações",
  onSave,
  onDirty,
  onChange,
  onPending,
}: WorkshopFormProps) {
  const [values, setValues] = useState<WorkshopValues>(initial);
  const [errors, setErrors] = useState<FieldErrors<WorkshopValues>>({});
  const [alert, setAlert] = useState("");
  const [saved, setSaved] = useState(false);
  const [saving, setSaving] = useState(false);
  const [reading, setReading] = useState(false);
  // What the database holds: the form is dirty while its values differ from these.
  const [stored, setStored] = useState<WorkshopValues>(initial);
  const dirty = hasUnsavedEdits(stored, values);
  const fileInput = useRef<HTMLInputElement>(null);

  useEffect(() => {
    onDirty?.(dirty);
  }, [dirty, onDirty]);
  useEffect(() => () => onDirty?.(false), [onDirty]);
  useEffect(() => {
    onPending?.(saving || reading);
  }, [saving, reading, onPending]);
  useEffect(() => () => onPending?.(false), [onPending]);

  // The latest value, also for a logo whose reading ends after further typing.
  const latest = useRef(values);
  latest.current = values;

  function change(patch: Partial<WorkshopValues>) {
    const next = { ...latest.current, ...patch };
    latest.current = next;
    setValues(next);
    setErrors((current) => keptErrors(current, patch));
    onChange?.(next);
    setSaved(false);
  }

  function chooseLogo(event: ChangeEvent<HTMLInputElement>) {
    const file = event.target.files?.[0];
    event.target.value = "";
    if (!file) return;
    if (!logoTypes.includes(file.type) || file.size > logoMaxBytes) {
      setAlert("Use uma imagem PNG, JPEG ou WebP de até 2 MB.");
      return;
    }
    setAlert("");
    setReading(true);
    const reader = new FileReader();
    reader.onload = async () => {
      const logo = typeof reader.result === "string" && (await decodesAsImage(reader.result)) ? reader.result : null;
      setReading(false);
      if (logo) change({ logo });
      else setAlert("Não foi possível ler a imagem.");
    };
    reader.onerror = () => {
      setReading(false);
      setAlert("Não foi possível ler a imagem.");
    };
    reader.readAsDataURL(file);
  }

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (saving || reading || !canSave) return;
    const checked = checkWorkshop(values);
    if (!checked.ok) {
      const { logo, ...fieldErrors } = checked.errors;
      setErrors(fieldErrors);
      setAlert(logo ?? "");
      return;
    }
    setErrors({});
    setAlert("");
    setSaving(true);
    const sent = latest.current;
    try {
      await onSave(checked.record);
      // The fields stay editable while the save runs: what was typed meanwhile is newer than
      // what was saved, so it stays in the form, unsaved.
      if (latest.current !== sent) return;
      change(checked.record);
      setStored(checked.record);
      setSaved(true);
    } catch (failure) {
      setAlert(errorText(failure));
    } finally {
      setSaving(false);
    }
  }

  const text = (field: "name" | "phone" | "email", label: string, max: number, options: { required?: boolean; wide?: boolean; type?: string } = {}) => (
    <Field label={label} required={options.required} wide={options.wide} error={errors[field]}>
      {(id) => (
        <input
          id={id}
          type={options.type ?? "text"}
          maxLength={max}
          value={values[field]}
          aria-invalid={errors[field] ? true : undefined}
          onChange={(event) => change({ [field]: event.target.value })}
        />
      )}
    </Field>
  );

  return (
    <section className="card" aria-labelledby="workshop-form-title">
      <div className="card-title">
        <div>
          <h2 id="workshop-form-title">Identidade da oficina</h2>
          <p className="card-subtitle">Essas informações ficam salvas neste computador.</p>
        </div>
      </div>
      <form className="workshop-form card-body" onSubmit={submit} noValidate>
        {alert ? <ErrorBox>{alert}</ErrorBox> : null}
        <div className="logo-area">
          <div className="logo-preview">
            {values.logo ? <img src={values.logo} alt="Logo da oficina" /> : <Store size={30} strokeWidth={1.5} aria-hidden="true" />}
          </div>
          <div className="logo-actions">
            <label className="upload-label">
              <ImageUp size={15} aria-hidden="true" />
              {reading ? "Lendo imagem…" : "Selecionar logo"}
              <input
                ref={fileInput}
                className="sr-only"
                type="file"
                accept="image/png,image/jpeg,image/webp"
                disabled={reading}
                onChange={chooseLogo}
              />
            </label>
            <p className="logo-hint">PNG, JPEG ou WebP. Até 2 MB.</p>
            {values.logo ? (
              <Button type="button" variant="ghost" size="sm" onClick={() => change({ logo: null })}>
                Remover logo
              </Button>
            ) : null}
          </div>
        </div>
        <div className="form-grid">
          {text("name", "Nome da oficina", 120, { required: true, wide: true })}
          {text("phone", "Telefone com DDD", 30, { type: "tel" })}
          {text("email", "E-mail de contato", 160, { type: "email" })}
          <Field label="Endereço completo" wide error={errors.address}>
            {(id) => (
              <textarea
                id={id}
                rows={3}
                maxLength={500}
                value={values.address}
                aria-invalid={errors.address ? true : undefined}
                onChange={(event) => change({ address: event.target.value })}
              />
            )}
          </Field>
        </div>
        {saved ? (
          <p className="form-success" role="status">
            Configurações salvas no banco local.
          </p>
        ) : null}
        <div className="form-footer">
          <span className="form-note">Identidade VELNO Digital</span>
          <Button type="submit" disabled={saving || reading || !canSave}>
            {saving ? "Salvando…" : submitLabel}
          </Button>
        </div>
      </form>
    </section>
  );
}
