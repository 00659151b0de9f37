// A local date-time field that lets the user pick the offset when the zone repeats that hour (a
// backward clock change), and says so when the hour does not exist, as the agenda form does.
import { Field } from "../../kit";
import { localCandidates } from "../../lib/dates";

/** The offset part of a candidate ("2026-11-01T01:30:00-04:00" → "-04:00"). */
const offsetOf = (candidate: string) => candidate.slice(19);

export function LocalInstantField({
  label,
  value,
  choice,
  disabled,
  onChange,
}: {
  label: string;
  value: string;
  choice: string;
  disabled: boolean;
  onChange: (value: string, choice: string) => void;
}) {
  const candidates = localCandidates(value);
  return (
    <>
      <Field label={label} required>
        {(id) => (
          <input
            id={id}
            type="datetime-local"
            value={value}
            required
            disabled={disabled}
            onChange={(event) => onChange(event.target.value, "")}
          />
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
      {value && candidates.length === 0 ? (
        <p className="field-error" role="alert">
          Horário inválido ou inexistente no fuso deste Windows.
        </p>
      ) : null}
    </>
  );
}
