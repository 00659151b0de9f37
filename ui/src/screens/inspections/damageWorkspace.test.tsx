import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { applyDamage, damageEditorProblem, newDamage, removeDamage } from "./damageEdits";
import { DamageWorkspace } from "./DamageWorkspace";
import type { DamageEntry, PhotoEntry } from "./inspectionModel";
import { movePhotoUp } from "./PhotosTab";
import { VehicleDamageMap } from "./VehicleDamageMap";

const ids = {
  a: "0d7a3c4e-1b2f-4a5d-9e6f-7a8b9c0d1e2f",
  b: "1d7a3c4e-1b2f-4a5d-9e6f-7a8b9c0d1e2f",
  p1: "a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c51",
  p2: "a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c52",
  p3: "a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c53",
};

const damage = (id: string, patch: Partial<DamageEntry> = {}): DamageEntry => ({
  ...newDamage("Hood", id),
  description: "Risco",
  ...patch,
});
const photo = (id: string, damage_id: string | null, position: number): PhotoEntry => ({
  id,
  region: "Frente",
  damage_id,
  caption: "",
  position,
});

describe("damage edits", () => {
  it("proposes the selected panel's region, or Outras regiões, and the kind Outro", () => {
    expect(newDamage("WheelRearLeft", ids.a)).toMatchObject({ body_panel_code: "WheelRearLeft", region: "Lateral esquerda", kind: "Outro", severity: null });
    expect(newDamage("MirrorLeft", ids.a).region).toBe("Lateral esquerda");
    expect(newDamage(null, ids.a)).toMatchObject({ body_panel_code: null, region: "Outras regiões" });
  });

  it("moves a ticked photo's link from another damage and unlinks an unticked own photo", () => {
    const lists = {
      damages: [damage(ids.a), damage(ids.b)],
      photos: [photo(ids.p1, ids.a, 0), photo(ids.p2, ids.b, 1), photo(ids.p3, null, 2)],
    };
    const next = applyDamage(lists, { ...damage(ids.b), description: "  Amassado  " }, new Set([ids.p1]));
    expect(next.damages.map((entry) => [entry.id, entry.description])).toEqual([
      [ids.a, "Risco"],
      [ids.b, "Amassado"],
    ]);
    expect(next.photos.map((entry) => entry.damage_id)).toEqual([ids.b, null, null]);
  });

  it("appends a new damage at the end", () => {
    const next = applyDamage({ damages: [damage(ids.a)], photos: [] }, damage(ids.b), new Set());
    expect(next.damages.map((entry) => entry.id)).toEqual([ids.a, ids.b]);
  });

  it.each([
    ["blank description", { description: "   " }],
    ["description over 1000", { description: "x".repeat(1001) }],
    ["unknown panel", { body_panel_code: "Wing" }],
  ])("refuses a %s and changes nothing", (_case, patch) => {
    const lists = { damages: [damage(ids.a)], photos: [] };
    expect(() => applyDamage(lists, damage(ids.a, patch), new Set())).toThrow(damageEditorProblem);
  });

  it("removes a damage and unlinks its photos in the same change", () => {
    const next = removeDamage({ damages: [damage(ids.a), damage(ids.b)], photos: [photo(ids.p1, ids.a, 0), photo(ids.p2, ids.b, 1)] }, ids.a);
    expect(next.damages.map((entry) => entry.id)).toEqual([ids.b]);
    expect(next.photos.map((entry) => entry.damage_id)).toEqual([null, ids.b]);
  });
});

describe("movePhotoUp", () => {
  it("swaps the card with the one before and renumbers from 0 in display order", () => {
    const photos = [photo(ids.p1, null, 5), photo(ids.p3, null, 9), photo(ids.p2, null, 7)];
    expect(movePhotoUp(photos, 2).map((entry) => [entry.id, entry.position])).toEqual([
      [ids.p1, 0],
      [ids.p3, 1],
      [ids.p2, 2],
    ]);
  });
});

