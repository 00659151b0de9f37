import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { EmployeeForm, Employees } from "./Employees";
import { checkEmployee, blankEmployee, type Employee } from "./employeeRules";

const api = vi.hoisted(() => ({
  employees: vi.fn(),
  keptEmployees: vi.fn(),
  saveEmployee: vi.fn(),
  archiveEmployee: vi.fn(),
  employeeInspections: vi.fn(),
}));
vi.mock("../registers/api", () => ({ registryApi: api }));

const person = (id: string, name: string, role: string, archived = false): Employee => ({
  id,
  name,
  role,
  phone: "",
  email: "",
  notes: "",
  created_at: "2026-03-10T12:00:00.000Z",
  updated_at: "2026-03-10T12:00:00.000Z",
  archived_at: archived ? "2026-03-11T12:00:00.000Z" : null,
});

const ana = person("9b3c2a4e-8d1f-4c3b-9a2e-1f0d3c4b5a69", "Ana Conceição", "Pintor");
const bruno = person("1e2d3c4b-5a69-4b8c-9d0e-1f2a3b4c5d6e", "Bruno Lima", "Chefe de oficina");
const caio = person("2f3e4d5c-6b7a-4c9d-8e1f-2a3b4c5d6e7f", "Caio Souza", "Polidor de faróis", true);

describe("employee page rules", () => {
  it.each([
    ["a one-letter name", { name: " A " }, { name: "Informe pelo menos 2 caracteres." }],
    ["a name over 120", { name: "x".repeat(121) }, { name: "Use até 120 caracteres." }],
    ["nine phone digits", { name: "Ana", phone: "99999-9999" }, { phone: "Informe um telefone com DDD." }],
    ["a phone with a letter", { name: "Ana", phone: "(11) 9999-999x" }, { phone: "Informe um telefone com DDD." }],
    ["an e-mail with an accent", { name: "Ana", email: "joão@oficina.com" }, { email: "Informe um e-mail válido." }],
    ["an e-mail without a dot in the domain", { name: "Ana", email: "ana@oficina" }, { email: "Informe um e-mail válido." }],
    ["a role over 80", { name: "Ana", role: "r".repeat(81) }, { role: "Use até 80 caracteres." }],
    ["notes over 2000", { name: "Ana", notes: "n".repeat(2001) }, { notes: "Use até 2000 caracteres." }],
  ])("refuses %s", (_case, patch, errors) => {
    const checked = checkEmployee({ ...blankEmployee, ...patch });
    expect(checked).toEqual({ ok: false, errors });
  });

  it("trims, lower-cases the e-mail and keeps a formatted phone", () => {
    const checked = checkEmployee({
      id: null,
      name: "  Ana Lima ",
      role: " Funileira ",
      phone: " (11) 98765-4321 ",
      email: " Ana.Lima@Oficina.COM.BR ",
      notes: " anotação ",
    });
    expect(checked).toEqual({
      ok: true,
      record: {
        id: null,
        name: "Ana Lima",
        role: "Funileira",
        phone: "(11) 98765-4321",
        email: "ana.lima@oficina.com.br",
        notes: "anotação",
      },
    });
  });
});

beforeEach(() => {
  api.employees.mockReset().mockResolvedValue([ana, bruno, caio]);
  api.saveEmployee.mockReset();
  api.archiveEmployee.mockReset().mockResolvedValue(null);
  api.employeeInspections.mockReset().mockResolvedValue([]);
});

const names = () =>
  within(screen.getByRole("table", { name: "Funcionários" }))
    .queryAllByRole("row")
    .slice(1)
    .map((row) => row.querySelector("strong")?.textContent);

