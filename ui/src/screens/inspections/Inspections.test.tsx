// The inspections screen over a stand-in desktop bridge: what it refuses on the page before the
// core is asked, and what it asks while the workspace is still loading.
import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, onTestFinished, vi } from "vitest";
import { installDesktop } from "../../testing/desktopHost";
import { offered, pick } from "../../testing/picker";
import type { Workspace } from "../registers/workspace";
import { Inspections, type InspectionsProps } from "./Inspections";
import { newInspectionDraft, type InspectionDetail, type InspectionSummary } from "./inspectionModel";

const vehicleId = "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b";
const archivedEmployee = "7a1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b";

const workspace: Workspace = {
  workshop: { name: "Oficina", phone: "", email: "", address: "", logo: null },
  customers: [{ id: "c1", name: "Maria Lima", document: null, phone: null, email: null, address: null, notes: null, archived_at: null }],
  vehicles: [{ id: vehicleId, customer_id: "c1", plate: "ABC1D23", brand: "Fiat", model: "Uno", year: null, color: null, notes: null, archived_at: null }],
  database_path: "",
  schema_version: 17,
};

const detail: InspectionDetail = {
  ...newInspectionDraft(vehicleId, "general"),
  checklist_template: null,
  id: "5e6f7a8b-9c0d-4e1f-8a2b-3c4d5e6f7a8b",
  number: 3,
  inspected_at: "2026-03-05T14:30",
  employee_id: archivedEmployee,
  responsible: "Rui Antigo",
  status: "draft",
  version: 2,
  created_at: "2026-03-05T17:30:00.000Z",
  updated_at: "2026-03-05T17:30:00.000Z",
  completed_at: null,
  snapshot: null,
  history: [],
  photos: [],
};

const row: InspectionSummary = {
  id: detail.id,
  number: 3,
  vehicle_id: vehicleId,
  plate: "ABC1D23",
  vehicle: "Fiat Uno",
  customer: "Maria Lima",
  status: "draft",
  responsible: "Rui Antigo",
  employee_id: archivedEmployee,
  created_at: detail.created_at,
  completed_at: null,
};

function core() {
  return installDesktop(async (name) => {
    switch (name) {
      case "list_employees":
        return [{ id: archivedEmployee, name: "Rui Antigo", role: "", archived_at: "2026-01-01T00:00:00.000Z" }];
      case "list_inspections":
        return [row];
      case "get_inspection":
        return detail;
      default:
        throw `unexpected ${name}`;
    }
  });
}

function props(patch: Partial<InspectionsProps> = {}): InspectionsProps {
  const ignore = () => {};
  return {
    query: "",
    onClearQuery: ignore,
    onDirty: ignore,
    onBusy: ignore,
    open: ignore,
    workspace,
    canSave: true,
    preferences: null,
    vehicleId: null,
    initialInspectionId: null,
    ...patch,
  };
}

const calls = (host: ReturnType<typeof core>) => host.mock.calls.map(([name]) => name);

describe("the new inspection's vehicle", () => {
  it("is chosen by typing among the vehicles not archived, in the workspace's order", async () => {
    core();
    const user = userEvent.setup();
    const vehicles: Workspace["vehicles"] = [
      { ...workspace.vehicles[0]!, id: "v2", plate: "XYZ9A99", brand: "Ford", model: "Ka" },
      { ...workspace.vehicles[0]!, id: "v3", plate: "OLD1A11", brand: "VW", model: "Gol", archived_at: "2026-01-01T00:00:00.000Z" },
      workspace.vehicles[0]!,
    ];
    render(<Inspections {...props({ workspace: { ...workspace, vehicles } })} />);
    await user.click(await screen.findByRole("button", { name: "Nova vistoria" }));
    const picker = await screen.findByRole("combobox", { name: /^Veículo/ });
    expect(picker).toHaveAttribute("placeholder", "Selecione um veículo cadastrado");
    await user.click(picker);
    expect(offered(picker)).toEqual(["XYZ9A99 · Ford Ka", "ABC1D23 · Fiat Uno"]);
    await user.keyboard("{Escape}");
    await pick(user, picker, "ABC1D23 · Fiat Uno", "abc1");
    expect(picker).toHaveValue("ABC1D23 · Fiat Uno");
  });
});

