// Where the workshop's data lives, beside the settings forms.
import { HardDrive } from "lucide-react";
import type { Workspace } from "../registers/workspace";

export function StorageSummary({ workspace }: { workspace: Workspace | null }) {
  const pairs: Array<[string, string]> = [
    ["Armazenamento", "Este computador"],
    ["Versão do banco", workspace ? String(workspace.schema_version) : "Indisponível"],
    ["Sincronização", "Não implementada"],
    ["Arquivo SQLite", workspace ? workspace.database_path : "Não verificado: aplicativo nativo indisponível"],
  ];
  return (
    <section className="card storage-card" aria-labelledby="storage-title">
      <div className="card-body">
        <span className="storage-icon" aria-hidden="true">
          <HardDrive size={20} />
        </span>
        <h2 id="storage-title">Seu trabalho, salvo localmente</h2>
        <p className="card-text">
          Cadastros e configurações são armazenados no SQLite do aplicativo, sem precisar de internet.
        </p>
        <dl className="data-info pair-list">
          {pairs.map(([term, value]) => (
            <div key={term} className={term === "Arquivo SQLite" ? "pair-stacked" : undefined}>
              <dt>{term}</dt>
              <dd className={term === "Arquivo SQLite" && workspace ? "database-path" : undefined}>{value}</dd>
            </div>
          ))}
        </dl>
        <p className="storage-note">
          Nesta fase, os dados não são compartilhados entre computadores. Consulte o README para cópias de segurança.
        </p>
      </div>
    </section>
  );
}
