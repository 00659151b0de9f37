import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { VehicleCatalog } from "./catalogOptions";
import { VehicleCatalogFields, type CatalogValue } from "./VehicleCatalogFields";

const api = vi.hoisted(() => ({ catalog: vi.fn(), addCatalog: vi.fn() }));
vi.mock("./api", () => ({ registryApi: api }));

const entry = (id: string, name: string, brand_id: string | null = null) => ({ id, name, custom: false, brand_id });
const seeded: VehicleCatalog = {
  brands: [entry("b-vw", "Volkswagen"), entry("b-fi", "Fiat")],
  models: [entry("m-gol", "Gol", "b-vw"), entry("m-uno", "Uno", "b-fi")],
  colors: [entry("c-br", "Branco Pérola")],
};

let latest: CatalogValue;
function Host({ initial }: { initial: CatalogValue }) {
  const [value, setValue] = useState(initial);
  latest = value;
  return (
    <div className="form-grid">
      <VehicleCatalogFields value={value} vehicles={[]} onChange={(patch) => setValue((old) => ({ ...old, ...patch }))} />
    </div>
  );
}

async function pick(user: ReturnType<typeof userEvent.setup>, label: string, option: string) {
  await user.click(screen.getByRole("combobox", { name: label }));
  await user.click(screen.getByRole("option", { name: option }));
}

beforeEach(() => {
  api.catalog.mockReset().mockResolvedValue(seeded);
  api.addCatalog.mockReset();
});

