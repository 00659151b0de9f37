import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import {
  AppDialog,
  Button,
  cn,
  Field,
  LocalTimeField,
  readField,
  RefusalMessage,
  ScreenErrorBoundary,
  SearchSelect,
  SuccessBox,
  useRefusal,
  VirtualTable,
  Words,
  type SelectOption,
  type VirtualColumn,
} from "./index";
import { rowsToDraw } from "./VirtualTable";
import { missingLocalTime, resolveLocalTime } from "../lib/dates";

const cities: SelectOption[] = [
  { value: "sp", label: "São Paulo" },
  { value: "rj", label: "Rio de Janeiro" },
  { value: "bh", label: "Belo Horizonte" },
];

function Picker({ onCreate, initial = "" }: { onCreate?: () => void; initial?: string }) {
  const [value, setValue] = useState(initial);
  return <SearchSelect label="Cidade" value={value} options={cities} onChange={setValue} onCreate={onCreate} />;
}

function DialogHost({ busy = false, withPicker = false }: { busy?: boolean; withPicker?: boolean }) {
  const [open, setOpen] = useState(true);
  return (
    <>
      <p>{open ? "aberto" : "fechado"}</p>
      <AppDialog open={open} onOpenChange={setOpen} title="Novo cliente" description="Dados do cliente." busy={busy}>
        {withPicker ? <Picker /> : <input aria-label="Nome" />}
      </AppDialog>
    </>
  );
}

// The modal page behind the dialog takes no pointer events; press on the overlay regardless,
// as a user clicking beside the panel would.
const pressOutside = async (user: ReturnType<typeof userEvent.setup>) =>
  user.pointer({ keys: "[MouseLeft]", target: document.querySelector(".dialog-overlay")! });

describe("AppDialog", () => {
  it("closes on Escape, never on a press outside", async () => {
    const user = userEvent.setup({ pointerEventsCheck: 0 });
    render(<DialogHost />);
    const dialog = screen.getByRole("dialog", { name: "Novo cliente" });
    expect(dialog).toHaveAccessibleDescription("Dados do cliente.");
    expect(within(dialog).getByText("CADASTROS DA OFICINA")).toBeTruthy();
    await pressOutside(user);
    expect(screen.getByText("aberto")).toBeTruthy();
    await user.keyboard("{Escape}");
    expect(screen.getByText("fechado")).toBeTruthy();
  });

  it("closes with its close button", async () => {
    const user = userEvent.setup();
    render(<DialogHost />);
    await user.click(screen.getByRole("button", { name: "Fechar cadastro" }));
    expect(screen.getByText("fechado")).toBeTruthy();
  });

  it("cannot be closed while busy", async () => {
    const user = userEvent.setup({ pointerEventsCheck: 0 });
    render(<DialogHost busy />);
    const close = screen.getByRole("button", { name: "Fechar cadastro" });
    expect(close).toBeDisabled();
    await user.keyboard("{Escape}");
    await pressOutside(user);
    await user.click(close);
    expect(screen.getByRole("dialog")).toBeTruthy();
    expect(screen.getByText("aberto")).toBeTruthy();
  });

  it("lets Escape in a picker close only the picker", async () => {
    const user = userEvent.setup();
    render(<DialogHost withPicker />);
    await user.click(screen.getByRole("combobox", { name: "Cidade" }));
    expect(screen.getByRole("listbox", { name: "Opções de Cidade" })).toBeTruthy();
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(screen.getByText("aberto")).toBeTruthy();
    await user.keyboard("{Escape}");
    expect(screen.getByText("fechado")).toBeTruthy();
  });
});