describe("VehicleDamageMap", () => {
  it("names each panel with its count and draws badges only where damages lie", () => {
    const { container } = render(
      <VehicleDamageMap damages={[{ body_panel_code: "Roof" }, { body_panel_code: "Roof" }, { body_panel_code: null }, { body_panel_code: "Hood" }]} selected="Hood" onSelect={() => {}} />,
    );
    expect(screen.getByRole("button", { name: "Teto, 2 avarias registradas" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Capô, 1 avaria registrada" })).toHaveAttribute("aria-pressed", "true");
    expect(screen.getByRole("button", { name: "Para-brisa, 0 avarias registradas" })).toHaveAttribute("aria-pressed", "false");
    expect(screen.getAllByRole("button")).toHaveLength(25);
    expect([...container.querySelectorAll(".damage-badge text")].map((badge) => badge.textContent)).toEqual(["1", "2"]);
    // Tooltips count with "(s)" like the lines; only the accessible names agree with the count.
    expect([...container.querySelectorAll("title")].map((title) => title.textContent)).toEqual(
      expect.arrayContaining(["Capô · 1 avaria(s)", "Teto · 2 avaria(s)", "Para-brisa"]),
    );
    expect(screen.getByText("Capô · 1 avaria(s) registrada(s)")).toBeInTheDocument();
  });

  it.each<[string, Array<{ body_panel_code: string | null }>, string, string]>([
    ["no damage", [], "0 peça(s) afetada(s)", "0 avaria(s) no registro"],
    ["one damage", [{ body_panel_code: "Hood" }], "1 peça(s) afetada(s)", "1 avaria(s) no registro"],
    ["two on the hood, one on the roof", [{ body_panel_code: "Hood" }, { body_panel_code: "Hood" }, { body_panel_code: "Roof" }], "2 peça(s) afetada(s)", "3 avaria(s) no registro"],
  ])("counts %s with (s)", (_case, damages, panels, all) => {
    render(<VehicleDamageMap damages={damages} selected={null} onSelect={() => {}} />);
    expect(screen.getByText(panels)).toBeInTheDocument();
    expect(screen.getByText(all)).toBeInTheDocument();
  });

  it("selects with a click, Enter or Space, and never otherwise", () => {
    const onSelect = vi.fn();
    render(<VehicleDamageMap damages={[]} selected={null} onSelect={onSelect} />);
    const trunk = screen.getByRole("button", { name: "Porta-malas / tampa traseira, 0 avarias registradas" });
    fireEvent.click(trunk);
    fireEvent.keyDown(trunk, { key: "Enter" });
    const space = fireEvent.keyDown(trunk, { key: " " });
    fireEvent.keyDown(trunk, { key: "a" });
    expect(onSelect.mock.calls).toEqual([["Trunk"], ["Trunk"], ["Trunk"]]);
    expect(space).toBe(false); // the page does not scroll
    expect(screen.getByText("Selecione uma peça. A seleção não cria um registro.")).toBeInTheDocument();
    fireEvent.focus(trunk);
    expect(screen.getByText("Porta-malas / tampa traseira · 0 avaria(s) registrada(s)")).toBeInTheDocument();
  });
});

describe("DamageWorkspace", () => {
  it("counts the damages without panel and each damage's linked photographs with (s)", () => {
    const legacy = damage(ids.b, { body_panel_code: null, region: "Interior" });
    render(
      <DamageWorkspace
        damages={[damage(ids.a), legacy]}
        photos={[photo(ids.p1, ids.a, 0), photo(ids.p2, null, 1)]}
        readOnly={false}
        busy={false}
        onChange={() => {}}
        onShowPhoto={() => {}}
        onGoToPhotos={() => {}}
      />,
    );
    expect(
      screen.getByText(/^1 avaria\(s\) sem peça detalhada\. A região histórica foi preservada e não é atribuída automaticamente a uma peça\./),
    ).toBeInTheDocument();
    expect(screen.getAllByText(/fotografia\(s\) vinculada\(s\)$/).map((line) => line.textContent)).toEqual([
      "1 fotografia(s) vinculada(s)",
      "0 fotografia(s) vinculada(s)",
    ]);
  });
});
