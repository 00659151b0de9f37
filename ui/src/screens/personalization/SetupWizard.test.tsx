import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeCore, type FakeCore } from "../../testing/fakeCore";
import { defaultSettings, type PersonalizationDraft, type PersonalizationState } from "./records";
import { SetupWizard } from "./SetupWizard";

const workshop = { name: "Oficina Central", phone: "", email: "", address: "", logo: null };

function state(extra: Partial<PersonalizationState> = {}): PersonalizationState {
  return {
    installation_kind: "new",
    status: "not_started",
    step: 0,
    settings: defaultSettings(),
    draft: null,
    specialties: [],
    version: 1,
    completed_at: null,
    ...extra,
  };
}

interface SaveInput {
  expected_version: number;
  action: string;
  step: number;
  draft: PersonalizationDraft | null;
}

let core: FakeCore | null = null;
afterEach(() => {
  core?.uninstall();
  core = null;
});

/** A core whose save answers the next version, or refuses with `refuse(input)` when it gives a sentence. */
function start(initial: PersonalizationState, refuse: (input: SaveInput) => string | null = () => null, current = workshop) {
  let version = initial.version;
  core = installFakeCore({
    save_personalization: (input) => {
      const sent = input as SaveInput;
      const refusal = refuse(sent);
      if (refusal) throw refusal;
      version += sent.action === "complete" ? 5 : 1;
      return state({
        status: sent.action === "complete" ? "completed" : sent.action === "defer" ? "deferred" : "in_progress",
        step: sent.action === "complete" ? 5 : sent.step,
        draft: sent.action === "complete" ? null : (sent.draft ?? initial.draft),
        specialties: sent.action === "complete" ? sent.draft!.specialties : initial.specialties,
        version,
      });
    },
  });
  const props = { onSaved: vi.fn(), onClose: vi.fn(), onEnter: vi.fn() };
  render(<SetupWizard initial={initial} workshop={current} {...props} />);
  return { ...props, user: userEvent.setup() };
}

const saves = () => core!.callsOf("save_personalization").map((call) => call.input as SaveInput);
const heading = () => screen.getByRole("heading", { level: 1 });
const button = (name: string) => screen.getByRole("button", { name });