/** A button that opens a dialog, which either closes (stays mounted) or is removed with its caller. */
function OpenerHost({ unmount = false }: { unmount?: boolean }) {
  const [open, setOpen] = useState(false);
  const dialog = (
    <AppDialog open={open} onOpenChange={setOpen} title="Novo veículo">
      <input aria-label="Placa" disabled />
      <input aria-label="Marca" />
      <button type="button" onClick={() => setOpen(false)}>
        Cancelar
      </button>
    </AppDialog>
  );
  return (
    <>
      <button type="button">Antes</button>
      <button type="button" onClick={() => setOpen(true)}>
        Novo veículo
      </button>
      {unmount ? (open ? dialog : null) : dialog}
    </>
  );
}

describe("AppDialog focus", () => {
  it.each([
    ["closed", false],
    ["removed by its caller", true],
  ])("starts on the first enabled field and, %s, gives the focus back to its opener", async (_how, unmount) => {
    const user = userEvent.setup();
    render(<OpenerHost unmount={unmount} />);
    await user.click(screen.getByRole("button", { name: "Novo veículo" }));
    await waitFor(() => expect(screen.getByRole("textbox", { name: "Marca" })).toHaveFocus());
    await user.click(screen.getByRole("button", { name: "Cancelar" }));
    await waitFor(() => expect(screen.getByRole("button", { name: "Novo veículo" })).toHaveFocus());
  });

  it("removed by its caller, gives the focus back at once, and never takes it from the next dialog", async () => {
    render(<OpenerHost unmount />);
    const opener = screen.getByRole("button", { name: "Novo veículo" });
    opener.focus();
    act(() => fireEvent.click(opener));
    await waitFor(() => expect(screen.getByRole("textbox", { name: "Marca" })).toHaveFocus());
    // Before any timer runs: a key pressed right after the dialog left must find its opener.
    act(() => fireEvent.click(screen.getByRole("button", { name: "Cancelar" })));
    await Promise.resolve();
    expect(opener).toHaveFocus();
    act(() => fireEvent.click(opener));
    expect(screen.getByRole("textbox", { name: "Marca" })).toHaveFocus();
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(screen.getByRole("textbox", { name: "Marca" })).toHaveFocus();
  });

  it("opened again, returns to the control that opened it this time", async () => {
    const user = userEvent.setup();
    render(<OpenerHost />);
    await user.click(screen.getByRole("button", { name: "Novo veículo" }));
    await user.keyboard("{Escape}");
    await waitFor(() => expect(screen.getByRole("button", { name: "Novo veículo" })).toHaveFocus());
    screen.getByRole("button", { name: "Antes" }).focus();
    await user.keyboard("{Tab}{Enter}");
    await user.keyboard("{Escape}");
    await waitFor(() => expect(screen.getByRole("button", { name: "Novo veículo" })).toHaveFocus());
  });
});

