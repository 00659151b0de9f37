// The restore dialog: what the chosen set holds, and the typed word (plus, for another
// installation's set, a ticked box) before "Preparar restauração". Open while a selection is
// held; closing it in any way discards the selection; while busy it cannot be closed.
import type { Dispatch } from "react";
import { AppDialog, Button } from "../../kit";
import { canPrepare, formatDateTime, photosLine, tableCountsLine, type PanelAction, type PanelState } from "./maintenance";

interface RestoreDialogProps {
  state: PanelState;
  dispatch: Dispatch<PanelAction>;
  onPrepare: () => void;
}

export function RestoreDialog({ state, dispatch, onPrepare }: RestoreDialogProps) {
  const { selection, busy, error, confirmation, confirmedOther } = state;
  const manifest = selection?.manifest;
  return (
    <AppDialog
      open={selection !== null}
      onOpenChange={(open) => {
        if (!open) dispatch({ type: "closeDialog" });
      }}
      title="Restaurar backup completo"
      description="Esta ação substitui o conjunto ativo. Não mescla registros. Primeiro será criado e validado um novo backup de segurança."
      eyebrow="RECUPERAÇÃO DE DADOS"
      closeLabel="Fechar recuperação"
      busy={busy}
    >
      {selection && manifest ? (
        <form
          className="safety-preview"
          noValidate
          onSubmit={(event) => {
            event.preventDefault();
            if (canPrepare(confirmation, selection.other_installation, confirmedOther, busy)) onPrepare();
          }}
        >
          <div>
            <strong>
              {"Origem: " +
                formatDateTime(manifest.created_at) +
                " · versão " +
                manifest.app_version +
                " · esquema " +
                manifest.state.schema_version}
            </strong>
            <p className="database-path">{selection.directory}</p>
          </div>
          <p>
            Identificação da instalação de origem: <span className="database-path">{manifest.installation_id}</span>
          </p>
          <p>{tableCountsLine(manifest.state.tables)}</p>
          <p>{photosLine(manifest)}</p>
          <p>
            Registros e fotos criados depois desse backup deixarão o conjunto ativo e serão preservados no novo backup de
            segurança. Na próxima etapa, escolha a pasta externa para guardá-lo.
          </p>
          {selection.other_installation ? (
            <label className="safety-warning">
              <input
                type="checkbox"
                checked={confirmedOther}
                disabled={busy}
                onChange={(event) => dispatch({ type: "confirmOther", value: event.target.checked })}
              />
              Confirmo que este backup vem de outra instalação e quero usar seus dados nesta oficina.
            </label>
          ) : null}
          <label className="safety-field">
            Digite RESTAURAR para confirmar
            <input
              type="text"
              autoComplete="off"
              value={confirmation}
              disabled={busy}
              onChange={(event) => dispatch({ type: "confirmation", text: event.target.value })}
            />
          </label>
          {error ? (
            <p className="form-error" role="alert">
              {error}
            </p>
          ) : null}
          <div className="form-footer">
            <Button type="button" variant="outline" disabled={busy} onClick={() => dispatch({ type: "closeDialog" })}>
              Voltar sem restaurar
            </Button>
            <Button type="submit" disabled={!canPrepare(confirmation, selection.other_installation, confirmedOther, busy)}>
              Preparar restauração
            </Button>
          </div>
        </form>
      ) : null}
    </AppDialog>
  );
}
