import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useEffect } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { customer, ids, installFakeCore, personalization, vehicle, workspace, type FakeCore } from "../testing/fakeCore";
import { offered } from "../testing/picker";
import type { InspectionsProps } from "../screens/inspections/Inspections";
import { App } from "./App";

// A stand-in inspection screen whose edits and operations the tests switch on and off.
const inspectionScreen: { props: InspectionsProps | null } = { props: null };
vi.mock("../screens/inspections/Inspections", () => ({
  Inspections: (props: InspectionsProps) => {
    inspectionScreen.props = props;
    // Like every screen, it reports both flags false when it unmounts.
    useEffect(
      () => () => {
        inspectionScreen.props?.onDirty(false);
        inspectionScreen.props?.onBusy(false);
      },
      [],
    );
    return <p>Tela de vistorias</p>;
  },
}));

let core: FakeCore | null = null;
afterEach(() => {
  Reflect.deleteProperty(Element.prototype, "scrollIntoView");
  core?.uninstall();
  core = null;
  inspectionScreen.props = null;
});

function start(handlers: Parameters<typeof installFakeCore>[0] = {}) {
  core = installFakeCore({
    load_workspace: () => workspace(),
    load_personalization: () => personalization(),
    load_specialties: () => [],
    ...handlers,
  });
  const user = userEvent.setup();
  render(<App />);
  return { core, user };
}

/** The registers `first` at start; every later read is held until the test lands it through `reloads`. */
function heldReloads(first: ReturnType<typeof workspace>) {
  const reloads: Array<(loaded: ReturnType<typeof workspace>) => void> = [];
  const load_workspace = () =>
    core!.callsOf("load_workspace").length === 1 ? first : new Promise<ReturnType<typeof workspace>>((resolve) => reloads.push(resolve));
  return { reloads, load_workspace };
}

const sidebar = () => screen.getByRole("navigation", { name: "Navegação principal" });
const sidebarEntry = (name: string) => within(sidebar()).getByRole("button", { name: new RegExp(`^${name}`) });
const heading = () => screen.getByRole("heading", { level: 1 });
const lastGuardReport = () => core!.callsOf("set_edit_guard").at(-1)?.input;

