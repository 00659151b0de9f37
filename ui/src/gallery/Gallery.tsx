// Every kit piece on one page, in its states, for review in a real browser.
import { Inbox, Plus, Save } from "lucide-react";
import { useState } from "react";
import {
  ActionHeader,
  AppDialog,
  Button,
  CountPill,
  EmptyState,
  ErrorBox,
  Field,
  LabelOptions,
  Loader,
  Notice,
  PersonCell,
  Plate,
  SearchSelect,
  SuccessBox,
  TableScroll,
} from "../kit";
import { formatBasisPoints, formatMoney, formatQuantity } from "../lib/decimal";
import { labelCatalog } from "../lib/labels";

const cities = [
  { value: "sp", label: "São Paulo" },
  { value: "rj", label: "Rio de Janeiro" },
  { value: "bh", label: "Belo Horizonte" },
  { value: "poa", label: "Porto Alegre" },
];

const rows = [
  { name: "Ana Beatriz Souza", phone: "(11) 98888-1234", plate: "ABC1D23", status: "in_progress", total: 1234567 },
  { name: "Carlos Eduardo Lima", phone: "(21) 97777-4321", plate: "XYZ9K87", status: "waiting_parts", total: -4550 },
  {
    name: "Oficina com um nome muito longo que precisa quebrar dentro da célula",
    phone: "atendimento.oficinacomumenderecodeemailmuitolongosemespacos@exemplodedominio.com.br",
    plate: "QWE4R56",
    status: "delivered",
    total: "123456789012345678901",
  },
];

export function Gallery() {
  const [city, setCity] = useState("sp");
  const [dialogOpen, setDialogOpen] = useState(false);
  const [busy, setBusy] = useState(false);
  const [notice, setNotice] = useState("Cliente salvo no banco local.");

  return (
    <main className="workarea">
      <div className="page-heading">
        <div>
          <p className="eyebrow">VELNO VEZIVUD / KIT</p>
          <h1>Galeria do kit</h1>
          <p>Botões, avisos, campos, seletores, tabelas e diálogos da interface.</p>
        </div>
        <Button type="button" onClick={() => setDialogOpen(true)}>
          <Plus size={16} aria-hidden="true" />
          Abrir diálogo
        </Button>
      </div>

      <Notice icon={<Loader />}>Abrindo banco local…</Notice>
      <ErrorBox connection actions={<Button type="button" variant="outline">Tentar novamente</Button>}>
        <strong>Não foi possível abrir os dados locais</strong>
        <div>Banco local indisponível. Reinicie o aplicativo.</div>
      </ErrorBox>
      {notice && <SuccessBox onDismiss={() => setNotice("")}>{notice}</SuccessBox>}

      <section className="card" aria-labelledby="buttons-title">
        <div className="card-title">
          <h2 id="buttons-title">Botões</h2>
          <CountPill>9</CountPill>
        </div>
        <div className="gallery-row">
          <Button type="button">Primário</Button>
          <Button type="button" variant="outline">Contorno</Button>
          <Button type="button" variant="ghost">Discreto</Button>
          <Button type="button" size="sm">Pequeno</Button>
          <Button type="button" variant="outline" size="sm">Pequeno contorno</Button>
          <Button type="button" size="icon" aria-label="Salvar">
            <Save size={16} aria-hidden="true" />
          </Button>
          <Button type="button" disabled>Desabilitado</Button>
          <Button type="button" variant="outline" disabled>Contorno desabilitado</Button>
          <Button asChild variant="ghost">
            <a href="#tabela">Link como botão</a>
          </Button>
        </div>
      </section>

      <section className="card gallery-card" aria-labelledby="form-title">
        <div className="card-title">
          <h2 id="form-title">Campos</h2>
        </div>
        <form className="gallery-body" noValidate onSubmit={(event) => event.preventDefault()}>
          <div className="form-grid">
            <Field label="Nome" required>
              {(id) => <input id={id} defaultValue="Ana Beatriz Souza" />}
            </Field>
            <Field label="Documento" error="Informe um CPF ou CNPJ válido.">
              {(id) => <input id={id} defaultValue="123" aria-invalid="true" />}
            </Field>
            <Field label="Cidade">
              {(id) => <SearchSelect id={id} label="Cidade" value={city} options={cities} onChange={setCity} onCreate={() => undefined} />}
            </Field>
            <Field label="Situação">
              {(id) => (
                <select id={id} defaultValue="open">
                  <LabelOptions labels={labelCatalog.order_status} />
                </select>
              )}
            </Field>
            <Field label="Observações" wide>
              {(id) => <textarea id={id} placeholder="Anotações internas" />}
            </Field>
          </div>
          <div className="form-footer">
            <span className="form-note">* Campos obrigatórios</span>
            <Button type="button" variant="outline">Cancelar</Button>
            <Button>Salvar</Button>
          </div>
        </form>
      </section>

      <section className="card gallery-card" id="tabela" aria-labelledby="table-title">
        <div className="card-title">
          <h2 id="table-title">Tabela</h2>
          <span className="muted">
            {formatQuantity(1234567)} un · conversão {formatBasisPoints(1234)}
          </span>
        </div>
        <TableScroll label="Clientes da galeria">
          <thead>
            <tr>
              <th>Cliente</th>
              <th>Placa</th>
              <th>Situação</th>
              <th>Total</th>
              <ActionHeader />
            </tr>
          </thead>
          <tbody>
            {rows.map((row) => (
              <tr key={row.plate}>
                <td>
                  <PersonCell name={row.name} detail={row.phone} />
                </td>
                <td>
                  <Plate>{row.plate}</Plate>
                </td>
                <td>
                  <strong>{labelCatalog.order_status[row.status as keyof typeof labelCatalog.order_status]}</strong>
                  <small>{row.status}</small>
                </td>
                <td>{formatMoney(row.total)}</td>
                <td className="table-action">
                  <Button type="button" variant="ghost" size="sm">
                    Abrir
                  </Button>
                </td>
              </tr>
            ))}
          </tbody>
        </TableScroll>
      </section>

      <section className="card gallery-card" aria-labelledby="empty-title">
        <div className="card-title">
          <h2 id="empty-title">Lista vazia</h2>
        </div>
        <EmptyState
          icon={Inbox}
          title="Nenhum registro encontrado"
          description="Cadastre o primeiro registro para começar."
          action={<Button type="button" size="sm">Novo registro</Button>}
        />
      </section>

      <AppDialog
        open={dialogOpen}
        onOpenChange={setDialogOpen}
        title="Novo cliente"
        description="Dados de contato usados nos orçamentos e ordens de serviço."
        busy={busy}
      >
        <div className="form-grid">
          <Field label="Nome" required>
            {(id) => <input id={id} />}
          </Field>
          <Field label="Cidade">
            {(id) => <SearchSelect id={id} label="Cidade" value={city} options={cities} onChange={setCity} />}
          </Field>
        </div>
        <div className="form-footer">
          <span className="form-note">* Campos obrigatórios</span>
          <Button type="button" variant="outline" onClick={() => setBusy((value) => !value)}>
            {busy ? "Liberar" : "Simular operação"}
          </Button>
        </div>
      </AppDialog>
    </main>
  );
}