describe("SearchSelect", () => {
  it("finds São Paulo by typing sao, and chooses it", async () => {
    const user = userEvent.setup();
    render(<Picker />);
    const input = screen.getByRole("combobox", { name: "Cidade" });
    await user.type(input, "sao");
    expect(input).toHaveAttribute("placeholder", "Pesquisar cidade…");
    const options = screen.getAllByRole("option");
    expect(options.map((option) => option.textContent)).toEqual(["São Paulo"]);
    await user.keyboard("{Enter}");
    expect(input).toHaveValue("São Paulo");
    expect(screen.queryByRole("listbox")).toBeNull();
  });

  it("wraps the highlight through the create entry and creates with Enter", async () => {
    const user = userEvent.setup();
    const onCreate = vi.fn();
    render(<Picker onCreate={onCreate} />);
    const input = screen.getByRole("combobox", { name: "Cidade" });
    await user.click(input);
    await user.keyboard("{ArrowDown}{ArrowDown}{ArrowDown}");
    const create = screen.getByRole("option", { name: "Adicionar opção" });
    expect(create).toHaveClass("highlighted", "select-create");
    expect(input).toHaveAttribute("aria-activedescendant", create.id);
    await user.keyboard("{ArrowDown}");
    expect(screen.getByRole("option", { name: "São Paulo" })).toHaveClass("highlighted");
    await user.keyboard("{ArrowUp}{Enter}");
    expect(onCreate).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("listbox")).toBeNull();
  });

  it("says when nothing matches and still offers to create", async () => {
    const user = userEvent.setup();
    render(<Picker onCreate={() => undefined} />);
    await user.type(screen.getByRole("combobox"), "xyz");
    expect(screen.getByText("Nenhum resultado encontrado.")).toHaveClass("select-empty");
    expect(screen.getAllByRole("option").map((option) => option.textContent)).toEqual(["Adicionar opção"]);
  });

  it("marks the chosen option, picks by pointer and closes when focus leaves", async () => {
    const user = userEvent.setup();
    render(
      <>
        <Picker initial="rj" />
        <button type="button">depois</button>
      </>,
    );
    const input = screen.getByRole("combobox");
    expect(input).toHaveValue("Rio de Janeiro");
    await user.click(input);
    expect(screen.getByRole("option", { name: "Rio de Janeiro" })).toHaveAttribute("aria-selected", "true");
    await user.click(screen.getByRole("option", { name: "Belo Horizonte" }));
    expect(input).toHaveValue("Belo Horizonte");
    await user.click(input);
    await user.tab();
    expect(screen.queryByRole("listbox")).toBeNull();
  });

  it("never submits the surrounding form with Enter", async () => {
    const user = userEvent.setup();
    const onSubmit = vi.fn((event: { preventDefault: () => void }) => event.preventDefault());
    render(
      <form onSubmit={onSubmit}>
        <Picker />
      </form>,
    );
    await user.click(screen.getByRole("combobox"));
    await user.keyboard("{Escape}{Enter}");
    expect(onSubmit).not.toHaveBeenCalled();
    expect(screen.getByRole("listbox")).toBeTruthy();
  });
});

describe("SearchSelect over a register", () => {
  const customers: SelectOption[] = Array.from({ length: 50_000 }, (_, index) => ({
    value: `c${index}`,
    label: `Cliente ${index} · ${String(index).padStart(11, "0")}`,
  }));

  function Owner() {
    const [value, setValue] = useState("");
    return <SearchSelect label="Cliente proprietário" value={value} options={customers} onChange={setValue} />;
  }

  it("draws only the entries in view, tells their places, and keeps the highlight drawn", async () => {
    const user = userEvent.setup();
    render(<Owner />);
    const input = screen.getByRole("combobox", { name: "Cliente proprietário" });
    await user.click(input);
    const drawn = screen.getAllByRole("option");
    expect(drawn.length).toBeLessThan(30);
    expect(drawn[0]).toHaveAttribute("aria-posinset", "1");
    expect(drawn[0]).toHaveAttribute("aria-setsize", "50000");

    await user.keyboard("{ArrowUp}");
    const last = screen.getByRole("option", { name: "Cliente 49999 · 00000049999" });
    expect(last).toHaveClass("highlighted");
    expect(input).toHaveAttribute("aria-activedescendant", last.id);
    expect(screen.getAllByRole("option").length).toBeLessThan(30);
    await user.keyboard("{Enter}");
    expect(input).toHaveValue("Cliente 49999 · 00000049999");
  });

  it("filters the whole register as the user types", async () => {
    const user = userEvent.setup();
    render(<Owner />);
    await user.type(screen.getByRole("combobox"), "cliente 4242");
    expect(screen.getAllByRole("option").map((option) => option.textContent)).toEqual([
      "Cliente 4242 · 00000004242",
      ...Array.from({ length: 10 }, (_, digit) => `Cliente 4242${digit} · 000000${4242 * 10 + digit}`),
    ]);
  });
});

