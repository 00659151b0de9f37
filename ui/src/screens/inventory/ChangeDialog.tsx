// The one confirmation dialog of every inventory change: the recording employee, the fields of
// the dialog's kind, the error or the unconfirmed notice, and the buttons.
import { useMemo, type FormEvent, type ReactNode } from "react";
import {
  AppDialog,
  Button,
  DialogCancel,
  ErrorBox,
  LabelOptions,
  Notice,
  RefusalMessage,
  type ControlMarks,
  type Refusal,
  FormattedInput,
} from "../../kit";
import { toBigInt } from "../../lib/decimal";
import {
  label,
  lineField,
  movementKindLabels,
  openLines,
  padNumber,
  productTypeLabels,
  purchaseLineLimit,
  quantityText,
  receiptField,
  unitLabels,
  type Dialog,
  type Employee,
  type Fields,
  type LineDraft,
  type OrderMaterial,
  type OrderSummary,
  type Product,
  type Workspace,
} from "./inventoryModel";
import { OrderPicker, PickerInput } from "./Pickers";

const titles: Record<Dialog["kind"], string> = {
  product: "Produto do estoque",
  supplier: "Fornecedor",
  purchase: "Pedido de compra",
  movement: "Movimentar estoque",
  reserve: "Reservar estoque para OS",
  consume: "Consumir reserva na OS",
  release: "Liberar reserva da OS",
  reverse: "Estornar movimentação",
  receipt: "Receber compra",
  purchase_status: "Confirmar situação do pedido",
  archive: "Arquivar ou restaurar cadastro",
};

export const unconfirmedNotice =
  "Resposta não confirmada. A tentativa será repetida com os mesmos campos e chave, sem gerar operação duplicada.";

export interface ChangeDialogProps {
  dialog: Dialog;
  workspace: Workspace;
  fields: Fields;
  onField: (name: keyof Fields, value: string) => void;
  lines: LineDraft[];
  onLines: (lines: LineDraft[]) => void;
  receipt: Record<string, string>;
  onReceipt: (receipt: Record<string, string>) => void;
  employees: Employee[];
  employee: string;
  onEmployee: (id: string) => void;
  orders: OrderSummary[];
  materials: OrderMaterial[];
  sending: boolean;
  unconfirmed: boolean;
  error: string;
  /** A typed number refused before sending, beside its field. */
  refusal: Refusal;
  /** Typed values that closing would throw away. */
  dirty: boolean;
  onSubmit: () => void;
  onClose: () => void;
}

function Input({
  label: text,
  children,
  wide = false,
  refusal,
  field,
}: {
  label: ReactNode;
  children: ReactNode;
  wide?: boolean;
  /** The dialog's refusal and the field's name in it, for a typed number refused beside it. */
  refusal?: Refusal;
  field?: string;
}) {
  return (
    <label className={`inventory-field${wide ? " inventory-wide" : ""}`}>
      <span>{text}</span>
      {children}
      {refusal && field ? <RefusalMessage refusal={refusal} field={field} /> : null}
    </label>
  );
}

export function ChangeDialog(props: ChangeDialogProps) {
  const { dialog, fields, onField, sending, unconfirmed, error } = props;
  const locked = sending || unconfirmed;
  const text = (name: keyof Fields) => ({
    value: fields[name],
    onChange: (event: { target: { value: string } }) => onField(name, event.target.value),
    ...props.refusal.control(name),
  });
  const submit = (event: FormEvent) => {
    event.preventDefault();
    props.onSubmit();
  };
  const hasNotes = dialog.kind !== "product" && dialog.kind !== "archive";
  const notesRequired = dialog.kind !== "supplier" && dialog.kind !== "purchase";

  return (
    <AppDialog
      open
      onOpenChange={(open) => {
        if (!open) props.onClose();
      }}
      busy={sending}
      dirty={props.dirty}
      title={titles[dialog.kind]}
      description="Confira os dados. O funcionário selecionado identifica quem registra, sem autenticação."
    >
      <form className="inventory-dialog" onSubmit={submit} noValidate>
        <fieldset className="inventory-form" disabled={locked}>
          <Input label="Funcionário que registra" wide>
            <select required value={props.employee} onChange={(event) => props.onEmployee(event.target.value)}>
              <option value="">Selecione…</option>
              {props.employees
                .filter((employee) => employee.archived_at === null)
                .map((employee) => (
                  <option key={employee.id} value={employee.id}>
                    {employee.name}
                  </option>
                ))}
            </select>
          </Input>
          <KindFields {...props} text={text} />
          {hasNotes ? (
            <Input label={notesRequired ? "Motivo do registro" : "Observações"} wide>
              <textarea maxLength={2000} minLength={notesRequired ? 3 : undefined} required={notesRequired} {...text("notes")} />
            </Input>
          ) : null}
        </fieldset>
        {error ? <ErrorBox>{error}</ErrorBox> : null}
        {unconfirmed ? <Notice>{unconfirmedNotice}</Notice> : null}
        <div className="form-footer">
          <DialogCancel disabled={sending}>Cancelar</DialogCancel>
          <Button type="submit" disabled={sending}>
            {sending ? "Gravando…" : unconfirmed ? "Repetir mesma operação" : "Confirmar e registrar"}
          </Button>
        </div>
      </form>
    </AppDialog>
  );
}

