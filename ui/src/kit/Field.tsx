// A labelled form field. The control comes from a function of the generated id, so the label
// names the control whatever kind it is.
import { useId, type ReactNode } from "react";
import { cn } from "./cn";

export interface FieldProps {
  label: ReactNode;
  error?: string;
  required?: boolean;
  wide?: boolean;
  children: (id: string) => ReactNode;
}

export function Field({ label, error, required = false, wide = false, children }: FieldProps) {
  const id = useId();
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
      {error ? (
        <p className="field-error" role="alert">
          {error}
        </p>
      ) : null}
    </div>
  );
}
