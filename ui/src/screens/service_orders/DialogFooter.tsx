// The end of every change dialog of the order record: why saving is off, the error text, the
// held request after a lost answer, and the buttons.
import type { ReactNode } from "react";
import { Button } from "../../kit";

export const operatorHint = "Selecione o funcionário que registra a operação no cabeçalho da ficha.";

export function DialogFooter({
  busy,
  hasOperator,
  error,
  submitLabel,
  submitDisabled = false,
  onClose,
}: {
  busy: boolean;
  hasOperator: boolean;
  error: string;
  submitLabel: ReactNode;
  submitDisabled?: boolean;
  onClose: () => void;
}) {
  return (
    <>
      {!hasOperator ? <p className="field-wide so-warning">{operatorHint}</p> : null}
      {error ? (
        <p className="form-error field-wide" role="alert">
          {error}
        </p>
      ) : null}
      <div className="form-footer field-wide">
        <Button type="button" variant="outline" disabled={busy} onClick={onClose}>
          Cancelar
        </Button>
        <Button type="submit" disabled={busy || !hasOperator || submitDisabled}>
          {submitLabel}
        </Button>
      </div>
    </>
  );
}