type Bound = { value: string; onChange: (event: { target: { value: string } }) => void } & ControlMarks;

function KindFields(props: ChangeDialogProps & { text: (name: keyof Fields) => Bound }) {
  const { dialog, fields, onField, text, orders } = props;
  const chooseOrder = (id: string) => {
    onField("order_id", id);
    onField("material_id", "");
  };
  switch (dialog.kind) {
    case "product":
      return (
        <>
          <Input label="Código do produto">
            <input required maxLength={80} {...text("sku")} />
          </Input>
          <Input label="Nome do produto">
            <input required maxLength={200} {...text("name")} />
          </Input>
          <Input label="Unidade (definitiva)">
            <select disabled={dialog.record !== null} {...text("unit")}>
              <LabelOptions labels={unitLabels} />
            </select>
          </Input>
          <Input label="Tipo de produto">
            <select {...text("product_type")}>
              <LabelOptions labels={productTypeLabels} />
            </select>
          </Input>
          <Input label="Categoria do produto">
            <input maxLength={80} {...text("category")} />
          </Input>
          <Input label="Referência do fabricante">
            <input maxLength={120} {...text("manufacturer_reference")} />
          </Input>
          <Input label="Localização no estoque">
            <input maxLength={120} {...text("location")} />
          </Input>
          <Input label="Custo de aquisição de referência (R$)" refusal={props.refusal} field="acquisition_cost">
            <input inputMode="decimal" placeholder="Não informado" {...text("acquisition_cost")} />
          </Input>
          <Input label="Preço de venda sugerido (R$)" refusal={props.refusal} field="suggested_price">
            <input inputMode="decimal" placeholder="Não informado" {...text("suggested_price")} />
          </Input>
          <p className="inventory-note inventory-wide">
            Referências manuais: não recalculam custo médio, compras, orçamentos ou OS existentes. Campo vazio significa não
            informado; zero é um valor explícito.
          </p>
          <Input label="Estoque mínimo" refusal={props.refusal} field="minimum">
            <input required inputMode="decimal" {...text("minimum")} />
          </Input>
        </>
      );
    case "supplier":
      return (
        <>
          <Input label="Nome do fornecedor">
            <input required maxLength={160} {...text("name")} />
          </Input>
          <Input label="CPF/CNPJ (opcional)">
            <input maxLength={160} {...text("document")} />
          </Input>
          <Input label="Telefone">
            <input maxLength={160} {...text("phone")} />
          </Input>
          <Input label="E-mail">
            <input type="email" maxLength={160} {...text("email")} />
          </Input>
          <Input label="Endereço" wide>
            <input maxLength={500} {...text("address")} />
          </Input>
        </>
      );
    case "purchase":
      return <PurchaseFields {...props} />;
    case "movement": {
      const product = dialog.record;
      const kind = fields.kind;
      return (
        <>
          <p className="inventory-note inventory-wide">
            {product.sku} · {product.name} · Saldo: {quantityText(product.balance_milli)} {label(unitLabels, product.unit)}
          </p>
          <Input label="Tipo de movimentação">
            <select
              value={kind}
              onChange={(event) => {
                onField("kind", event.target.value);
                chooseOrder("");
              }}
            >
              {(["in", "out", "return", "adjustment"] as const).map((value) => (
                <option key={value} value={value}>
                  {movementKindLabels[value]}
                </option>
              ))}
            </select>
          </Input>
          <Input label={kind === "adjustment" ? "Variação de quantidade (positivo ou negativo)" : "Quantidade"} refusal={props.refusal} field="quantity">
            <input required inputMode="decimal" {...text("quantity")} />
          </Input>
          {kind === "out" || kind === "return" ? (
            <>
              <OrderPicker
                label="OS de origem / destino"
                orders={orders}
                offer={kind === "return" ? "all" : "running"}
                none="Sem vínculo / saída manual"
                value={fields.order_id}
                onChange={chooseOrder}
              />
              {fields.order_id ? (
                <Input label="Material da OS (opcional)">
                  <select {...text("material_id")}>
                    <option value="">Sem material específico</option>
                    {props.materials.map((material) => (
                      <option key={material.id} value={material.id}>
                        {material.description} ({material.unit})
                      </option>
                    ))}
                  </select>
                </Input>
              ) : null}
              <p className="inventory-note inventory-wide">
                A saída de estoque não libera bloqueios nem altera a situação operacional da OS.
              </p>
            </>
          ) : null}
        </>
      );
    }
    case "reserve": {
      const product = dialog.record;
      return (
        <>
          <p className="inventory-note inventory-wide">
            {product.sku} · {product.name} · Disponível: {quantityText(product.available_milli)} {label(unitLabels, product.unit)}. A
            reserva não baixa o estoque físico.
          </p>
          <OrderPicker
            label="OS da reserva"
            orders={orders}
            offer="operational"
            placeholder="Selecione uma OS operacional"
            value={fields.order_id}
            onChange={chooseOrder}
          />
          <Input label="Material reservado (opcional)">
            <select {...text("material_id")}>
              <option value="">Sem material específico</option>
              {props.materials
                .filter((material) => material.unit === product.unit)
                .map((material) => (
                  <option key={material.id} value={material.id}>
                    {material.description}
                  </option>
                ))}
            </select>
          </Input>
          <Input label="Quantidade a reservar" refusal={props.refusal} field="quantity">
            <input required inputMode="decimal" {...text("quantity")} />
          </Input>
        </>
      );
    }
    case "consume":
    case "release": {
      const row = dialog.record;
      const consume = dialog.kind === "consume";
      return (
        <>
          <p className="inventory-note inventory-wide">
            {row.product_name} · OS {padNumber(row.order_number)} · Reservado: {quantityText(row.remaining_milli)}{" "}
            {label(unitLabels, row.unit)}
          </p>
          <p className="inventory-note inventory-wide">
            {consume
              ? "Confirmar registra a saída física e reduz a reserva na mesma transação. Um estorno em OS operacional devolve à reserva; em OS encerrada, devolve ao disponível."
              : "Confirmar libera a quantidade para outras OS sem alterar o saldo físico."}
          </p>
          <Input label={consume ? "Quantidade a consumir" : "Quantidade a liberar"} refusal={props.refusal} field="quantity">
            <input required inputMode="decimal" {...text("quantity")} />
          </Input>
        </>
      );
    }
    case "reverse":
      return (
        <p className="inventory-note inventory-wide">
          Será criado um movimento contrário de {quantityText(-toBigInt(dialog.record.quantity_milli))}. O registro original
          permanecerá no histórico. Consumos de reserva retornam à reserva em OS operacional; em OS encerrada, retornam ao
          disponível, sem reabrir a OS.
        </p>
      );
    case "receipt":
      return <ReceiptFields {...props} />;
    case "purchase_status":
      return (
        <p className="inventory-note inventory-wide">
          {dialog.status === "ordered"
            ? "Confirmar o pedido congela seus itens e custos."
            : "Cancelar o saldo mantém recebimentos já realizados e o histórico."}
        </p>
      );
    case "archive":
      return (
        <p className="inventory-note inventory-wide">
          {dialog.record.archived_at === null ? "Arquivar" : "Restaurar"} {dialog.record.name}? Os vínculos e o histórico serão
          preservados.
        </p>
      );
  }
}

