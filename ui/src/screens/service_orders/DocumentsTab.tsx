// "Documentos": the order's A4 PDF, customer or internal version, saved through the core.
import { FileDown } from "lucide-react";
import { Button } from "../../kit";

export interface PdfOptions {
  internal: boolean;
  signatures: boolean;
}

export function DocumentsTab({
  options,
  busy,
  onOptions,
  onSave,
}: {
  options: PdfOptions;
  busy: boolean;
  onOptions: (options: PdfOptions) => void;
  onSave: () => void;
}) {
  return (
    <section className="card so-section">
      <div className="card-title">
        <h2>PDF da Ordem de Serviço</h2>
      </div>
      <div className="so-body">
        <p className="muted">Documento A4 gerado offline. Não contém custos internos, margens ou assinatura digital.</p>
        <label className="so-check">
          <input type="checkbox" checked={options.internal} onChange={(event) => onOptions({ ...options, internal: event.target.checked })} />
          Versão operacional interna (inclui notas das tarefas e histórico)
        </label>
        <label className="so-check">
          <input type="checkbox" checked={options.signatures} onChange={(event) => onOptions({ ...options, signatures: event.target.checked })} />
          Espaços para assinaturas manuais
        </label>
        <div>
          <Button type="button" disabled={busy} onClick={onSave}>
            <FileDown size={16} aria-hidden="true" />
            Salvar PDF offline
          </Button>
        </div>
      </div>
    </section>
  );
}