describe("the inspections screen", () => {
  it("asks nothing and offers no new inspection while the workspace loads", async () => {
    const host = core();
    render(<Inspections {...props({ workspace: null })} />);
    expect(screen.getByRole("button", { name: "Nova vistoria" })).toBeDisabled();
    expect(screen.getByText("Aguardando dados locais")).toBeInTheDocument();
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(host).not.toHaveBeenCalled();
  });

  it("refuses to complete with an archived responsible without asking the core", async () => {
    const host = core();
    render(<Inspections {...props({ initialInspectionId: detail.id })} />);
    await screen.findByText("#000003 · Rascunho");
    expect(screen.getByText(/O funcionário selecionado está arquivado ou indisponível/)).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Concluir vistoria" }));
    const dialog = screen.getByRole("dialog", { name: "Concluir vistoria?" });
    await userEvent.click(within(dialog).getByRole("button", { name: "Confirmar conclusão" }));
    expect(await within(dialog).findByText("Selecione um funcionário ativo, salve o rascunho e tente concluir novamente.")).toBeInTheDocument();
    expect(calls(host)).not.toContain("transition_inspection");
  });

  it.each([
    ["31 photographs", Array.from({ length: 31 }, (_, n) => new File(["x"], `f${n}.jpg`, { type: "image/jpeg" })), "Limite de 30 fotografias por vistoria."],
    ["a GIF", [new File(["x"], "a.gif", { type: "image/gif" })], "Use PNG, JPEG ou WebP de até 10 MB por arquivo."],
  ])("refuses %s before saving anything", async (_case, files, message) => {
    const host = core();
    render(<Inspections {...props({ initialInspectionId: detail.id })} />);
    await screen.findByText("#000003 · Rascunho");
    await userEvent.click(screen.getByRole("button", { name: "Fotografias" }));
    fireEvent.change(screen.getByLabelText("Selecionar fotografias"), { target: { files } });
    expect(await screen.findByText(message)).toBeInTheDocument();
    await waitFor(() => expect(calls(host)).not.toContain("save_inspection"));
  });

  it.each([
    ["Quilometragem atual", "10000000", "Too big: expected number to be <=9999999"],
    ["Quilometragem atual", "12,5", "Invalid input: expected int, received number"],
    ["Quilometragem atual", "-3", "Too small: expected number to be >=0"],
    ["Quilometragem atual", "-05", "Too small: expected number to be >=0"],
    ["Quilometragem atual", "-0,5", "Invalid input: expected int, received number"],
    ["Data e hora da vistoria", "31/02/2026 10:00", "Data inválida."],
    ["Data e hora da vistoria", "31/02/26 10:00", "Informe data e hora válidas."],
  ])("keeps %s %j as typed and refuses it with its one message in view, sending nothing", async (label, typed, message) => {
    const host = core();
    const user = userEvent.setup();
    const revealed = vi.fn();
    Element.prototype.scrollIntoView = revealed;
    onTestFinished(() => {
      Reflect.deleteProperty(Element.prototype, "scrollIntoView");
    });
    render(<Inspections {...props({ initialInspectionId: detail.id })} />);
    await screen.findByText("#000003 · Rascunho");
    const field = screen.getByRole("textbox", { name: label });
    await user.clear(field);
    await user.type(field, typed);
    await user.tab();
    await user.click(screen.getByRole("button", { name: "Salvar rascunho" }));
    expect(await screen.findByText(message)).toBeInTheDocument();
    expect(screen.getAllByRole("alert")).toHaveLength(1);
    expect(revealed.mock.contexts).toContain(screen.getByRole("alert"));
    expect(field).toHaveValue(typed);
    expect(calls(host)).not.toContain("save_inspection");
  });

  it("sends the mileage typed, whole", async () => {
    const host = core();
    host.mockImplementation(async (name) => {
      if (name === "list_employees") return [];
      if (name === "list_inspections") return [row];
      return detail;
    });
    const user = userEvent.setup();
    render(<Inspections {...props({ initialInspectionId: detail.id })} />);
    await screen.findByText("#000003 · Rascunho");
    await user.type(screen.getByRole("textbox", { name: "Quilometragem atual" }), "9999999");
    await user.click(screen.getByRole("button", { name: "Salvar rascunho" }));
    await waitFor(() => expect(calls(host)).toContain("save_inspection"));
    const saved = host.mock.calls.find(([name]) => name === "save_inspection")![1] as { input: { mileage: number } };
    expect(saved.input.mileage).toBe(9_999_999);
  });

  it("opens on the damages tab when the map comes first, and holds printing and leaving while edits are unsaved", async () => {
    core();
    const settings = { map_first: true } as InspectionsProps["preferences"];
    render(<Inspections {...props({ initialInspectionId: detail.id, preferences: settings })} />);
    await screen.findByText("#000003 · Rascunho");
    const sections = screen.getByRole("navigation", { name: "Seções da vistoria" });
    expect(within(sections).getByRole("button", { name: "Avarias" })).toHaveAttribute("aria-current", "page");
    expect(screen.getByRole("button", { name: "Gerar PDF" })).toBeEnabled();
    await userEvent.click(screen.getByRole("button", { name: "Para-brisa, 0 avarias registradas" }));
    await userEvent.click(screen.getByRole("button", { name: "Adicionar avaria" }));
    const editor = screen.getByRole("dialog", { name: "Nova avaria" });
    await userEvent.type(within(editor).getByLabelText(/^Descrição/), "Trinca");
    await userEvent.click(within(editor).getByRole("button", { name: "Aplicar avaria ao rascunho" }));
    expect(screen.getByText("Há alterações não salvas.")).toBeInTheDocument();
    for (const name of ["Gerar PDF", "Concluir vistoria", "Cancelar vistoria", "Ficha do veículo"])
      expect(screen.getByRole("button", { name })).toBeDisabled();
    await userEvent.click(screen.getByRole("button", { name: "Todas as vistorias" }));
    expect(screen.getByRole("dialog", { name: "Descartar alterações não salvas?" })).toBeInTheDocument();
  });
});

