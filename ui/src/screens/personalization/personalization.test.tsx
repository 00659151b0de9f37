import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { personalization, workspace } from "../../testing/fakeCore";
import { PersonalizationCentre } from "./PersonalizationCentre";
import { PersonalizedPanel } from "./PersonalizedPanel";
import { favoriteServiceDescriptions } from "./personalization";

describe("personalized panel", () => {
  it("names the profile, combines other profiles' sentence and shows no shortcut without shortcuts", () => {
    const { settings } = personalization({}, { profile: "automotive", highlights: ["multiservice", "tires"] });
    render(<PersonalizedPanel settings={settings} onNavigate={vi.fn()} />);
    expect(screen.getByRole("heading", { name: "Centro automotivo" })).toBeVisible();
    expect(screen.getByText("Uma visão combinada das especialidades do seu estabelecimento.")).toBeVisible();
    expect(screen.getByText("Centro automotivo / multisserviços · Pneus e alinhamento")).toBeVisible();
    expect(screen.queryAllByRole("button")).toHaveLength(0);
  });

  it("offers the shortcuts in order and the bodywork link, each a navigation", async () => {
    const onNavigate = vi.fn();
    const { settings } = personalization({}, { profile: "bodywork", shortcuts: ["finance", "customers"] });
    render(<PersonalizedPanel settings={settings} onNavigate={onNavigate} />);
    const buttons = screen.getAllByRole("button").map((button) => button.textContent);
    expect(buttons).toEqual(["Financeiro", "Clientes", "Consultar avarias e mapa nas vistorias"]);
    await userEvent.click(screen.getByRole("button", { name: "Consultar avarias e mapa nas vistorias" }));
    expect(onNavigate).toHaveBeenCalledWith("inspections");
  });

  it("lists favourite services in the merged order, own services first, skipping unknown ids", () => {
    const { settings } = personalization(
      {},
      {
        favorite_ids: ["service-002", "sumiu", "custom-1", "service-001"],
        services: [{ id: "custom-1", description: "Polimento técnico", category: "paint", category_label: "" }],
      },
    );
    expect(favoriteServiceDescriptions(settings)).toEqual(["Polimento técnico", "Diagnóstico mecânico", "Reparo de transmissão"]);
  });
});

describe("personalization centre", () => {
  it.each([
    [null, "Abrir assistente de personalização", true],
    [
      personalization({ draft: { workshop: workspace().workshop, specialties: [], settings: personalization().settings } }),
      "Retomar configuração",
      false,
    ],
    [personalization({ draft: null }), "Abrir assistente de personalização", false],
  ] as const)("state %# offers %s", (value, label, disabled) => {
    render(<PersonalizationCentre value={value} onOpen={vi.fn()} />);
    const button = screen.getByRole("button", { name: label });
    expect(button.hasAttribute("disabled")).toBe(disabled);
  });

  it("summarises profile, favourites and checklist", () => {
    render(
      <PersonalizationCentre
        value={personalization({}, { profile: "", favorite_ids: ["a", "b"], checklist: "general" })}
        onOpen={vi.fn()}
      />,
    );
    expect(screen.getByText("Ainda não configurado")).toBeVisible();
    expect(screen.getByText("2")).toBeVisible();
    expect(screen.getByText("Recebimento geral")).toBeVisible();
  });
});