describe("VirtualTable", () => {
  interface Row {
    id: string;
    name: string;
  }
  const rows: Row[] = Array.from({ length: 10_000 }, (_, index) => ({ id: `r${index}`, name: `Registro ${index}` }));
  const columns: Array<VirtualColumn<Row>> = [
    { header: "Nome", width: "1fr", cell: (row) => <strong>{row.name}</strong> },
    {
      header: <span className="sr-only">Ação</span>,
      width: "200px",
      className: "table-action",
      cell: (row) => (
        <>
          <Button type="button">Histórico de {row.name}</Button>
          <Button type="button">Abrir {row.name}</Button>
        </>
      ),
    },
  ];

  it("draws a window of rows with the table's whole length and each row's place", () => {
    render(<VirtualTable label="Registros" rows={rows} rowKey={(row) => row.id} columns={columns} />);
    const table = screen.getByRole("table", { name: "Registros" });
    expect(table).toHaveAttribute("aria-rowcount", "10001");
    const drawn = within(table).getAllByRole("row");
    expect(drawn.length).toBeGreaterThan(5);
    expect(drawn.length).toBeLessThan(40);
    expect(drawn[0]).toHaveAttribute("aria-rowindex", "1");
    expect(drawn[1]).toHaveAttribute("aria-rowindex", "2");
    expect(within(table).getAllByRole("columnheader").map((header) => header.textContent)).toEqual(["Nome", "Ação"]);
  });

  const span = (from: number, to: number) => Array.from({ length: to - from }, (_, offset) => from + offset);
  it.each([
    // Scrolling less than a block keeps the same rows; the end of the list and a short list clamp.
    { start: 0, end: 13, count: 10_000, focused: null, drawn: span(0, 30) },
    { start: 1, end: 14, count: 10_000, focused: null, drawn: span(0, 30) },
    { start: 9, end: 22, count: 10_000, focused: null, drawn: span(0, 40) },
    { start: 12, end: 25, count: 10_000, focused: null, drawn: span(0, 40) },
    { start: 18, end: 31, count: 10_000, focused: null, drawn: span(10, 40) },
    { start: 9_990, end: 9_999, count: 10_000, focused: null, drawn: span(9_980, 10_000) },
    { start: 0, end: 4, count: 5, focused: null, drawn: span(0, 5) },
    // The focused row stays drawn in its place among the others, once.
    { start: 500, end: 513, count: 10_000, focused: 3, drawn: [3, ...span(490, 530)] },
    { start: 500, end: 513, count: 10_000, focused: 900, drawn: [...span(490, 530), 900] },
    { start: 500, end: 513, count: 10_000, focused: 495, drawn: span(490, 530) },
  ])("draws whole blocks of rows around the view $start–$end with the focused row $focused", ({ start, end, count, focused, drawn }) => {
    expect(rowsToDraw({ startIndex: start, endIndex: end, overscan: 8, count }, focused, 10)).toEqual(drawn);
  });

  it("sizes a long list's text column from every row a slice at a time, then draws its lines; drawn again, at once", async () => {
    interface Person {
      id: string;
      name: string;
      document: string;
    }
    // The longest word is on the last row, far out of view: every row's texts size the column.
    const people: Person[] = Array.from({ length: 5_000 }, (_, index) => ({ id: `p${index}`, name: `Pessoa ${index}`, document: "" }));
    people.push({ id: "long", name: "Desempenamentoestrutural Ltda.", document: "12.345.678/0001-95" });
    const lines = [
      { tag: "strong", text: (person: Person) => person.name },
      { tag: "small", text: (person: Person) => person.document },
    ] as const;
    const personColumns: Array<VirtualColumn<Person>> = [{ header: "Cliente", avatar: (person) => person.name.slice(0, 2), lines }];
    const { unmount } = render(<VirtualTable label="Pessoas" rows={people} rowKey={(person) => person.id} columns={personColumns} />);
    const table = screen.getByRole("table", { name: "Pessoas" });
    expect(table).toHaveAttribute("aria-busy", "true");
    expect(within(table).queryAllByRole("cell")).toEqual([]);
    const first = (await within(table).findAllByRole("cell"))[0]!;
    expect(table).not.toHaveAttribute("aria-busy");
    expect(first.querySelector(".person-cell .avatar")).toHaveTextContent("Pe");
    expect(Array.from(first.querySelectorAll(".person-cell > div > *"), (line) => `${line.tagName}:${line.textContent}`)).toEqual(["STRONG:Pessoa 0"]);
    // 24 letters of 7.2 px (0.6 of 12 px: a test document has no canvas nor sizes) and the pixel of rounding.
    const header = within(table).getAllByRole("row")[0]!;
    const track = `calc(${Math.ceil(24 * 7.2 + 1)}px + 2 * var(--cell-inline, 20px))`;
    expect(header.style.gridTemplateColumns).toContain(track);

    // The same rows and lines are not measured again.
    unmount();
    render(<VirtualTable label="Pessoas" rows={people} rowKey={(person) => person.id} columns={personColumns} />);
    const again = screen.getByRole("table", { name: "Pessoas" });
    expect(within(again).getAllByRole("cell").length).toBeGreaterThan(0);
    expect(within(again).getAllByRole("row")[0]!.style.gridTemplateColumns).toContain(track);
  });

  it("moves between rows with the arrow keys, to the same control", async () => {
    const user = userEvent.setup();
    render(<VirtualTable label="Registros" rows={rows} rowKey={(row) => row.id} columns={columns} />);
    screen.getByRole("button", { name: "Abrir Registro 0" }).focus();
    await user.keyboard("{ArrowDown}{ArrowDown}");
    expect(screen.getByRole("button", { name: "Abrir Registro 2" })).toHaveFocus();
    await user.keyboard("{ArrowUp}");
    expect(screen.getByRole("button", { name: "Abrir Registro 1" })).toHaveFocus();
    await user.keyboard("{ArrowUp}{ArrowUp}");
    expect(screen.getByRole("button", { name: "Abrir Registro 0" })).toHaveFocus();
  });
});

