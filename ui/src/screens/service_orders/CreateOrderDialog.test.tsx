// "Nova OS" offers its approved revisions and its customers in the searchable picker: the rows
// and texts of the lists it was given, in their order, chosen by typing part of the text.
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { offered, pick } from "../../testing/picker";
import type { Customer } from "../registers/workspace";
import { CreateOrderDialog, type ApprovedSource, type CreateChoices, type CreateMode } from "./CreateOrderDialog";
import type { CreateOrder } from "./vocabulary";

const source = (id: string, number: number, revision: number, status: string, customer: string | null, plate: string | null): ApprovedSource => ({
  id,
  number,
  revision,
  status,
  customer,
  plate,
});
const customer = (id: string, name: string, archived_at: string | null = null): Customer => ({
  id,
  name,
  document: null,
  phone: null,
  email: null,
  address: null,
  notes: null,
  archived_at,
});

const choices: CreateChoices = {
  sources: [
    source("r9", 9, 1, "approved", "Zélia Prado", "XYZ9A99"),
    source("r5", 5, 2, "approved", "Marta Quintela", "ABC1D21"),
    source("r6", 6, 1, "superseded", "Marta Quintela", "ABC1D21"),
    source("r7", 7, 3, "approved", null, null),
  ],
  customers: [customer("c2", "Otávio Lemos"), customer("c1", "Ana Conceição"), customer("c3", "Bruno Antigo", "2026-01-01T00:00:00.000Z")],
  vehicles: [],
  inspections: [],
  employees: [],
  orderedRevisions: new Set(),
};

function Dialog({ mode, onRevision, onDraft }: { mode: CreateMode; onRevision: (id: string) => void; onDraft: (patch: Partial<CreateOrder>) => void }) {
  const [draft, setDraft] = useState<CreateOrder>({
    request_id: "q1",
    source_revision_id: null,
    customer_id: "",
    vehicle_id: "v-old",
    employee_id: null,
    inspection_id: "i-old",
    due_date: "",
    notes: "",
  });
  return (
    <CreateOrderDialog
      draft={draft}
      mode={mode}
      choices={choices}
      busy={false}
      reading={false}
      error=""
      onDraft={(patch) => {
        onDraft(patch);
        setDraft({ ...draft, ...patch });
      }}
      onMode={() => undefined}
      onRevision={(id) => {
        onRevision(id);
        setDraft({ ...draft, source_revision_id: id });
      }}
      onSubmit={() => undefined}
      onClose={() => undefined}
    />
  );
}

describe("the creation dialog's pickers", () => {
  it.each([
    {
      mode: "estimate" as const,
      label: "Revisão aprovada",
      offers: ["000009 / R1 — Zélia Prado — XYZ9A99", "000005 / R2 — Marta Quintela — ABC1D21", "000007 / R3 —  — "],
      typed: "marta",
      chosen: "000005 / R2 — Marta Quintela — ABC1D21",
    },
    { mode: "standalone" as const, label: "Cliente", offers: ["Otávio Lemos", "Ana Conceição"], typed: "conceicao", chosen: "Ana Conceição" },
  ])("$label offers its rows in their order and takes the one chosen by typing", async ({ mode, label, offers, typed, chosen }) => {
    const onRevision = vi.fn();
    const onDraft = vi.fn();
    const user = userEvent.setup();
    render(<Dialog mode={mode} onRevision={onRevision} onDraft={onDraft} />);
    const picker = screen.getByRole("combobox", { name: label });
    expect(picker).toHaveAttribute("placeholder", "Selecione");
    await user.click(picker);
    expect(offered(picker)).toEqual(offers);
    await user.keyboard("{Escape}");

    await pick(user, picker, chosen, typed);
    expect(picker).toHaveValue(chosen);
    if (mode === "estimate") expect(onRevision).toHaveBeenCalledWith("r5");
    // Another customer clears the vehicle and the inspection.
    else expect(onDraft).toHaveBeenCalledWith({ customer_id: "c1", vehicle_id: "", inspection_id: null });
  });
});