describe("start-up", () => {
  it("loads the workspace, then the personalization, and reports a clear guard", async () => {
    start();
    await waitFor(() => expect(core!.callsOf("load_personalization")).toHaveLength(1));
    const names = core!.calls.map((call) => call.name).filter((name) => name !== "set_edit_guard" && name !== "load_operations_dashboard");
    expect(names).toEqual(["load_workspace", "load_personalization"]);
    expect(core!.callsOf("load_operations_dashboard")).toHaveLength(1);
    expect(core!.callsOf("set_edit_guard")[0]).toEqual({ input: { dirty: false, busy: false } });
    expect(await screen.findByText("Modo local")).toBeVisible();
  });

  it("opens the wizard on a new installation and leaves it for later", async () => {
    const { user } = start({
      load_personalization: () => personalization({ installation_kind: "new", status: "not_started", version: 4, step: 0 }),
      save_personalization: () => personalization({ installation_kind: "new", status: "deferred", version: 5 }),
    });
    expect(await screen.findByRole("heading", { name: "Bem-vindo ao VELNO Vezivud" })).toBeVisible();
    expect(screen.queryByRole("navigation", { name: "Navegação principal" })).toBeNull();

    await user.click(screen.getByRole("button", { name: "Salvar e sair" }));
    expect(await screen.findByRole("heading", { level: 1, name: "Visão geral" })).toBeVisible();
    expect(core!.callsOf("save_personalization")).toEqual([
      {
        input: expect.objectContaining({
          expected_version: 4,
          action: "defer",
          step: 0,
          draft: expect.objectContaining({ workshop: workspace().workshop, specialties: [] }),
        }),
      },
    ]);
    expect(screen.queryByText("Personalize sua experiência no VELNO Vezivud")).toBeNull();
  });

  it("leaves the setup for later once, however quickly 'Fazer depois' is pressed twice", async () => {
    let answer: (value: unknown) => void = () => {};
    const { user } = start({
      load_personalization: () => personalization({ installation_kind: "existing", status: "not_started", version: 4 }),
      save_personalization: () => new Promise((resolve) => (answer = resolve)),
    });
    const later = await screen.findByRole("button", { name: "Fazer depois" });
    await user.dblClick(later);
    answer(personalization({ installation_kind: "existing", status: "deferred", version: 5 }));
    await waitFor(() => expect(screen.queryByText("Personalize sua experiência no VELNO Vezivud")).toBeNull());
    expect(core!.callsOf("save_personalization")).toHaveLength(1);
    expect(screen.queryByText(/^Personalização indisponível/)).toBeNull();
  });

  it("applies the preferred home view once, not again on later reloads", async () => {
    const joao = customer(ids.joao, "João da Silva");
    const { user } = start({
      load_workspace: () => workspace({ customers: [joao] }),
      load_personalization: () => personalization({}, { home: "finance" }),
      save_customer: () => ids.joao,
    });
    await waitFor(() => expect(heading()).toHaveTextContent("Financeiro"));
    expect(await screen.findByText(/^Registros manuais em BRL\./)).toBeVisible();

    await user.click(sidebarEntry("Clientes"));
    await user.click(screen.getByRole("button", { name: "Abrir cadastro de João da Silva" }));
    await user.click(screen.getByRole("button", { name: "Salvar cadastro" }));
    await waitFor(() => expect(core!.callsOf("load_personalization")).toHaveLength(2));
    expect(heading()).toHaveTextContent("Clientes");
  });

  it("keeps a view chosen before the personalization arrives instead of the home view", async () => {
    let answer: (value: unknown) => void = () => {};
    const { user } = start({
      load_workspace: () => workspace({ customers: [customer(ids.joao, "João da Silva")] }),
      load_personalization: () => new Promise((resolve) => (answer = resolve)),
    });
    await waitFor(() => expect(core!.callsOf("load_personalization")).toHaveLength(1));
    await user.click(sidebarEntry("Clientes"));
    expect(heading()).toHaveTextContent("Clientes");

    await act(async () => answer(personalization({}, { home: "finance" })));
    expect(heading()).toHaveTextContent("Clientes");
    expect(screen.getByRole("button", { name: "Abrir cadastro de João da Silva" })).toBeVisible();
  });

  it("shows a browser preview without a database outside the desktop shell", async () => {
    render(<App />);
    expect(await screen.findByText("Prévia da interface · sem banco de dados")).toBeVisible();
    expect(screen.getByText(/^O banco SQLite está disponível no aplicativo desktop\./)).toBeVisible();
    expect(screen.getByText("Prévia web")).toHaveClass("status-pending");
    expect(screen.queryByRole("button", { name: "Tentar novamente" })).toBeNull();
    expect(screen.getAllByText("—")).toHaveLength(3);
    expect(screen.getByText("Seus veículos aparecerão aqui")).toBeVisible();
    expect(screen.getByRole("button", { name: "Novo cliente" })).toBeDisabled();
  });

  it("offers to try again when the core cannot open the data", async () => {
    let fail = true;
    const { user } = start({
      load_workspace: () => {
        if (fail) throw "Banco local indisponível. Reinicie o aplicativo.";
        return workspace();
      },
    });
    expect(await screen.findByText("Não foi possível abrir os dados locais")).toBeVisible();
    expect(screen.getByText("Banco local indisponível. Reinicie o aplicativo.")).toBeVisible();
    expect(screen.getByText("Banco indisponível")).toBeVisible();
    fail = false;
    await user.click(screen.getByRole("button", { name: "Tentar novamente" }));
    expect(await screen.findByText("Modo local")).toBeVisible();
    expect(screen.queryByText("Não foi possível abrir os dados locais")).toBeNull();
  });
});