const productText = (product: Product) => `${product.sku} · ${product.name} (${label(unitLabels, product.unit)})`;

function PurchaseFields({ workspace, fields, onField, lines, onLines, refusal }: ChangeDialogProps) {
  const products = useMemo(
    () => workspace.products.filter((product) => product.archived_at === null).map((product) => ({ value: product.id, label: productText(product) })),
    [workspace.products],
  );
  // A draft purchase may name a product or supplier archived since: no longer offered, still shown by name.
  const archivedProducts = useMemo(
    () => new Map(workspace.products.filter((product) => product.archived_at !== null).map((product) => [product.id, productText(product)])),
    [workspace.products],
  );
  const suppliers = useMemo(
    () => workspace.suppliers.filter((supplier) => supplier.archived_at === null).map((supplier) => ({ value: supplier.id, label: supplier.name })),
    [workspace.suppliers],
  );
  const supplierName = workspace.suppliers.find((supplier) => supplier.id === fields.supplier_id)?.name;
  const change = (index: number, patch: Partial<LineDraft>) =>
    onLines(lines.map((line, at) => (at === index ? { ...line, ...patch } : line)));
  return (
    <>
      <PickerInput
        label="Fornecedor"
        placeholder="Selecione…"
        value={fields.supplier_id}
        displayValue={supplierName}
        options={suppliers}
        onChange={(supplier_id) => onField("supplier_id", supplier_id)}
      />
      <Input label="Prazo de recebimento">
        <FormattedInput kind="date" value={fields.due_date} onChange={(typed) => onField("due_date", typed)} />
      </Input>
      <div className="inventory-lines inventory-wide">
        {lines.map((line, index) => (
          <div className="inventory-line" key={index}>
            {/* The visible labels name the line in words, so that its number does not read as a value. */}
            <PickerInput
              label={`Produto (item ${index + 1})`}
              placeholder="Selecione…"
              value={line.product_id}
              displayValue={archivedProducts.get(line.product_id)}
              options={products}
              onChange={(product_id) => change(index, { product_id })}
            />
            <Input label={`Quantidade (item ${index + 1})`} refusal={refusal} field={lineField(index, "quantity")}>
              <input
                aria-label={`Quantidade ${index + 1}`}
                required
                inputMode="decimal"
                value={line.quantity}
                {...refusal.control(lineField(index, "quantity"))}
                onChange={(event) => change(index, { quantity: event.target.value })}
              />
            </Input>
            <Input label={`Custo unitário em R$ (item ${index + 1})`} refusal={refusal} field={lineField(index, "cost")}>
              <input
                aria-label={`Custo unitário R$ ${index + 1}`}
                required
                inputMode="decimal"
                value={line.cost}
                {...refusal.control(lineField(index, "cost"))}
                onChange={(event) => change(index, { cost: event.target.value })}
              />
            </Input>
            <Button type="button" variant="outline" size="sm" onClick={() => onLines(lines.filter((_, at) => at !== index))}>
              Remover item {index + 1}
            </Button>
          </div>
        ))}
        <div>
          <Button
            type="button"
            variant="outline"
            disabled={lines.length >= purchaseLineLimit || products.length === 0}
            onClick={() => onLines([...lines, { product_id: "", quantity: "1", cost: "0" }])}
          >
            Adicionar item
          </Button>
          {products.length === 0 ? <p className="inventory-note">Cadastre um produto ativo antes de montar o pedido.</p> : null}
        </div>
      </div>
    </>
  );
}

function ReceiptFields({ dialog, receipt, onReceipt, refusal }: ChangeDialogProps) {
  if (dialog.kind !== "receipt") return null;
  const open = openLines(dialog.record);
  return (
    <>
      <p className="inventory-note inventory-wide">Pedido {dialog.record.number} · informe somente as quantidades recebidas agora.</p>
      {open.map(({ line, left }) => (
        <Input key={line.id} label={`${line.description} · saldo ${quantityText(left)}`} refusal={refusal} field={receiptField(line.id)}>
          <input
            inputMode="decimal"
            placeholder="0"
            value={receipt[line.id] ?? ""}
            {...refusal.control(receiptField(line.id))}
            onChange={(event) => onReceipt({ ...receipt, [line.id]: event.target.value })}
          />
        </Input>
      ))}
      <div className="inventory-wide">
        <Button
          type="button"
          variant="outline"
          onClick={() => onReceipt(Object.fromEntries(open.map(({ line, left }) => [line.id, quantityText(left)])))}
        >
          Preencher saldo restante
        </Button>
      </div>
    </>
  );
}
