import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it } from "vitest";
import { App } from "../../shell/App";
import { installFakeCore, personalization, workspace, type FakeCore } from "../../testing/fakeCore";
import type { PersonalizationState } from "./records";

const stale = "A configuração foi alterada em outra janela. Reabra o assistente.";

let core: FakeCore | null = null;
afterEach(() => {
  core?.uninstall();
  core = null;
});

/**
 * A core that keeps the personalization's version the way the schema does: the workshop and
 * specialty writes raise it, and a save with an older version is refused.
 */
function start(initial: Partial<PersonalizationState>, settings: Partial<PersonalizationState["settings"]> = {}) {
  let current = personalization({ installation_kind: "existing", status: "not_started", version: 3, ...initial }, settings);
  let specialties: string[] = [];
  core = installFakeCore({
    load_workspace: () => workspace(),
    load_personalization: () => ({ ...current, specialties }),
    save_workshop: () => {
      current = { ...current, version: current.version + 1 };
      return null;
    },
    load_specialties: () => specialties,
    save_specialties: (input) => {
      const codes = (input as { codes: string[] }).codes;
      const changed = codes.filter((code) => !specialties.includes(code)).length + specialties.filter((code) => !codes.includes(code)).length;
      specialties = codes;
      current = { ...current, version: current.version + changed };
      return null;
    },
    save_personalization: (input) => {
      const sent = input as { expected_version: number; action: string; step: number };
      if (sent.expected_version !== current.version) throw stale;
      current = { ...current, status: "deferred", step: sent.step, version: current.version + 1 };
      return { ...current, specialties };
    },
  });
  const user = userEvent.setup();
  render(<App />);
  return user;
}

const sidebarEntry = (name: string) =>
  within(screen.getByRole("navigation", { name: "Navegação principal" })).getByRole("button", { name: new RegExp(`^${name}`) });

describe("the personalization centre", () => {
  it("reloads the state after the identity and the specialties are saved, so 'Fazer depois' is not refused", async () => {
    const user = start({});
    expect(await screen.findByText("Personalize sua experiência no VELNO Vezivud")).toBeVisible();

    await user.click(sidebarEntry("Minha oficina"));
    await user.type(screen.getByLabelText(/Nome da oficina/), " Norte");
    await user.click(screen.getByRole("button", { name: "Salvar configurações" }));
    await screen.findByText("Configurações salvas no banco local.");
    const panel = screen.getByRole("region", { name: "Especialidades da oficina" });
    await waitFor(() => expect(within(panel).getByRole("checkbox", { name: "Pintura" })).toBeEnabled());
    await user.click(within(panel).getByRole("checkbox", { name: "Pintura" }));
    await user.click(within(panel).getByRole("checkbox", { name: "Funilaria" }));
    await user.click(within(panel).getByRole("button", { name: "Salvar especialidades" }));
    await screen.findByText("Especialidades salvas neste computador.");
    await waitFor(() => expect(core!.callsOf("load_personalization")).toHaveLength(3));

    await user.click(sidebarEntry("Visão geral"));
    await user.click(screen.getByRole("button", { name: "Fazer depois" }));
    await waitFor(() => expect(screen.queryByText("Personalize sua experiência no VELNO Vezivud")).toBeNull());
    // 3, then +1 for the identity and +2 for the two specialties.
    expect(core!.callsOf("save_personalization")).toEqual([{ input: { expected_version: 6, action: "defer", step: 0, draft: null } }]);
    expect(screen.queryByText(stale, { exact: false })).toBeNull();
  });

  it("opens the wizard by itself only for a new installation that has not finished or left the setup", async () => {
    start({ installation_kind: "new", status: "in_progress", step: 0 }, { home: "inventory" });
    expect(await screen.findByRole("heading", { level: 1, name: "Bem-vindo ao VELNO Vezivud" })).toBeVisible();
  });

  it("starts an existing installation on its home view with the banner on the overview", async () => {
    const user = start({ installation_kind: "existing", status: "not_started" }, { home: "vehicles" });
    await waitFor(() => expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("Veículos"));
    await user.click(sidebarEntry("Visão geral"));
    expect(screen.getByRole("button", { name: "Configurar agora" })).toBeVisible();
  });

  it("offers to resume a deferred draft from the centre and shows no banner", async () => {
    const draft = { workshop: workspace().workshop, specialties: [], settings: personalization().settings };
    const user = start({ status: "deferred", draft, step: 3 });
    await screen.findByText("Modo local");
    expect(screen.queryByText("Personalize sua experiência no VELNO Vezivud")).toBeNull();
    await user.click(sidebarEntry("Minha oficina"));
    await user.click(await screen.findByRole("button", { name: "Retomar configuração" }));
    expect(await screen.findByRole("heading", { level: 1, name: "Serviços frequentes" })).toBeVisible();
  });
});
