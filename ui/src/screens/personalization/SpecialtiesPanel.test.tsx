import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { SpecialtiesPanel } from "./SpecialtiesPanel";

const api = vi.hoisted(() => ({ loadSpecialties: vi.fn(), saveSpecialties: vi.fn() }));
vi.mock("./api", () => api);

beforeEach(() => {
  api.loadSpecialties.mockReset().mockResolvedValue(["ac", "paint"]);
  api.saveSpecialties.mockReset().mockResolvedValue(null);
});

describe("SpecialtiesPanel", () => {
  it("sends the loaded codes followed by the newly ticked ones, and says so", async () => {
    const user = userEvent.setup();
    const onSaved = vi.fn();
    render(<SpecialtiesPanel canSave onSaved={onSaved} />);
    const labels = screen.getAllByRole("checkbox").map((box) => box.parentElement?.textContent);
    expect(labels[0]).toBe("Mecânica geral");
    expect(labels.at(-1)).toBe("Centro automotivo / multisserviços");
    await waitFor(() => expect(screen.getByRole("checkbox", { name: "Pintura" })).toBeChecked());
    await user.click(screen.getByRole("checkbox", { name: "Funilaria" }));
    await user.click(screen.getByRole("checkbox", { name: "Mecânica geral" }));
    await user.click(screen.getByRole("checkbox", { name: "Ar-condicionado" }));
    await user.click(screen.getByRole("button", { name: "Salvar especialidades" }));
    expect(api.saveSpecialties).toHaveBeenCalledWith(["paint", "bodywork", "mechanical"]);
    expect(await screen.findByRole("status")).toHaveTextContent("Especialidades salvas neste computador.");
    expect(onSaved).toHaveBeenCalledTimes(1);
    await user.click(screen.getByRole("checkbox", { name: "Pneus e alinhamento" }));
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("reads when it may read, and stays locked when it may not save", async () => {
    render(<SpecialtiesPanel canSave={false} canRead />);
    await waitFor(() => expect(screen.getByRole("checkbox", { name: "Pintura" })).toBeChecked());
    expect(screen.getByRole("button", { name: "Salvar especialidades" })).toBeDisabled();
    expect(screen.getByRole("checkbox", { name: "Funilaria" })).toBeDisabled();
  });

  it("reports unsaved ticks until they are unticked again or saved", async () => {
    const user = userEvent.setup();
    const onDirty = vi.fn();
    render(<SpecialtiesPanel canSave onDirty={onDirty} />);
    await waitFor(() => expect(screen.getByRole("checkbox", { name: "Pintura" })).toBeChecked());
    expect(onDirty).toHaveBeenLastCalledWith(false);
    await user.click(screen.getByRole("checkbox", { name: "Funilaria" }));
    expect(onDirty).toHaveBeenLastCalledWith(true);
    await user.click(screen.getByRole("checkbox", { name: "Funilaria" }));
    expect(onDirty).toHaveBeenLastCalledWith(false);
    // Unticked and ticked again lands at the end of the list: still the saved set.
    await user.click(screen.getByRole("checkbox", { name: "Ar-condicionado" }));
    await user.click(screen.getByRole("checkbox", { name: "Ar-condicionado" }));
    expect(onDirty).toHaveBeenLastCalledWith(false);
    await user.click(screen.getByRole("checkbox", { name: "Funilaria" }));
    await user.click(screen.getByRole("button", { name: "Salvar especialidades" }));
    await waitFor(() => expect(onDirty).toHaveBeenLastCalledWith(false));
  });

  it("shows a refused save unchanged and keeps the ticks", async () => {
    const user = userEvent.setup();
    api.saveSpecialties.mockRejectedValue("Especialidade inválida.");
    render(<SpecialtiesPanel canSave />);
    await waitFor(() => expect(screen.getByRole("checkbox", { name: "Pintura" })).toBeChecked());
    await user.click(screen.getByRole("checkbox", { name: "Funilaria" }));
    await user.click(screen.getByRole("button", { name: "Salvar especialidades" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Especialidade inválida.");
    expect(screen.getByRole("checkbox", { name: "Funilaria" })).toBeChecked();
  });

  it("loads nothing before it may read, and stays disabled after a failed load", async () => {
    api.loadSpecialties.mockRejectedValue("Banco local indisponível. Reinicie o aplicativo.");
    const { rerender } = render(<SpecialtiesPanel canSave={false} />);
    expect(api.loadSpecialties).not.toHaveBeenCalled();
    rerender(<SpecialtiesPanel canSave />);
    expect(await screen.findByRole("alert")).toHaveTextContent("Banco local indisponível. Reinicie o aplicativo.");
    expect(screen.getByRole("button", { name: "Salvar especialidades" })).toBeDisabled();
  });
});