describe("a new installation", () => {
  it("walks the six steps, saving the draft at every move, and completes", async () => {
    const { user, onSaved, onEnter } = start(state());
    expect(heading()).toHaveTextContent("Bem-vindo ao VELNO Vezivud");
    expect(heading()).toHaveFocus();

    await user.click(button("Configurar minha oficina"));
    const identity = await screen.findByRole("heading", { level: 1, name: "Sua identidade" });
    // The step takes the focus once it is on screen, an effect after the render that shows it.
    await waitFor(() => expect(identity).toHaveFocus());
    expect(saves()[0]).toEqual({ expected_version: 1, action: "draft", step: 1, draft: { workshop, specialties: [], settings: defaultSettings() } });

    await user.clear(screen.getByLabelText(/Nome da oficina/));
    await user.type(screen.getByLabelText(/Nome da oficina/), "  Auto Center Silva ");
    await user.click(button("Continuar"));
    await screen.findByRole("heading", { level: 1, name: "Seu perfil" });
    // The form's normalised identity travels in the draft.
    expect(saves()[1]).toMatchObject({ expected_version: 2, step: 2, draft: { workshop: { ...workshop, name: "Auto Center Silva" } } });

    await user.click(screen.getByRole("button", { name: /Funilaria e pintura/ }));
    expect(screen.getByRole("button", { name: /Funilaria e pintura/ })).toHaveAttribute("aria-pressed", "true");
    await user.click(screen.getByRole("checkbox", { name: "Ar-condicionado" }));
    await user.click(button("Continuar"));
    await screen.findByRole("heading", { level: 1, name: "Serviços frequentes" });

    await user.click(screen.getByRole("checkbox", { name: /Pintura de porta/ }));
    await user.type(screen.getByLabelText("Descrição do serviço"), "Envelopamento");
    await user.click(button("Adicionar aos favoritos"));
    expect(screen.getByRole("checkbox", { name: /Envelopamento/ })).toBeChecked();
    await user.click(button("Continuar"));
    await screen.findByRole("heading", { level: 1, name: "Seu jeito de trabalhar" });

    await user.selectOptions(screen.getByLabelText("Tela inicial preferida"), "estimates");
    await user.click(screen.getByRole("checkbox", { name: "Estoque e compras" }));
    await user.click(button("Subir atalho Estoque e compras"));
    await user.click(screen.getByRole("checkbox", { name: "Pintura" }));
    await user.click(button("Continuar"));
    await screen.findByRole("heading", { level: 1, name: "Conferir e concluir" });

    const summary = screen.getByRole("region", { name: "Resumo da configuração" });
    expect(within(summary).getByRole("heading", { name: "Auto Center Silva" })).toBeVisible();
    expect(within(summary).getByText("Funilaria e pintura")).toBeVisible();
    expect(within(summary).getByText("Funilaria · Pintura · Ar-condicionado")).toBeVisible();
    expect(within(summary).getByText("Envelopamento · Pintura de porta")).toBeVisible();
    expect(within(summary).getByText("Vistorias → Orçamentos → Clientes → Estoque e compras → Veículos")).toBeVisible();
    expect(within(summary).getByText("Recebimento geral · versão 1")).toBeVisible();

    await user.click(button("Confirmar configuração"));
    const ready = await screen.findByRole("heading", { level: 1, name: "Sua oficina está pronta" });
    await waitFor(() => expect(ready).toHaveFocus());
    const completion = saves().at(-1)!;
    expect(completion).toMatchObject({ expected_version: 6, action: "complete", step: 5 });
    expect(completion.draft!.settings).toMatchObject({
      profile: "bodywork",
      home: "estimates",
      shortcuts: ["inspections", "estimates", "customers", "inventory", "vehicles"],
      highlights: ["paint"],
      favorite_ids: ["service-011", expect.stringMatching(/^custom-[0-9a-f-]{36}$/)],
    });
    expect(completion.draft!.specialties).toEqual(["bodywork", "paint", "ac"]);
    expect(onSaved).toHaveBeenCalledTimes(6);

    await user.click(button("Entrar no VELNO Vezivud"));
    expect(onEnter).toHaveBeenCalledOnce();
  });

  it("numbers the six steps 1 to 6 in the side list, a passed step showing its check mark instead", async () => {
    const { user } = start(state());
    const steps = () => within(screen.getByRole("list", { name: "Progresso da configuração" })).getAllByRole("listitem");
    expect(steps().map((step) => step.textContent)).toEqual([
      "1Boas-vindas",
      "2Sua identidade",
      "3Seu perfil",
      "4Serviços frequentes",
      "5Seu jeito de trabalhar",
      "6Conferir e concluir",
    ]);
    await user.click(button("Configurar minha oficina"));
    await screen.findByRole("heading", { level: 1, name: "Sua identidade" });
    expect(steps()[0]).toHaveTextContent(/^Boas-vindas \(concluída\)$/);
    expect(steps()[1]).toHaveAttribute("aria-current", "step");
    expect(steps()[1]).toHaveTextContent(/^2Sua identidade$/);
  });

  it("asks for a profile on the page before sending step 2", async () => {
    const { user } = start(state({ draft: { workshop, specialties: [], settings: defaultSettings() }, step: 2, status: "in_progress" }));
    await user.click(button("Continuar"));
    expect(screen.getByRole("alert")).toHaveTextContent("Selecione a atividade principal.");
    expect(saves()).toEqual([]);
    expect(heading()).toHaveTextContent("Seu perfil");
  });
});

