// A labelled form field. The control comes from a function of the generated id, so the label
// names the control whatever kind it is.
import { useId, type ReactNode } from "react";
import { cn } from "./cn";
import { refusalMessageId, type Refusal } from "./refusal";

export interface FieldProps {
  label: ReactNode;
  error?: string;
  required?: boolean;
  wide?: boolean;
  /** The form's refusal and this field's name in it: a refusal of the field stands here. */
  refusal?: Refusal;
  field?: string;
  children: (id: string) => ReactNode;
}

export function Field({ label, error, required = false, wide = false, refusal, field, children }: FieldProps) {
  const id = useId();
  const refused = refusal && field !== undefined ? refusal.messageOf(field) : undefined;
  const message = error || refused;
  return (
    <div className={cn("field", wide && "field-wide")}>
      <label htmlFor={id}>
        {label}
        {required && (
          <span className="required-mark" aria-hidden="true">
            {" *"}
          </span>
        )}
      </label>
      {children(id)}
      {message ? (
        <p className="field-error" role="alert" id={refused && refusal && field !== undefined ? refusalMessageId(refusal.scope, field) : undefined}>
          {message}
        </p>
      ) : null}
    </div>
  );
}