describe("global search", () => {
  const joao = customer(ids.joao, "João da Silva", { phone: "(11) 1234-5678" });
  const maria = customer(ids.maria, "Maria Souza");
  const data = () =>
    workspace({
      customers: [joao, maria],
      vehicles: [vehicle(ids.gol, ids.joao, "ABC1D23", { archived_at: "2026-01-01T00:00:00.000Z" })],
    });

  it("says what each view searches and takes at most 200 characters", async () => {
    const { user } = start();
    const box = screen.getByRole("searchbox", { name: "Buscar clientes, placas ou veículos" });
    expect(box).toHaveAttribute("placeholder", "Buscar clientes, placas ou veículos…");
    expect(box).toHaveAttribute("maxLength", "200");
    await user.click(sidebarEntry("Estoque e compras"));
    expect(screen.getByRole("searchbox", { name: "Buscar produtos, códigos, fornecedores ou pedidos" })).toHaveAttribute(
      "placeholder",
      "Buscar produto, código, fornecedor ou pedido…",
    );
    await user.click(sidebarEntry("Relatórios"));
    expect(screen.getByRole("searchbox", { name: "Buscar nos registros do relatório" })).toHaveAttribute(
      "placeholder",
      "Buscar nos registros do relatório",
    );
  });

  it("filters the register while the view stays and is emptied by a switch of view", async () => {
    const { user } = start({ load_workspace: data });
    await screen.findByText("Modo local");
    await user.click(sidebarEntry("Clientes"));
    const box = screen.getByRole("searchbox");
    await user.type(box, "joao 1234");
    const rows = within(screen.getByRole("table", { name: "Clientes" })).getAllByRole("row");
    expect(rows).toHaveLength(2);
    expect(rows[1]).toHaveTextContent("João da Silva");
    // The register counts archived vehicles too.
    expect(rows[1]).toHaveTextContent("1 veículo(s)");

    await user.click(sidebarEntry("Veículos"));
    expect(screen.getByRole("searchbox")).toHaveValue("");
  });

  it("finds a customer by a punctuated CPF or phone and lists both as stored", async () => {
    const ana = customer(ids.maria, "Ana Lima", { document: "52998224725", phone: "11912345678" });
    const { user } = start({ load_workspace: () => workspace({ customers: [joao, ana], vehicles: [] }) });
    await screen.findByText("Modo local");
    await user.click(sidebarEntry("Clientes"));
    for (const query of ["529.982.247-25", "(11) 91234-5678"]) {
      await user.clear(screen.getByRole("searchbox"));
      await user.type(screen.getByRole("searchbox"), query);
      const rows = within(screen.getByRole("table", { name: "Clientes" })).getAllByRole("row");
      expect(rows).toHaveLength(2);
      expect(rows[1]).toHaveTextContent("Ana Lima52998224725");
      expect(rows[1]).toHaveTextContent("11912345678");
    }
  });

  it("shows search results on the overview, counting only active vehicles", async () => {
    const { user } = start({ load_workspace: data });
    await screen.findByText("Modo local");
    await user.type(screen.getByRole("searchbox"), "silva");
    expect(screen.getByRole("heading", { name: "Resultados da busca" })).toBeVisible();
    expect(screen.getByText("1 cliente(s) e 0 veículo(s)")).toBeVisible();
    expect(screen.getByRole("table", { name: "Clientes" })).toHaveTextContent("0 veículo(s)");
    expect(screen.getByText("Nenhum veículo encontrado")).toBeVisible();

    // Both the box's own button and the results' button empty the search.
    const clearButtons = screen.getAllByRole("button", { name: "Limpar busca" });
    expect(clearButtons).toHaveLength(2);
    await user.click(clearButtons[1]!);
    expect(screen.queryByRole("heading", { name: "Resultados da busca" })).toBeNull();
    expect(screen.getByRole("searchbox")).toHaveValue("");
  });
});