describe("VehicleCatalogFields", () => {
  it("asks before a brand change strands the model, and keeps both on 'Manter'", async () => {
    const user = userEvent.setup();
    render(<Host initial={{ brand: "Volkswagen", model: "Gol", year: null, color: "" }} />);
    await screen.findByText(/Catálogo inicial expansível/);
    await pick(user, "Marca", "Fiat");
    const group = screen.getByRole("group", { name: "Confirmar alteração de fabricante" });
    expect(group).toHaveTextContent(
      "O modelo “Gol” não está associado a Fiat. Deseja trocar a marca e limpar o modelo? O cadastro só será alterado ao salvar.",
    );
    expect(screen.getByRole("combobox", { name: "Marca" })).toBeDisabled();
    await user.click(within(group).getByRole("button", { name: "Manter marca e modelo" }));
    expect(latest).toMatchObject({ brand: "Volkswagen", model: "Gol" });

    await pick(user, "Marca", "Fiat");
    await user.click(screen.getByRole("button", { name: "Trocar marca e limpar modelo" }));
    expect(latest).toMatchObject({ brand: "Fiat", model: "" });
    expect(screen.queryByRole("group", { name: "Confirmar alteração de fabricante" })).toBeNull();
  });

  it("never asks for a brand of the same key, nor when the model belongs to the new brand", async () => {
    const user = userEvent.setup();
    render(<Host initial={{ brand: "volkswagen", model: "Fusca", year: null, color: "" }} />);
    await screen.findByText(/Catálogo inicial expansível/);
    await pick(user, "Marca", "Volkswagen");
    expect(latest).toMatchObject({ brand: "Volkswagen", model: "Fusca" });
    expect(screen.queryByRole("group")).toBeNull();
  });

  it("adds a model under a brand the catalogue lacks and selects the stored name", async () => {
    const user = userEvent.setup();
    const grown: VehicleCatalog = {
      ...seeded,
      brands: [...seeded.brands, entry("b-gu", "Gurgel")],
      models: [...seeded.models, entry("m-br", "BR-800", "b-gu")],
    };
    api.addCatalog.mockResolvedValue(grown);
    render(<Host initial={{ brand: "Gurgel", model: "", year: null, color: "" }} />);
    await screen.findByText(/Catálogo inicial expansível/);
    await user.click(screen.getByRole("combobox", { name: "Modelo" }));
    await user.click(screen.getByRole("option", { name: "Outro modelo / adicionar" }));
    const name = screen.getByRole("textbox", { name: "Novo modelo" });
    expect(name).toHaveFocus();
    await user.type(name, " br 800{Enter}");
    expect(api.addCatalog).toHaveBeenCalledWith("model", " br 800", "Gurgel");
    await waitFor(() => expect(latest.model).toBe("BR-800"));
    expect(screen.queryByRole("textbox", { name: "Novo modelo" })).toBeNull();
    await user.click(screen.getByRole("combobox", { name: "Modelo" }));
    const list = screen.getByRole("listbox", { name: "Opções de Modelo" });
    expect(within(list).getAllByRole("option").map((option) => option.textContent)).toEqual([
      "BR-800",
      "Outro modelo / adicionar",
    ]);
  });

  it("keeps the box open with the core's sentence when an addition is refused", async () => {
    const user = userEvent.setup();
    api.addCatalog.mockRejectedValue("Informe um nome com letras ou números.");
    render(<Host initial={{ brand: "", model: "", year: null, color: "" }} />);
    await screen.findByText(/Catálogo inicial expansível/);
    await user.click(screen.getByRole("combobox", { name: "Cor" }));
    await user.click(screen.getByRole("option", { name: "Outra cor / adicionar" }));
    const add = screen.getByRole("button", { name: "Adicionar ao catálogo" });
    expect(add).toBeDisabled();
    await user.type(screen.getByRole("textbox", { name: "Nova cor" }), "***");
    await user.click(add);
    expect(await screen.findByRole("alert")).toHaveTextContent("Informe um nome com letras ou números.");
    expect(screen.getByRole("textbox", { name: "Nova cor" })).toHaveValue("***");
    expect(screen.queryByRole("button", { name: "Recarregar catálogo" })).toBeNull();
  });

  it("selects the stored colour when the added one already exists written otherwise", async () => {
    const user = userEvent.setup();
    api.addCatalog.mockResolvedValue(seeded);
    render(<Host initial={{ brand: "", model: "", year: null, color: "" }} />);
    await screen.findByText(/Catálogo inicial expansível/);
    await user.click(screen.getByRole("combobox", { name: "Cor" }));
    await user.click(screen.getByRole("option", { name: "Outra cor / adicionar" }));
    await user.type(screen.getByRole("textbox", { name: "Nova cor" }), "branco perola");
    await user.click(screen.getByRole("button", { name: "Adicionar ao catálogo" }));
    await waitFor(() => expect(latest.color).toBe("Branco Pérola"));
  });

  it("offers to reload a catalogue that failed to load", async () => {
    const user = userEvent.setup();
    api.catalog.mockRejectedValueOnce("Não foi possível acessar o banco local. Os dados não foram confirmados.");
    render(<Host initial={{ brand: "", model: "", year: null, color: "" }} />);
    expect(await screen.findByRole("alert")).toHaveTextContent("Não foi possível acessar o banco local.");
    await user.click(screen.getByRole("button", { name: "Recarregar catálogo" }));
    await screen.findByText(/Catálogo inicial expansível/);
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("opens a year outside the list in historical mode and leaves it for a listed year", async () => {
    const user = userEvent.setup();
    render(<Host initial={{ brand: "", model: "", year: 1949, color: "" }} />);
    const select = screen.getByRole("combobox", { name: "Ano (opcional)" });
    expect(select).toHaveValue("historical");
    expect(screen.getByRole("textbox", { name: "Ano histórico (1900 a 2100)" })).toHaveValue("1949");
    await user.selectOptions(select, "1980");
    expect(latest.year).toBe(1980);
    expect(screen.queryByRole("textbox", { name: "Ano histórico (1900 a 2100)" })).toBeNull();
    await user.selectOptions(select, "historical");
    expect(latest.year).toBe(1980);
    await user.clear(screen.getByRole("textbox", { name: "Ano histórico (1900 a 2100)" }));
    expect(latest.year).toBeNull();
    const first = within(select).getAllByRole("option")[1]!;
    expect(first).toHaveTextContent(String(new Date().getFullYear() + 1));
  });
});
