// A local date-time field for a zone with clock changes: a repeated hour (the clock set back)
// asks which offset is meant, an hour that does not exist (the clock set forward) is said so.
import type { ReactNode } from "react";
import { localCandidates } from "../lib/dates";
import { Field } from "./Field";
import { FormattedInput } from "./FormattedInput";
import type { Refusal } from "./refusal";

/** The offset part of a candidate ("2026-11-01T01:30:00-04:00" → "-04:00"). */
const offsetOf = (candidate: string) => candidate.slice(19);

export interface LocalTimeFieldProps {
  label: string;
  value: string;
  /** The chosen candidate for a repeated hour, "" while none is chosen. */
  choice: string;
  disabled: boolean;
  onChange: (value: string, choice: string) => void;
  /** The screen's sentence for an hour that does not exist in the zone. */
  skippedSentence: string;
  /** Wraps the fields in one element of this class; without it they stand in the parent's layout. */
  className?: string;
  /** The form's refusal and this field's name in it: a refusal of the date and time stands here. */
  refusal?: Refusal;
  field?: string;
}

/** A whole local date-time in stored order, real or not: what the user finished typing. */
const wholeDateTime = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}$/;

export function LocalTimeField({ label, value, choice, disabled, onChange, skippedSentence, className, refusal, field }: LocalTimeFieldProps) {
  const candidates = localCandidates(value);
  // One message per field: once the form refused the field, its refusal stands alone.
  const refused = refusal && field !== undefined ? refusal.messageOf(field) !== undefined : false;
  // A whole date and time that names no moment here is said at once, under the field it belongs
  // to and with its mark, as the form's refusal would be.
  const skipped = wholeDateTime.test(value) && candidates.length === 0 && !refused;
  const fields: ReactNode = (
    <>
      <Field label={label} required refusal={refusal} field={field}>
        {(id) => (
          <>
            <FormattedInput
              kind="datetime"
              id={id}
              value={value}
              required
              disabled={disabled}
              {...(skipped ? { "aria-invalid": true, "aria-describedby": `${id}-skipped` } : {})}
              {...(refusal && field !== undefined ? refusal.control(field) : {})}
              onChange={(typed) => onChange(typed, "")}
            />
            {skipped ? (
              <p className="field-error" role="alert" id={`${id}-skipped`}>
                {skippedSentence}
              </p>
            ) : null}
          </>
        )}
      </Field>
      {candidates.length > 1 ? (
        <Field label={`${label}: escolher fuso do horário repetido`} required>
          {(id) => (
            <select id={id} value={choice} required disabled={disabled} onChange={(event) => onChange(value, event.target.value)}>
              <option value="">Selecione o offset</option>
              {candidates.map((candidate) => (
                <option key={candidate} value={candidate}>
                  {offsetOf(candidate)}
                </option>
              ))}
            </select>
          )}
        </Field>
      ) : null}
    </>
  );
  return className ? <div className={className}>{fields}</div> : fields;
}