describe("navigation guard", () => {
  async function onInspections() {
    const started = start();
    await screen.findByText("Modo local");
    await started.user.click(sidebarEntry("Vistorias"));
    await screen.findByText("Tela de vistorias");
    return started;
  }

  it("opens every view at its top", async () => {
    const { user } = await onInspections();
    const scrolled = vi.spyOn(window, "scrollTo");
    await user.click(sidebarEntry("Financeiro"));
    await waitFor(() => expect(heading()).toHaveTextContent("Financeiro"));
    expect(scrolled).toHaveBeenCalledWith(0, 0);
    scrolled.mockRestore();
  });

  it("asks before leaving unsaved edits, keeps them on request and discards them on confirmation", async () => {
    const { user } = await onInspections();
    inspectionScreen.props!.onDirty(true);
    await waitFor(() => expect(lastGuardReport()).toEqual({ dirty: true, busy: false }));

    await user.click(sidebarEntry("Financeiro"));
    const question = await screen.findByRole("dialog", { name: "Sair da vistoria?" });
    expect(question).toHaveTextContent(
      "Há alterações não salvas ou uma operação em andamento. Aguarde o salvamento antes de sair. Para descartar somente a edição local, confirme abaixo.",
    );
    await user.click(within(question).getByRole("button", { name: "Continuar na vistoria" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByText("Tela de vistorias")).toBeVisible();

    await user.click(sidebarEntry("Financeiro"));
    await user.click(within(await screen.findByRole("dialog")).getByRole("button", { name: "Descartar edição e sair" }));
    await waitFor(() => expect(heading()).toHaveTextContent("Financeiro"));
    await waitFor(() => expect(lastGuardReport()).toEqual({ dirty: false, busy: false }));
  });

  it("refuses to leave while an operation runs, even with unsaved edits, bringing each refusal into view", async () => {
    const revealed = vi.fn(function (this: Element) {
      return this.textContent;
    });
    // jsdom has no scrolling: the page's own call is what is looked at.
    Element.prototype.scrollIntoView = revealed;
    const { user } = await onInspections();
    inspectionScreen.props!.onDirty(true);
    inspectionScreen.props!.onBusy(true);
    await user.click(sidebarEntry("Financeiro"));
    expect(await screen.findByText("Aguarde a operação terminar antes de navegar.")).toBeVisible();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(heading()).toHaveTextContent("Vistorias");
    // The same refusal again, after the user scrolled away: shown anew where it can be seen.
    await user.click(sidebarEntry("Financeiro"));
    await waitFor(() => expect(revealed.mock.results.filter((result) => String(result.value).includes("Aguarde a operação"))).toHaveLength(2));
  });

  it("holds the discard while an operation that started during the question runs", async () => {
    const { user } = await onInspections();
    inspectionScreen.props!.onDirty(true);
    await user.click(sidebarEntry("Produção"));
    const question = await screen.findByRole("dialog");
    inspectionScreen.props!.onBusy(true);
    await waitFor(() => expect(within(question).getByRole("button", { name: "Descartar edição e sair" })).toBeDisabled());
    inspectionScreen.props!.onBusy(false);
    await waitFor(() => expect(within(question).getByRole("button", { name: "Descartar edição e sair" })).toBeEnabled());
  });

  it("does nothing for the view already shown, keeping the notice", async () => {
    const { user } = await onInspections();
    inspectionScreen.props!.onDirty(true);
    inspectionScreen.props!.onBusy(true);
    await user.click(sidebarEntry("Clientes"));
    await screen.findByText("Aguarde a operação terminar antes de navegar.");
    await user.click(sidebarEntry("Vistorias"));
    expect(screen.getByText("Aguarde a operação terminar antes de navegar.")).toBeVisible();
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("guards unsaved edits of the workshop identity like a screen's", async () => {
    const { user } = start();
    await screen.findByText("Modo local");
    await user.click(sidebarEntry("Minha oficina"));
    await user.type(screen.getByLabelText(/Nome da oficina/), " Norte");
    await user.click(sidebarEntry("Clientes"));
    const question = await screen.findByRole("dialog", { name: "Sair do formulário?" });
    await user.click(within(question).getByRole("button", { name: "Continuar edição" }));
    expect(screen.getByLabelText(/Nome da oficina/)).toHaveValue("Oficina Central Norte");
  });

  it("guards a ticked specialty, and lets the view go once the tick is undone", async () => {
    const { user } = start({ load_specialties: () => ["paint"] });
    await screen.findByText("Modo local");
    await user.click(sidebarEntry("Minha oficina"));
    await waitFor(() => expect(screen.getByRole("checkbox", { name: "Pintura" })).toBeChecked());
    await user.click(screen.getByRole("checkbox", { name: "Funilaria" }));
    await user.click(sidebarEntry("Clientes"));
    const question = await screen.findByRole("dialog", { name: "Sair do formulário?" });
    await user.click(within(question).getByRole("button", { name: "Continuar edição" }));
    await user.click(screen.getByRole("checkbox", { name: "Funilaria" }));
    await user.click(sidebarEntry("Clientes"));
    expect(heading()).toHaveTextContent("Clientes");
  });
});

describe("record openings", () => {
  it("opens a vehicle from a screen in its form over the vehicles view, and back to its inspections", async () => {
    const { user } = start({
      load_workspace: () =>
        workspace({ customers: [customer(ids.joao, "João da Silva")], vehicles: [vehicle(ids.gol, ids.joao, "ABC1D23")] }),
      load_vehicle_catalog: () => ({ brands: [], models: [], colors: [] }),
    });
    await screen.findByText("Modo local");
    await user.click(sidebarEntry("Vistorias"));
    await screen.findByText("Tela de vistorias");
    // A vehicle the workspace does not hold opens nothing.
    act(() => inspectionScreen.props!.open({ kind: "vehicle", id: ids.strada }));
    expect(heading()).toHaveTextContent("Vistorias");
    expect(screen.queryByRole("dialog")).toBeNull();

    act(() => inspectionScreen.props!.open({ kind: "vehicle", id: ids.gol }));
    const form = await screen.findByRole("dialog", { name: "Consultar e editar veículo" });
    // The dialog hides the page from the accessibility tree while it is open.
    expect(screen.getByRole("heading", { level: 1, hidden: true })).toHaveTextContent("Veículos");
    await user.click(within(form).getByRole("button", { name: "Vistorias deste veículo" }));
    await screen.findByText("Tela de vistorias");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(inspectionScreen.props).toMatchObject({ vehicleId: ids.gol, initialInspectionId: null });
  });
});

describe("registers", () => {
  it("reports an open customer form as unsaved edits to the close guard", async () => {
    const { user } = start();
    await screen.findByText("Modo local");
    await user.click(screen.getByRole("button", { name: "Novo cliente" }));
    await screen.findByRole("dialog", { name: "Novo cliente" });
    await waitFor(() => expect(lastGuardReport()).toEqual({ dirty: true, busy: false }));
    await user.click(screen.getByRole("button", { name: "Cancelar" }));
    await waitFor(() => expect(lastGuardReport()).toEqual({ dirty: false, busy: false }));
  });

  it("closes a saved form at once and opens the next one while the registers are read again", async () => {
    let loads = 0;
    let finishReload: (loaded: ReturnType<typeof workspace>) => void = () => {};
    const { user } = start({
      load_workspace: () => {
        loads += 1;
        return loads === 1 ? workspace() : new Promise((resolve) => (finishReload = resolve));
      },
      save_customer: () => ids.joao,
    });
    await screen.findByText("Modo local");
    await user.click(screen.getByRole("button", { name: "Novo cliente" }));
    await user.type(screen.getByLabelText(/Nome completo ou razão social/), "João da Silva");
    await waitFor(() => expect(lastGuardReport()).toEqual({ dirty: true, busy: false }));
    await user.click(screen.getByRole("button", { name: "Salvar cadastro" }));
    // Answered: the form is gone and the close guard clear, though the registers are still coming.
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(core!.callsOf("load_workspace")).toHaveLength(2);
    await waitFor(() => expect(lastGuardReport()).toEqual({ dirty: false, busy: false }));
    expect(screen.getByText("Cadastro salvo no banco local.")).toBeVisible();
    // The next customer can be typed meanwhile, into its own form.
    await user.click(screen.getByRole("button", { name: "Novo cliente" }));
    const next = await screen.findByRole("dialog", { name: "Novo cliente" });
    await user.type(within(next).getByLabelText(/Nome completo ou razão social/), "Kill q10-002");
    await act(async () => finishReload(workspace({ customers: [customer(ids.joao, "João da Silva")] })));
    expect(within(next).getByLabelText(/Nome completo ou razão social/)).toHaveValue("Kill q10-002");
  });

  it("opens a record saved moments ago with its saved values while the registers are read again", async () => {
    const joao = customer(ids.joao, "João da Silva", { phone: "(11) 91111-1111" });
    const { reloads, load_workspace } = heldReloads(workspace({ customers: [joao] }));
    const { user } = start({
      load_workspace,
      save_customer: () => ids.joao,
    });
    await screen.findByText("Modo local");
    await user.click(sidebarEntry("Clientes"));
    const reopen = async () => {
      await user.click(screen.getByRole("button", { name: "Abrir cadastro de João da Silva" }));
      return screen.findByRole("dialog", { name: "Consultar e editar cliente" });
    };
    const save = async (form: HTMLElement) => {
      await user.click(within(form).getByRole("button", { name: "Salvar cadastro" }));
      await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    };

    let form = await reopen();
    await user.clear(within(form).getByLabelText("Telefone com DDD"));
    await user.type(within(form).getByLabelText("Telefone com DDD"), "(11) 92222-2222");
    await save(form);
    // The registers are still being read: the customer opens with the phone just saved.
    form = await reopen();
    expect(within(form).getByLabelText("Telefone com DDD")).toHaveValue("(11) 92222-2222");
    await user.type(within(form).getByLabelText("E-mail"), "joao@exemplo.com");
    await save(form);
    // The first reload, read before the second save, lands last but one: it brings nothing back.
    await act(async () => reloads[0]!(workspace({ customers: [{ ...joao, phone: "(11) 92222-2222" }] })));
    form = await reopen();
    expect(within(form).getByLabelText("E-mail")).toHaveValue("joao@exemplo.com");
    await user.click(within(form).getByRole("button", { name: "Cancelar" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());

    expect(core!.callsOf("save_customer").map(({ input }) => input)).toEqual([
      expect.objectContaining({ id: ids.joao, phone: "(11) 92222-2222", email: "" }),
      expect.objectContaining({ id: ids.joao, phone: "(11) 92222-2222", email: "joao@exemplo.com" }),
    ]);
    await act(async () => reloads[1]!(workspace({ customers: [{ ...joao, phone: "(11) 92222-2222", email: "joao@exemplo.com" }] })));
    expect(screen.queryByText("Abrindo banco local…")).toBeNull();
  });

  it("asks the leave question before a form with typed text closes, and discards only on confirmation", async () => {
    const { user } = start();
    await screen.findByText("Modo local");
    await user.click(screen.getByRole("button", { name: "Novo cliente" }));
    const form = await screen.findByRole("dialog", { name: "Novo cliente" });
    await user.type(within(form).getByLabelText(/Nome completo ou razão social/), "Jo");
    await user.click(within(form).getByRole("button", { name: "Cancelar" }));
    const question = await screen.findByRole("dialog", { name: "Sair do formulário?" });
    await user.click(within(question).getByRole("button", { name: "Continuar edição" }));
    expect(within(form).getByLabelText(/Nome completo ou razão social/)).toHaveValue("Jo");
    await user.keyboard("{Escape}");
    await user.click(within(await screen.findByRole("dialog", { name: "Sair do formulário?" })).getByRole("button", { name: "Descartar edição e sair" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(core!.callsOf("save_customer")).toEqual([]);
  });

  it("saves a customer, reloads, and says when the reload fails", async () => {
    let loads = 0;
    const { user } = start({
      load_workspace: () => {
        loads += 1;
        if (loads > 1) throw "Banco local indisponível. Reinicie o aplicativo.";
        return workspace();
      },
      save_customer: () => ids.joao,
    });
    await screen.findByText("Modo local");
    await user.click(screen.getByRole("button", { name: "Novo cliente" }));
    await user.type(screen.getByLabelText(/Nome completo ou razão social/), "  João da Silva ");
    await user.type(screen.getByLabelText("E-mail"), "JOAO@Exemplo.com");
    await user.click(screen.getByRole("button", { name: "Salvar cadastro" }));

    expect(await screen.findByText("Cadastro salvo. A consulta não pôde ser atualizada; recarregue os dados.")).toBeVisible();
    expect(screen.getByText("Falha ao atualizar os dados após salvar.")).toBeVisible();
    expect(core!.callsOf("save_customer")).toEqual([
      {
        input: { id: null, name: "João da Silva", document: "", phone: "", email: "joao@exemplo.com", address: "", notes: "" },
      },
    ]);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("shows the core's refusal inside the form and keeps it open", async () => {
    const { user } = start({
      save_customer: () => {
        throw "Documento já cadastrado para outro cliente.";
      },
    });
    await screen.findByText("Modo local");
    await user.click(screen.getByRole("button", { name: "Novo cliente" }));
    await user.type(screen.getByLabelText(/Nome completo ou razão social/), "Ana");
    await user.click(screen.getByRole("button", { name: "Salvar cadastro" }));
    const dialog = await screen.findByRole("dialog");
    expect(await within(dialog).findByText("Documento já cadastrado para outro cliente.")).toBeVisible();
    expect(screen.getByLabelText(/Nome completo ou razão social/)).toHaveValue("Ana");
  });

  it("offers in each new vehicle's form the active customers as they are now, saved or archived since its last opening", async () => {
    const maria = customer(ids.maria, "Maria Souza", { document: "12345678909" });
    const { reloads, load_workspace } = heldReloads(workspace({ customers: [maria] }));
    const { user } = start({
      load_workspace,
      load_vehicle_catalog: () => ({ brands: [], models: [], colors: [] }),
      save_customer: () => ids.joao,
      set_customer_archived: () => null,
    });
    await screen.findByText("Modo local");
    const owners = async () => {
      await user.click(sidebarEntry("Veículos"));
      await user.click(screen.getByRole("button", { name: "Novo veículo" }));
      const form = await screen.findByRole("dialog", { name: "Novo veículo" });
      const picker = within(form).getByRole("combobox", { name: "Cliente proprietário" });
      await user.click(picker);
      const names = offered(picker);
      await user.click(within(form).getByRole("button", { name: "Cancelar" }));
      await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
      return names;
    };
    const saved = async (form: HTMLElement, button: string) => {
      await user.click(within(form).getByRole("button", { name: button }));
      await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    };

    expect(await owners()).toEqual(["Selecione um cliente", "Maria Souza · 12345678909"]);
    await user.click(sidebarEntry("Clientes"));
    await user.click(screen.getByRole("button", { name: "Novo cliente" }));
    let form = await screen.findByRole("dialog", { name: "Novo cliente" });
    await user.type(within(form).getByLabelText(/Nome completo ou razão social/), "João da Silva");
    await saved(form, "Salvar cadastro");
    // While the registers are read again, and once they land.
    expect(await owners()).toEqual(["Selecione um cliente", "Maria Souza · 12345678909", "João da Silva"]);
    await act(async () => reloads[0]!(workspace({ customers: [maria, customer(ids.joao, "João da Silva")] })));
    expect(await owners()).toEqual(["Selecione um cliente", "Maria Souza · 12345678909", "João da Silva"]);

    await user.click(sidebarEntry("Clientes"));
    await user.click(screen.getByRole("button", { name: "Abrir cadastro de Maria Souza" }));
    form = await screen.findByRole("dialog", { name: "Consultar e editar cliente" });
    await user.click(within(form).getByRole("button", { name: "Arquivar cadastro" }));
    await saved(form, "Confirmar arquivamento");
    expect(await owners()).toEqual(["Selecione um cliente", "João da Silva"]);

    await user.click(sidebarEntry("Clientes"));
    await user.click(screen.getByRole("button", { name: "Abrir cadastro de João da Silva" }));
    form = await screen.findByRole("dialog", { name: "Consultar e editar cliente" });
    await user.type(within(form).getByLabelText(/Nome completo ou razão social/), " Filho");
    await saved(form, "Salvar cadastro");
    expect(await owners()).toEqual(["Selecione um cliente", "João da Silva Filho"]);
  });

  it("without an active customer, holds the new vehicle back and offers a customer first", async () => {
    const { user } = start({ load_workspace: () => workspace({ workshop: { ...workspace().workshop, name: "Minha oficina" } }) });
    await screen.findByText("Modo local");
    const steps = within(screen.getByRole("region", { name: "Primeiros passos" })).getAllByRole("button");
    expect(steps.map((step) => step.textContent)).toEqual([
      "01Configure sua oficinaNome, contato e identidade",
      "02Cadastre um clienteComece sua base de contatos",
      "03Adicione um veículoVincule ao seu proprietário",
    ]);
    expect(steps[2]).toBeDisabled();

    await user.click(sidebarEntry("Veículos"));
    expect(screen.getByRole("button", { name: "Novo veículo" })).toBeDisabled();
    expect(screen.getByText("Primeiro, cadastre o cliente proprietário.")).toBeVisible();
    await user.click(screen.getByRole("button", { name: "Cadastrar cliente" }));
    expect(await screen.findByRole("dialog", { name: "Novo cliente" })).toBeVisible();
  });

  it("lists archived records under the filter and switches it off for a new record", async () => {
    const { user } = start({
      load_workspace: () => workspace({ customers: [customer(ids.maria, "Maria Souza", { archived_at: "2026-01-01T00:00:00.000Z" })] }),
    });
    await screen.findByText("Modo local");
    await user.click(sidebarEntry("Clientes"));
    expect(screen.getByText("Sua base de clientes começa aqui")).toBeVisible();
    await user.selectOptions(screen.getByRole("combobox", { name: "Exibir cadastros" }), "Arquivados");
    expect(screen.getByRole("table", { name: "Clientes" })).toHaveTextContent("Maria Souza");
    await user.click(screen.getByRole("button", { name: "Abrir cadastro de Maria Souza" }));
    const dialog = await screen.findByRole("dialog", { name: "Consultar cliente" });
    expect(within(dialog).getByRole("button", { name: "Restaurar cadastro" })).toBeVisible();
    expect(within(dialog).queryByRole("button", { name: "Salvar cadastro" })).toBeNull();
    await user.click(within(dialog).getByRole("button", { name: "Cancelar" }));
    await user.click(screen.getByRole("button", { name: "Novo cliente" }));
    await user.click(screen.getByRole("button", { name: "Cancelar" }));
    expect(screen.getByRole("combobox", { name: "Exibir cadastros" })).toHaveValue("active");
  });
});
