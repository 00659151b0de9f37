// The card "Segurança e recuperação" of "Minha oficina": the local data check, complete backups
// and the preparation of a restore. All the work is the core's; the card runs one action at a
// time, tells the shell while it runs and whether a restore is prepared, and shows every refusal
// as the core wrote it.
import { Archive, ShieldCheck } from "lucide-react";
import { useCallback, useEffect, useReducer, useRef } from "react";
import { Button } from "../../kit";
import { errorText } from "../../lib/errors";
import { useOperation } from "../../lib/useOperation";
import { maintenanceApi } from "./api";
import {
  formatDateTime,
  initialPanel,
  panelReducer,
  photosLine,
  tableCountsLine,
  workingText,
  type BackupSummary,
  type CheckReport,
  type MaintenanceStatus,
  type PanelAction,
  type RestoreStatus,
  type Selection,
} from "./maintenance";
import { RestoreDialog } from "./RestoreDialog";
import "./maintenance.css";

export interface MaintenancePanelProps {
  /** The workspace is loaded and no reload of it runs. */
  canUse: boolean;
  /**
   * The workspace was refused because a restore is prepared (after a reload of the page): the
   * status is read all the same, so that the preparation can be cancelled or applied from here.
   */
  restoreRefused?: boolean;
  onBusy: (busy: boolean) => void;
  onPending: (pending: boolean) => void;
}

export function MaintenancePanel({ canUse, restoreRefused = false, onBusy, onPending }: MaintenancePanelProps) {
  const [state, dispatch] = useReducer(panelReducer, initialPanel);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  // A dispatch that no longer reaches a panel that left the screen.
  const apply = useCallback((action: PanelAction) => {
    if (mounted.current) dispatch(action);
  }, []);

  const readsStatus = canUse || restoreRefused;
  useEffect(() => {
    if (!readsStatus) return;
    let current = true;
    maintenanceApi
      .status<MaintenanceStatus>()
      .then((status) => {
        if (!current || !mounted.current) return;
        dispatch({ type: "status", status });
        onPending(status.pending);
      })
      .catch((failure: unknown) => {
        if (current && mounted.current) dispatch({ type: "refused", error: errorText(failure) });
      });
    return () => {
      current = false;
    };
  }, [readsStatus, onPending]);

  // One action at a time; its end clears the shell's busy flag even after the panel left.
  const run = useOperation({
    setBusy: (busy) => {
      apply({ type: busy ? "start" : "end" });
      onBusy(busy);
    },
    fail: (error) => apply({ type: "refused", error }),
  });

  const backup = () =>
    run(async () => apply({ type: "backedUp", summary: await maintenanceApi.backup<BackupSummary>() }));
  const check = () => run(async () => apply({ type: "checked", report: await maintenanceApi.check<CheckReport>() }));
  const select = () =>
    run(async () => {
      apply({ type: "selecting" });
      apply({ type: "selected", selection: await maintenanceApi.select<Selection>() });
    });
  const prepare = () => {
    const { selection, confirmation, confirmedOther } = state;
    if (!selection) return;
    void run(async () => {
      const restore = await maintenanceApi.prepare<RestoreStatus | null>({
        selection_token: selection.selection_token,
        confirmation,
        allow_other_installation: confirmedOther,
      });
      apply({ type: "prepared", restore });
      if (restore) onPending(true);
    });
  };
  const cancel = () =>
    run(async () => {
      await maintenanceApi.cancel();
      apply({ type: "cancelled" });
      onPending(false);
    });
  // The core ends the process; the card stays busy until then.
  const close = () =>
    run(async () => {
      await maintenanceApi.close();
      await new Promise<never>(() => {});
    });

  const { status, busy, error, notice, report, summary, prepared } = state;
  const pending = status?.pending ?? false;
  const actionsEnabled = canUse && status !== null && !busy;

  return (
    <section className="card safety-card" aria-labelledby="safety-title" aria-busy={busy}>
      <div className="safety-title">
        <ShieldCheck size={23} aria-hidden="true" />
        <div>
          <p className="eyebrow">SEUS DADOS</p>
          <h2 id="safety-title">Segurança e recuperação</h2>
        </div>
      </div>
      <p>
        Backup completo do banco, configurações e de toda a pasta de fotografias, com miniaturas. A cópia é conferida por
        restauração em um ambiente temporário.
      </p>
      <p className="muted">
        Escolha uma pasta fora da instalação e das pastas de dados do aplicativo. Guarde uma cópia também em outra unidade. PDFs exportados em
        outras pastas precisam de cópia separada.
      </p>
      {status ? (
        <p className="muted">
          {"VELNO Vezivud " + status.app_version + " · SQLite " + status.sqlite_version + " · esquema " + status.schema_version}
        </p>
      ) : null}
      {error ? (
        <p className="form-error" role="alert">
          {error}
        </p>
      ) : null}
      {busy ? <p role="status">{workingText}</p> : notice ? <p role="status">{notice}</p> : null}
      {pending ? (
        <div className="safety-warning" role="status">
          <strong>Restauração preparada</strong>
          <p>
            Os dados ativos ainda não foram substituídos. Feche por aqui e abra o aplicativo novamente pelo lançador para
            aplicar a recuperação. Os módulos ficam bloqueados até concluir ou cancelar.
          </p>
          {prepared ? (
            <p>
              Backup de segurança do estado atual: <span className="database-path">{prepared.safety_backup}</span>
            </p>
          ) : null}
          <div className="safety-actions">
            {/* Just prepared: the dialog's opener is gone, and closing is the next step. */}
            <Button type="button" autoFocus={prepared !== null} disabled={busy} onClick={() => void close()}>
              Fechar para restaurar
            </Button>
            <Button type="button" variant="outline" disabled={busy} onClick={() => void cancel()}>
              Cancelar preparação
            </Button>
          </div>
        </div>
      ) : (
        <div className="safety-actions">
          <Button type="button" disabled={!actionsEnabled} onClick={() => void backup()}>
            <Archive size={16} aria-hidden="true" />
            Criar backup completo
          </Button>
          <Button type="button" variant="outline" disabled={!actionsEnabled} onClick={() => void check()}>
            Verificar dados locais
          </Button>
          <Button type="button" variant="ghost" disabled={!actionsEnabled} onClick={() => void select()}>
            Selecionar backup para restaurar
          </Button>
        </div>
      )}
      {report ? (
        <div className="safety-result">
          <strong>{"Última verificação: " + formatDateTime(report.checked_at)}</strong>
          <p>
            {"Integridade: " +
              report.integrity +
              " · violações de chaves estrangeiras: " +
              report.foreign_key_violations +
              " · fotos referenciadas: " +
              report.referenced_photos +
              " · arquivos de mídia: " +
              report.media_files}
          </p>
        </div>
      ) : null}
      {summary ? (
        <div className="safety-result">
          <strong>{"Backup de " + formatDateTime(summary.manifest.created_at)}</strong>
          <p className="database-path">{summary.directory}</p>
          <p>{tableCountsLine(summary.manifest.state.tables)}</p>
          <p>{photosLine(summary.manifest)}</p>
          <details>
            <summary>SHA-256 do manifesto</summary>
            <code className="database-path">{summary.manifest_sha256}</code>
          </details>
        </div>
      ) : null}
      <RestoreDialog state={state} dispatch={dispatch} onPrepare={prepare} />
    </section>
  );
}