describe("Words", () => {
  // The engine may end a line after a hyphen, a slash or a point: such a word goes in a box of its
  // own; a word of letters and digits, the spaces and the typed line breaks stay plain text.
  it.each([
    ["Auto-Peças Sul Ltda. / Centro", ["Auto-Peças"]],
    ["CNPJ 12.345.678/0001-95", ["12.345.678/0001-95"]],
    ["R$\u00a01.850,00 pago", ["R$\u00a01.850,00"]],
    ["Maximiliano Albuquerque\nFilho", []],
    ["", []],
  ])("%j keeps its text and boxes %j", (text, boxed) => {
    const { container } = render(
      <p>
        <Words>{text}</Words>
      </p>,
    );
    expect(container.textContent).toBe(text);
    expect(Array.from(container.querySelectorAll(".word"), (word) => word.textContent)).toEqual(boxed);
  });
});

describe("Field and Button", () => {
  it("binds the label, marks required fields and announces errors", () => {
    render(
      <Field label="Nome" required error="Informe o nome.">
        {(id) => <input id={id} aria-invalid="true" />}
      </Field>,
    );
    expect(screen.getByRole("textbox", { name: "Nome" })).toBeTruthy();
    expect(screen.getByText("*", { exact: false })).toHaveAttribute("aria-hidden", "true");
    expect(screen.getByRole("alert")).toHaveTextContent("Informe o nome.");
  });

  it("submits a form when no type is given, and merges classes with the caller's last", async () => {
    const user = userEvent.setup();
    const onSubmit = vi.fn((event: { preventDefault: () => void }) => event.preventDefault());
    render(
      <form onSubmit={onSubmit}>
        <Button variant="outline" size="sm" className="px-1">
          Salvar
        </Button>
      </form>,
    );
    const button = screen.getByRole("button", { name: "Salvar" });
    expect(button).toHaveClass("button", "button-outline", "button-sm", "px-1");
    await user.click(button);
    expect(onSubmit).toHaveBeenCalledTimes(1);
    expect(cn("px-2 py-1", false, "px-4")).toBe("py-1 px-4");
  });

  it("renders its child when asChild is set", () => {
    render(
      <Button asChild variant="ghost">
        <a href="#x">Abrir</a>
      </Button>,
    );
    expect(screen.getByRole("link", { name: "Abrir" })).toHaveClass("button", "button-ghost");
  });
});