describe("Employees", () => {
  it("loads only once it may, counts over the whole list and searches name and role folded", async () => {
    const { rerender } = render(<Employees query="" canSave={false} open={() => undefined} />);
    expect(screen.getByText("Aguardando consulta local")).toBeTruthy();
    expect(api.employees).not.toHaveBeenCalled();
    expect(screen.getByRole("button", { name: "Novo funcionário" })).toBeDisabled();

    rerender(<Employees query="" canSave open={() => undefined} />);
    expect(await screen.findByText("2 ativo(s) · 1 arquivado(s)")).toBeTruthy();
    expect(names()).toEqual(["Ana Conceição", "Bruno Lima"]);

    rerender(<Employees query="conceicao" canSave open={() => undefined} />);
    expect(names()).toEqual(["Ana Conceição"]);
    rerender(<Employees query="CHEFE DE" canSave open={() => undefined} />);
    expect(names()).toEqual(["Bruno Lima"]);
    rerender(<Employees query="lima chefe" canSave open={() => undefined} />);
    expect(names()).toEqual(["Bruno Lima"]);
    rerender(<Employees query="chefe lima" canSave open={() => undefined} />);
    expect(screen.getByText("Nenhum funcionário encontrado")).toBeTruthy();
    expect(screen.getByText("2 ativo(s) · 1 arquivado(s)")).toBeTruthy();
  });

  it("opens an archived employee read-only and restores it, then reloads with the notice", async () => {
    const user = userEvent.setup();
    render(<Employees query="" canSave open={() => undefined} />);
    await screen.findByText("2 ativo(s) · 1 arquivado(s)");
    await user.selectOptions(screen.getByRole("combobox", { name: "Exibir funcionários" }), "archived");
    await user.click(screen.getByRole("button", { name: "Abrir funcionário Caio Souza" }));
    const dialog = screen.getByRole("dialog", { name: "Consultar funcionário" });
    expect(within(dialog).getByText(/Funcionário arquivado\./)).toBeTruthy();
    expect(within(dialog).getByRole("textbox", { name: "Nome completo" })).toBeDisabled();
    expect(within(dialog).getByRole("combobox", { name: "Função / cargo" })).toHaveValue("Polidor de faróis");
    expect(within(dialog).queryByRole("button", { name: /Salvar funcionário/ })).toBeNull();

    api.employees.mockResolvedValue([ana, bruno, { ...caio, archived_at: null }]);
    await user.click(within(dialog).getByRole("button", { name: "Restaurar funcionário" }));
    expect(api.archiveEmployee).toHaveBeenCalledWith(caio.id, false);
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(screen.getByRole("status")).toHaveTextContent("Cadastro do funcionário atualizado no banco local.");
    await user.selectOptions(screen.getByRole("combobox", { name: "Exibir funcionários" }), "active");
    expect(names()).toEqual(["Ana Conceição", "Bruno Lima", "Caio Souza"]);
  });
});