/** A promise the test settles. */
function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((settle) => (resolve = settle));
  return { promise, resolve };
}

// A 2 × 1 PNG.
const png =
  "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAIAAAB7QOjdAAAADUlEQVR4nGP4zwAE/wEHAAH/4iOeWQAAAABJRU5ErkJggg==";

describe("long work on the inspections screen", () => {
  it("shows each file being imported on the photo strip until it is copied", async () => {
    const copies = [deferred<InspectionDetail>(), deferred<InspectionDetail>(), deferred<InspectionDetail>()];
    let copied = 0;
    installDesktop(async (name) => {
      if (name === "list_employees") return [];
      if (name === "list_inspections") return [row];
      if (name === "get_inspection" || name === "save_inspection") return detail;
      if (name === "add_inspection_photo") return copies[copied++]!.promise;
      throw `unexpected ${name}`;
    });
    render(<Inspections {...props({ initialInspectionId: detail.id })} />);
    await screen.findByText("#000003 · Rascunho");
    await userEvent.click(screen.getByRole("button", { name: "Fotografias" }));
    // jsdom's files cannot be read; these answer one byte.
    const files = ["frente.jpg", "lateral.jpg", "traseira.jpg"].map((name) =>
      Object.assign(new File(["x"], name, { type: "image/jpeg" }), { arrayBuffer: async () => new ArrayBuffer(1) }),
    );
    fireEvent.change(screen.getByLabelText("Selecionar fotografias"), { target: { files } });

    const waiting = () => screen.queryAllByRole("listitem").map((item) => item.textContent);
    expect(await screen.findByText("Importando foto 1 de 3…")).toBeInTheDocument();
    expect(waiting()).toEqual(["Copiando para o armazenamento local…frente.jpg", "Na filalateral.jpg", "Na filatraseira.jpg"]);
    expect(screen.getByRole("progressbar", { name: "Fotos importadas" })).toHaveAttribute("value", "0");
    copies[0]!.resolve(detail);
    expect(await screen.findByText("Importando foto 2 de 3…")).toBeInTheDocument();
    expect(waiting()).toEqual(["Copiando para o armazenamento local…lateral.jpg", "Na filatraseira.jpg"]);
    copies[1]!.resolve(detail);
    copies[2]!.resolve(detail);
    await waitFor(() => expect(screen.queryByRole("progressbar")).not.toBeInTheDocument());
    expect(screen.queryByText(/^Importando foto/)).not.toBeInTheDocument();
    expect(waiting()).toEqual([]);
    expect(screen.getByText("3 foto(s) copiada(s) para o armazenamento local.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Salvar rascunho" })).toBeEnabled();
  });

  it("clears the waiting cards when a copy is refused, keeping the photos already copied", async () => {
    let copied = 0;
    installDesktop(async (name) => {
      if (name === "list_employees") return [];
      if (name === "list_inspections") return [row];
      if (name === "get_inspection" || name === "save_inspection") return detail;
      if (name === "add_inspection_photo") {
        copied += 1;
        if (copied === 2) throw "Imagem inválida.";
        return detail;
      }
      throw `unexpected ${name}`;
    });
    render(<Inspections {...props({ initialInspectionId: detail.id })} />);
    await screen.findByText("#000003 · Rascunho");
    await userEvent.click(screen.getByRole("button", { name: "Fotografias" }));
    const files = ["a.jpg", "b.jpg", "c.jpg"].map((name) =>
      Object.assign(new File(["x"], name, { type: "image/jpeg" }), { arrayBuffer: async () => new ArrayBuffer(1) }),
    );
    fireEvent.change(screen.getByLabelText("Selecionar fotografias"), { target: { files } });
    expect(await screen.findByRole("alert")).toHaveTextContent(
      /^1 foto\(s\) adicionada\(s\)\. Imagem inválida\. As fotos confirmadas foram preservadas\.$/,
    );
    // The refusal and the end of the import are drawn together: no waiting card outlives the message.
    expect(screen.queryByRole("progressbar")).not.toBeInTheDocument();
    expect(screen.queryAllByRole("listitem")).toEqual([]);
    expect(copied).toBe(2);
  });

  it("says the PDF is being prepared, photo by photo, until the save dialog is asked for", async () => {
    const photo = (id: string, position: number) => ({ id, region: "Frente" as const, damage_id: null, caption: "", position });
    const withPhotos = { ...detail, photos: [photo("1e6f7a8b-9c0d-4e1f-8a2b-3c4d5e6f7a8b", 0), photo("2e6f7a8b-9c0d-4e1f-8a2b-3c4d5e6f7a8b", 1)] };
    const reads = [deferred<string>(), deferred<string>()];
    let read = 0;
    const host = installDesktop(async (name, args) => {
      if (name === "list_employees") return [];
      if (name === "list_inspections") return [row];
      if (name === "get_inspection") return withPhotos;
      if (name === "read_inspection_photo") return (args as { thumbnail: boolean }).thumbnail ? png : reads[read++]!.promise;
      if (name === "export_inspection_pdf") return "/home/ana/Documentos/Vistoria-000003.pdf";
      throw `unexpected ${name}`;
    });
    render(<Inspections {...props({ initialInspectionId: detail.id })} />);
    await screen.findByText("#000003 · Rascunho");
    await userEvent.click(screen.getByRole("button", { name: "Gerar PDF" }));
    expect(await screen.findByText("Preparando o PDF: foto 1 de 2…")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Preparando PDF…" })).toBeDisabled();
    reads[0]!.resolve(png);
    expect(await screen.findByText("Preparando o PDF: foto 2 de 2…")).toBeInTheDocument();
    expect(calls(host)).not.toContain("export_inspection_pdf");
    reads[1]!.resolve(png);
    expect(await screen.findByText("PDF salvo em /home/ana/Documentos/Vistoria-000003.pdf")).toBeInTheDocument();
    expect(screen.queryByText(/Preparando o PDF/)).not.toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Gerar PDF" })).toBeEnabled();
  });
});
