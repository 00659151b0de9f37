import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { LeaveGuardContext } from "../../shell/leaveGuard";
import { RecordForm, type RecordDialog } from "./RecordForm";
import type { Workspace } from "./workspace";

const api = vi.hoisted(() => ({ catalog: vi.fn(), addCatalog: vi.fn() }));
vi.mock("./api", () => ({ registryApi: api }));

const owner = { id: "11111111-1111-4111-8111-111111111111", name: "Ana Souza", document: null, phone: null, email: null, address: null, notes: null, archived_at: null };
const vehicle = {
  id: "22222222-2222-4222-8222-222222222222",
  customer_id: owner.id,
  plate: "ABC1D23",
  brand: "Fiat",
  model: "Uno",
  year: 2015,
  color: "",
  notes: "Cliente prefere retirar à tarde",
};
const workspace: Workspace = {
  workshop: { name: "Oficina", phone: "", email: "", address: "", logo: null },
  customers: [owner],
  vehicles: [{ ...vehicle, archived_at: null }],
  database_path: "/tmp/x.sqlite3",
  schema_version: 17,
};
const vehicleDialog: RecordDialog = { kind: "vehicle", initial: vehicle, archived: false };

beforeEach(() => {
  api.catalog.mockReset().mockResolvedValue({ brands: [], models: [], colors: [] });
});

/** The form under a leave guard that records what it was asked and answers "Continuar edição". */
function renderForm() {
  const asked: boolean[] = [];
  const confirm = vi.fn((dirty: boolean, leave: () => void) => {
    asked.push(dirty);
    if (!dirty) leave();
  });
  const onClose = vi.fn();
  const onViewInspections = vi.fn();
  render(
    <LeaveGuardContext.Provider value={confirm}>
      <RecordForm
        dialog={vehicleDialog}
        workspace={workspace}
        canSave
        onClose={onClose}
        onSave={vi.fn()}
        onArchive={vi.fn()}
        onViewInspections={onViewInspections}
      />
    </LeaveGuardContext.Provider>,
  );
  return { asked, onClose, onViewInspections };
}

const notes = () => screen.getByRole("textbox", { name: "Observações" });

describe("RecordForm's ways out", () => {
  const ways: [string, (user: ReturnType<typeof userEvent.setup>) => Promise<void>][] = [
    ["Escape", (user) => user.keyboard("{Escape}")],
    ["the close button", (user) => user.click(screen.getByRole("button", { name: "Fechar cadastro" }))],
    ["Cancelar", (user) => user.click(screen.getByRole("button", { name: "Cancelar" }))],
  ];

  it.each(ways)("%s closes a clean form at once and asks first once something was typed", async (_way, leave) => {
    const user = userEvent.setup();
    const { asked, onClose } = renderForm();
    await user.type(notes(), "!");
    await leave(user);
    expect(asked).toEqual([true]);
    expect(onClose).not.toHaveBeenCalled();
    // Typed back to the saved value, the form is clean again.
    await user.type(notes(), "{Backspace}");
    await leave(user);
    expect(asked).toEqual([true, false]);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("asks before 'Vistorias deste veículo' leaves edited notes behind", async () => {
    const user = userEvent.setup();
    const { asked, onViewInspections } = renderForm();
    await user.clear(notes());
    await user.click(screen.getByRole("button", { name: "Vistorias deste veículo" }));
    expect(asked).toEqual([true]);
    expect(onViewInspections).not.toHaveBeenCalled();
  });

  it("opens on its first typed field, leaving the owner picker's list closed", async () => {
    renderForm();
    await waitFor(() => expect(screen.getByRole("textbox", { name: /Placa/ })).toHaveFocus());
    expect(screen.queryByRole("listbox")).toBeNull();
  });
});

describe("RecordForm's historical year", () => {
  function renderHistorical() {
    const onSave = vi.fn();
    render(
      <LeaveGuardContext.Provider value={(_dirty, leave) => leave()}>
        <RecordForm
          dialog={{ kind: "vehicle", initial: { ...vehicle, year: 1949 }, archived: false }}
          workspace={workspace}
          canSave
          onClose={vi.fn()}
          onSave={onSave}
          onArchive={vi.fn()}
          onViewInspections={vi.fn()}
        />
      </LeaveGuardContext.Provider>,
    );
    return { onSave, year: screen.getByRole("textbox", { name: "Ano histórico (1900 a 2100)" }) };
  }

  it.each([
    ["21000", "Too big: expected number to be <=2100"],
    ["1899", "Too small: expected number to be >=1900"],
    ["-01950", "Too small: expected number to be >=1900"],
    ["-0,5", "Invalid input: expected int, received number"],
    ["1950,5", "Invalid input: expected int, received number"],
    ["19 50", "Invalid input: expected number, received NaN"],
  ])("keeps %j as typed and answers it under the field, sending nothing", async (typed, message) => {
    const user = userEvent.setup();
    const { onSave, year } = renderHistorical();
    expect(year).toHaveValue("1949");
    await user.clear(year);
    await user.type(year, typed);
    await user.click(screen.getByRole("button", { name: "Salvar cadastro" }));
    expect(year).toHaveValue(typed);
    expect(year).toHaveAttribute("aria-invalid", "true");
    expect(screen.getByText(message)).toBeInTheDocument();
    expect(onSave).not.toHaveBeenCalled();
  });

  it("drops the mark as soon as the year changes, then saves the year typed", async () => {
    const user = userEvent.setup();
    const { onSave, year } = renderHistorical();
    await user.clear(year);
    await user.type(year, "18999");
    await user.click(screen.getByRole("button", { name: "Salvar cadastro" }));
    expect(year).toHaveAttribute("aria-invalid", "true");
    await user.type(year, "{Backspace}");
    expect(year).not.toHaveAttribute("aria-invalid");
    expect(screen.queryByText("Too big: expected number to be <=2100")).toBeNull();
    await user.clear(year);
    await user.type(year, "1900");
    await user.click(screen.getByRole("button", { name: "Salvar cadastro" }));
    await waitFor(() => expect(onSave).toHaveBeenCalled());
    expect(onSave.mock.calls[0]![0]).toMatchObject({ initial: { year: 1900 } });
  });
});

/** The form alone, its callbacks doing nothing. */
function renderAlone(dialog: RecordDialog, data: Workspace) {
  render(<RecordForm dialog={dialog} workspace={data} canSave onClose={vi.fn()} onSave={vi.fn()} onArchive={vi.fn()} onViewInspections={vi.fn()} />);
}

describe("the customer form", () => {
  it.each([1, 2])("counts %i active vehicle(s) when it refuses to archive, with (s)", (count) => {
    const vehicles = Array.from({ length: count }, (_, index) => ({ ...vehicle, id: `vehicle-${index}`, archived_at: null }));
    renderAlone(
      { kind: "customer", initial: { id: owner.id, name: owner.name, document: "", phone: "", email: "", address: "", notes: "" }, archived: false },
      { ...workspace, vehicles: [...vehicles, { ...vehicle, id: "old", archived_at: "2026-01-01T00:00:00.000Z" }] },
    );
    expect(
      screen.getByText(`Este cliente possui ${count} veículo(s) ativo(s). Arquive os veículos antes de arquivar o cliente.`),
    ).toBeInTheDocument();
  });
});

describe("the vehicle form's owner picker", () => {
  it("names the owner with the CPF as stored", () => {
    renderAlone(vehicleDialog, { ...workspace, customers: [{ ...owner, document: "52998224725" }] });
    expect(screen.getByRole("combobox", { name: /Cliente proprietário/ })).toHaveValue("Ana Souza · 52998224725");
  });
});