describe("EmployeeForm", () => {
  it("sends nothing for a one-letter name and the checked values otherwise, with a personalised role", async () => {
    const user = userEvent.setup();
    const onSaved = vi.fn();
    const onClose = vi.fn();
    api.saveEmployee.mockResolvedValue("5a6b7c8d-9e0f-4a1b-8c2d-3e4f5a6b7c8d");
    render(<EmployeeForm initial={blankEmployee} onClose={onClose} onSaved={onSaved} />);
    const name = screen.getByRole("textbox", { name: "Nome completo" });
    await user.type(name, "A");
    await user.click(screen.getByRole("button", { name: "Salvar funcionário" }));
    expect(screen.getByText("Informe pelo menos 2 caracteres.")).toBeTruthy();
    expect(api.saveEmployee).not.toHaveBeenCalled();

    await user.type(name, "na");
    await user.click(screen.getByRole("combobox", { name: "Função / cargo" }));
    await user.click(screen.getByRole("option", { name: "Outra função personalizada" }));
    await user.type(screen.getByRole("textbox", { name: "Outra função" }), "Eletricista");
    await user.type(screen.getByRole("textbox", { name: "E-mail" }), "ANA@OFICINA.COM");
    await user.click(screen.getByRole("button", { name: "Salvar funcionário" }));
    expect(api.saveEmployee).toHaveBeenCalledWith({
      id: null,
      name: "Ana",
      role: "Eletricista",
      phone: "",
      email: "ana@oficina.com",
      notes: "",
    });
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(onSaved).toHaveBeenCalledWith("5a6b7c8d-9e0f-4a1b-8c2d-3e4f5a6b7c8d");
  });

  it.each([
    ["a listed role in other letters, left with Tab", "pintor", "{Tab}", "Pintor", false],
    ["a role outside the list, left with Tab", "Polidor de faróis", "{Tab}", "Polidor de faróis", false],
    ["a role outside the list, then the creation entry", "Soldador", "{ArrowUp}{Enter}", "Soldador", true],
  ])("keeps %s in 'Função / cargo'", async (_case, typed, leave, saved, custom) => {
    const user = userEvent.setup();
    api.saveEmployee.mockResolvedValue("5a6b7c8d-9e0f-4a1b-8c2d-3e4f5a6b7c8d");
    render(<EmployeeForm initial={blankEmployee} onClose={vi.fn()} onSaved={vi.fn()} />);
    await user.type(screen.getByRole("textbox", { name: "Nome completo" }), "Ana");
    await user.type(screen.getByRole("combobox", { name: "Função / cargo" }), typed);
    await user.keyboard(leave);
    expect(screen.getByRole("combobox", { name: "Função / cargo" })).toHaveValue(saved);
    if (custom) expect(screen.getByRole("textbox", { name: "Outra função" })).toHaveValue(saved);
    else expect(screen.queryByRole("textbox", { name: "Outra função" })).toBeNull();
    await user.click(screen.getByRole("button", { name: "Salvar funcionário" }));
    expect(api.saveEmployee).toHaveBeenCalledWith(expect.objectContaining({ role: saved }));
  });

  it("goes on with Tab from a role outside the list to the phone, and saves both as typed", async () => {
    const user = userEvent.setup();
    api.saveEmployee.mockResolvedValue("5a6b7c8d-9e0f-4a1b-8c2d-3e4f5a6b7c8d");
    render(<EmployeeForm initial={blankEmployee} onClose={vi.fn()} onSaved={vi.fn()} />);
    await user.type(screen.getByRole("textbox", { name: "Nome completo" }), "Ana");
    await user.type(screen.getByRole("combobox", { name: "Função / cargo" }), "Chefe de patio");
    await user.tab();
    expect(screen.getByRole("textbox", { name: "Telefone com DDD" })).toHaveFocus();
    await user.keyboard("11934567890");
    await user.click(screen.getByRole("button", { name: "Salvar funcionário" }));
    expect(api.saveEmployee).toHaveBeenCalledWith(expect.objectContaining({ role: "Chefe de patio", phone: "11934567890" }));
  });

  it("opens 'Outra função' from the creation entry, focused, and what is typed next extends the role", async () => {
    const user = userEvent.setup();
    render(<EmployeeForm initial={blankEmployee} onClose={vi.fn()} onSaved={vi.fn()} />);
    await user.type(screen.getByRole("combobox", { name: "Função / cargo" }), "Chefe");
    await user.click(screen.getByRole("option", { name: "Outra função personalizada" }));
    const custom = screen.getByRole("textbox", { name: "Outra função" });
    expect(custom).toHaveFocus();
    await user.keyboard(" de pátio");
    expect(custom).toHaveValue("Chefe de pátio");
  });

  it("takes a field's message away as soon as its value changes, and only that one", async () => {
    const user = userEvent.setup();
    render(<EmployeeForm initial={blankEmployee} onClose={vi.fn()} onSaved={vi.fn()} />);
    const name = screen.getByRole("textbox", { name: "Nome completo" });
    const phone = screen.getByRole("textbox", { name: "Telefone com DDD" });
    await user.type(name, "A");
    await user.type(phone, "1234");
    await user.click(screen.getByRole("button", { name: "Salvar funcionário" }));
    expect(name).toHaveAttribute("aria-invalid", "true");
    expect(phone).toHaveAttribute("aria-invalid", "true");
    await user.type(name, "na");
    expect(name).not.toHaveAttribute("aria-invalid");
    expect(screen.queryByText("Informe pelo menos 2 caracteres.")).toBeNull();
    expect(phone).toHaveAttribute("aria-invalid", "true");
    expect(screen.getByText("Informe um telefone com DDD.")).toBeTruthy();
  });

  it("asks before archiving and shows a refusal unchanged", async () => {
    const user = userEvent.setup();
    api.archiveEmployee.mockRejectedValue("Funcionário não encontrado.");
    render(<EmployeeForm initial={{ ...blankEmployee, id: ana.id, name: ana.name }} onClose={() => undefined} onSaved={() => undefined} />);
    await user.click(screen.getByRole("button", { name: "Arquivar funcionário" }));
    const group = screen.getByRole("group", { name: "Confirmar arquivamento do funcionário" });
    expect(screen.getByRole("textbox", { name: "Nome completo" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Salvar funcionário" })).toBeDisabled();
    await user.click(within(group).getByRole("button", { name: "Confirmar arquivamento" }));
    expect(api.archiveEmployee).toHaveBeenCalledWith(ana.id, true);
    expect(await screen.findByRole("alert")).toHaveTextContent("Funcionário não encontrado.");
  });

  it("lists the linked inspections and opens one after closing", async () => {
    const user = userEvent.setup();
    const onClose = vi.fn();
    const onOpenInspection = vi.fn();
    api.employeeInspections.mockResolvedValue([
      { id: "insp-2", number: 42, plate: "ABC1D23", status: "completed", responsible: "Ana", created_at: "2026-03-10T12:00:00.000Z" },
      { id: "insp-1", number: 7, plate: "XYZ9876", status: "draft", responsible: "", created_at: "2026-03-09T12:00:00.000Z" },
    ]);
    render(
      <EmployeeForm
        initial={{ ...blankEmployee, id: ana.id, name: ana.name }}
        onClose={onClose}
        onSaved={() => undefined}
        onOpenInspection={onOpenInspection}
      />,
    );
    expect(screen.getByText("Consultando histórico local…")).toBeTruthy();
    expect(await screen.findByText("#000042 · ABC1D23")).toBeTruthy();
    expect(screen.getByText(/^Rascunho · Sem responsável · /)).toBeTruthy();
    await user.click(screen.getAllByRole("button", { name: "Abrir vistoria" })[0]!);
    expect(onClose).toHaveBeenCalled();
    expect(onOpenInspection).toHaveBeenCalledWith("insp-2");
  });
});