describe("a refused field", () => {
  /** A form whose check reads the amount, busy while it checks, as screens run their operations. */
  function AmountForm() {
    const refusal = useRefusal();
    const [busy, setBusy] = useState(false);
    const [amount, setAmount] = useState("");
    const [sent, setSent] = useState("");
    const submit = async () => {
      setBusy(true);
      refusal.clear();
      await Promise.resolve();
      try {
        setSent(readField("amount", () => {
          if (!/^\d+(,\d{1,2})?$/.test(amount)) throw new Error("Informe número positivo com até 2 casas, sem separador de milhar.");
          return amount;
        }));
      } catch (failure) {
        if (!refusal.take(failure)) throw failure;
      } finally {
        setBusy(false);
      }
    };
    return (
      <>
        <Field label="Nome">{(id) => <input id={id} />}</Field>
        <Field label="Valor" refusal={refusal} field="amount">
          {(id) => <input id={id} value={amount} disabled={busy} {...refusal.control("amount")} onChange={(event) => setAmount(event.target.value)} />}
        </Field>
        <label>
          Desconto
          <input {...refusal.control("discount")} />
          <RefusalMessage refusal={refusal} field="discount" />
        </label>
        <Button type="button" onClick={() => void submit()}>
          Salvar
        </Button>
        <p>{sent}</p>
      </>
    );
  }

  /** The form with an amount written with a thousands separator, refused: the amount's field. */
  async function refusedAmount(user: ReturnType<typeof userEvent.setup>) {
    render(<AmountForm />);
    const amount = screen.getByRole("textbox", { name: "Valor" });
    await user.type(amount, "1.250,00");
    await user.click(screen.getByRole("button", { name: "Salvar" }));
    await waitFor(() => expect(amount).toHaveFocus());
    return amount;
  }

  it("is marked, described by its sentence beside it and focused once its form is no longer busy", async () => {
    const user = userEvent.setup();
    const amount = await refusedAmount(user);
    expect(amount).toHaveAttribute("aria-invalid", "true");
    expect(amount).toHaveAccessibleDescription("Informe número positivo com até 2 casas, sem separador de milhar.");
    expect(screen.getByRole("textbox", { name: "Desconto" })).not.toHaveAttribute("aria-invalid");

    // The same refusal again, after the user moved on: the focus comes back.
    await user.click(screen.getByRole("textbox", { name: "Nome" }));
    await user.click(screen.getByRole("button", { name: "Salvar" }));
    await waitFor(() => expect(amount).toHaveFocus());

    await user.clear(amount);
    await user.type(amount, "1250,00");
    await user.click(screen.getByRole("button", { name: "Salvar" }));
    expect(await screen.findByText("1250,00")).toBeVisible();
    expect(amount).not.toHaveAttribute("aria-invalid");
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("goes as soon as its value changes, before the next save; a change elsewhere leaves it", async () => {
    const user = userEvent.setup();
    const amount = await refusedAmount(user);
    await user.type(screen.getByRole("textbox", { name: "Nome" }), "Ana");
    expect(amount).toHaveAttribute("aria-invalid", "true");

    await user.clear(amount);
    expect(amount).not.toHaveAttribute("aria-invalid");
    expect(amount).not.toHaveAccessibleDescription();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("on a picker, goes once another value is chosen, not while the user types to filter", async () => {
    function Picker() {
      const refusal = useRefusal();
      const [employee, setEmployee] = useState("");
      return (
        <>
          <Field label="Funcionário" refusal={refusal} field="employee">
            {(id) => (
              <SearchSelect
                id={id}
                label="Funcionário"
                value={employee}
                options={[{ value: "e1", label: "Ana Souza" }]}
                marks={refusal.control("employee")}
                onChange={setEmployee}
              />
            )}
          </Field>
          <Button type="button" onClick={() => employee || refusal.refuse("employee", "Selecione quem registrou a decisão.")}>
            Confirmar
          </Button>
        </>
      );
    }
    const user = userEvent.setup();
    render(<Picker />);
    await user.click(screen.getByRole("button", { name: "Confirmar" }));
    const picker = screen.getByRole("combobox", { name: "Funcionário" });
    await waitFor(() => expect(picker).toHaveFocus());
    expect(picker).toHaveAttribute("aria-invalid", "true");
    expect(picker).toHaveAccessibleDescription("Selecione quem registrou a decisão.");
    // The focus opens its list, as on any picker; the mark and the sentence stay.
    expect(screen.getByRole("listbox", { name: "Opções de Funcionário" })).toBeVisible();
    expect(picker).toHaveAttribute("aria-invalid", "true");
    expect(picker).toHaveAccessibleDescription("Selecione quem registrou a decisão.");
    await user.keyboard("an");
    expect(picker).toHaveAttribute("aria-invalid", "true");
    await user.click(screen.getByRole("option", { name: "Ana Souza" }));
    expect(picker).not.toHaveAttribute("aria-invalid");
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("a finished action's notice scrolls itself into view", () => {
    const revealed = vi.fn();
    Element.prototype.scrollIntoView = revealed;
    render(<SuccessBox>PDF salvo em /home/ana/Documentos/os-12.pdf</SuccessBox>);
    expect(revealed).toHaveBeenCalledWith({ block: "nearest" });
    Reflect.deleteProperty(Element.prototype, "scrollIntoView");
  });
});

describe("LocalTimeField", () => {
  function StartForm() {
    const refusal = useRefusal();
    const [start, setStart] = useState("");
    const confirm = () => {
      refusal.clear();
      try {
        readField("start", () => resolveLocalTime(start));
      } catch (failure) {
        refusal.take(failure);
      }
    };
    return (
      <>
        <LocalTimeField
          label="Início local"
          value={start}
          choice=""
          disabled={false}
          onChange={(value) => setStart(value)}
          skippedSentence="Horário inexistente ou inválido neste fuso."
          refusal={refusal}
          field="start"
        />
        <Button type="button" onClick={confirm}>
          Confirmar
        </Button>
      </>
    );
  }

  it("says one thing at a time about a day that does not exist: its own line, then the form's refusal", async () => {
    const user = userEvent.setup();
    render(<StartForm />);
    const start = screen.getByRole("textbox", { name: /^Início local/ });
    await user.type(start, "31/02/2026 10");
    expect(screen.queryByRole("alert")).toBeNull();
    await user.type(start, ":00");
    await user.tab();
    expect(screen.getByRole("alert")).toHaveTextContent("Horário inexistente ou inválido neste fuso.");

    await user.click(screen.getByRole("button", { name: "Confirmar" }));
    expect(screen.getByRole("alert")).toHaveTextContent(missingLocalTime);
    expect(start).toHaveAccessibleDescription(missingLocalTime);
    expect(start).toHaveValue("31/02/2026 10:00");
  });
});

describe("ScreenErrorBoundary", () => {
  it("shows the failure card instead of a screen that throws", () => {
    const Broken = () => {
      throw new Error("boom");
    };
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    render(
      <ScreenErrorBoundary>
        <Broken />
      </ScreenErrorBoundary>,
    );
    expect(screen.getByRole("alert")).toHaveTextContent("Não foi possível abrir esta tela");
    expect(screen.getByRole("button", { name: "Reabrir interface" })).toHaveClass("button-primary");
  });
});