describe("refusals and leaving", () => {
  it("shows the core's refusal on the step that caused it and keeps the step and the draft", async () => {
    const sevenShortcuts = (input: SaveInput) =>
      (input.draft?.settings.shortcuts.length ?? 0) > 6 ? "Seleção inválida ou duplicada." : null;
    const stored = { workshop, specialties: [], settings: { ...defaultSettings(), profile: "ac" } };
    const { user } = start(state({ draft: stored, step: 4, status: "in_progress", version: 7 }), sevenShortcuts);
    for (const view of ["Funcionários", "Financeiro", "Agenda operacional"]) await user.click(screen.getByRole("checkbox", { name: view }));
    await user.click(button("Continuar"));
    expect(await screen.findByRole("alert")).toHaveTextContent("Seleção inválida ou duplicada.");
    expect(heading()).toHaveTextContent("Seu jeito de trabalhar");
    expect(screen.getByRole("checkbox", { name: "Agenda operacional" })).toBeChecked();

    // Unticking one lets the same move through, still at the version read first.
    await user.click(screen.getByRole("checkbox", { name: "Agenda operacional" }));
    await user.click(button("Continuar"));
    await screen.findByRole("heading", { level: 1, name: "Conferir e concluir" });
    expect(saves().map((input) => input.expected_version)).toEqual([7, 7]);
  });

  it("keeps the wizard open when completion is refused on the page", async () => {
    const stored = { workshop: { ...workshop, email: "sem-arroba" }, specialties: [], settings: { ...defaultSettings(), profile: "ac" } };
    const { user } = start(state({ draft: stored, step: 5, status: "in_progress" }));
    await user.click(button("Confirmar configuração"));
    expect(screen.getByRole("alert")).toHaveTextContent("Informe um e-mail válido.");
    expect(saves()).toEqual([]);
  });

  it("says in the identity form that the progress was not saved when the core refuses step 1", async () => {
    const stored = { workshop, specialties: [], settings: defaultSettings() };
    const { user } = start(state({ draft: stored, step: 1, status: "in_progress" }), () => "Dados da oficina excedem os limites.");
    await user.click(button("Continuar"));
    const alerts = await screen.findAllByRole("alert");
    // The form's own line first, then the core's sentence beside the button that was pressed.
    expect(alerts.map((alert) => alert.textContent)).toEqual([
      "Não foi possível salvar o progresso. Confira o aviso.",
      "Dados da oficina excedem os limites.",
    ]);
    expect(heading()).toHaveTextContent("Sua identidade");
  });

  it("stays open when 'Salvar e sair' is refused", async () => {
    const stored = { workshop, specialties: [], settings: defaultSettings() };
    const { user, onClose } = start(state({ draft: stored, step: 2, status: "in_progress" }), () =>
      "A configuração foi alterada em outra janela. Reabra o assistente.",
    );
    await user.click(button("Salvar e sair"));
    expect(await screen.findByRole("alert")).toHaveTextContent("A configuração foi alterada em outra janela. Reabra o assistente.");
    expect(onClose).not.toHaveBeenCalled();
    expect(heading()).toHaveTextContent("Seu perfil");
  });

  it("stores the draft with 'Salvar e sair' at the current step and closes", async () => {
    const stored = { workshop, specialties: ["ac"], settings: { ...defaultSettings(), profile: "ac" } };
    const { user, onClose } = start(state({ draft: stored, step: 3, status: "in_progress", specialties: ["ac"], version: 9 }));
    expect(heading()).toHaveTextContent("Serviços frequentes");
    await user.click(button("Salvar e sair"));
    await waitFor(() => expect(onClose).toHaveBeenCalledOnce());
    expect(saves()).toEqual([{ expected_version: 9, action: "defer", step: 3, draft: stored }]);
  });

  it("carries unchecked identity edits back with 'Voltar'", async () => {
    const stored = { workshop, specialties: [], settings: defaultSettings() };
    const { user } = start(state({ draft: stored, step: 1, status: "in_progress" }));
    await user.type(screen.getByLabelText("E-mail de contato"), "sem-arroba");
    await user.click(button("Voltar"));
    await screen.findByRole("heading", { level: 1, name: "Bem-vindo ao VELNO Vezivud" });
    expect(saves()[0]).toMatchObject({ action: "draft", step: 0, draft: { workshop: { ...workshop, email: "sem-arroba" } } });
  });
});

describe("resuming after 'Minha oficina' saved", () => {
  const stored: PersonalizationDraft = {
    workshop: { ...workshop, phone: "(11) 4002-8922" },
    specialties: ["mechanical", "paint"],
    settings: { ...defaultSettings(), profile: "mechanical", highlights: ["paint"], favorite_ids: ["service-007"] },
  };

  it("resumes with the stored draft as it was, even after 'Minha oficina' saved", async () => {
    const renamed = { ...workshop, name: "Auto Center Silva" };
    const resumed = state({ draft: stored, step: 3, status: "deferred", specialties: ["mechanical"], version: 23 });
    const { user } = start(resumed, () => null, renamed);
    await user.click(button("Salvar e sair"));
    await waitFor(() => expect(saves()).toHaveLength(1));
    expect(saves()[0]!.draft).toEqual(stored);
  });

  it("keeps the stored draft whole when nothing was saved since", async () => {
    const { user } = start(state({ draft: stored, step: 3, status: "deferred", specialties: ["mechanical", "paint"], version: 20 }));
    await user.click(button("Salvar e sair"));
    await waitFor(() => expect(saves()).toHaveLength(1));
    expect(saves()[0]!.draft).toEqual(stored);
  });
});
