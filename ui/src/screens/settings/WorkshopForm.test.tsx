import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { decodesAsImage } from "./logoImage";
import { WorkshopForm } from "./WorkshopForm";

// The test DOM decodes no pictures: each test says whether the chosen file decodes.
vi.mock("./logoImage", () => ({ decodesAsImage: vi.fn(async () => true) }));

const png = "data:image/png;base64,iVBORw0KGgo=";
const workshop = { name: "Oficina Central", phone: "", email: "", address: "", logo: png };

describe("WorkshopForm", () => {
  it("refuses a 3 MB logo before reading it and takes a small PNG as a data URL", async () => {
    const user = userEvent.setup({ applyAccept: false });
    const onChange = vi.fn();
    render(<WorkshopForm initial={{ ...workshop, logo: null }} canSave onSave={async () => undefined} onChange={onChange} />);
    const input = screen.getByLabelText("Selecionar logo");
    await user.upload(input, new File([new Uint8Array(3 * 1024 * 1024)], "grande.png", { type: "image/png" }));
    expect(screen.getByRole("alert")).toHaveTextContent("Use uma imagem PNG, JPEG ou WebP de até 2 MB.");
    await user.upload(input, new File(["GIF89a"], "logo.gif", { type: "image/gif" }));
    expect(screen.getByRole("alert")).toHaveTextContent("Use uma imagem PNG, JPEG ou WebP de até 2 MB.");
    await user.upload(input, new File([new Uint8Array([0x89, 0x50, 0x4e, 0x47])], "logo.png", { type: "image/png" }));
    expect(await screen.findByRole("img", { name: "Logo da oficina" })).toHaveAttribute("src", "data:image/png;base64,iVBORw==");
    expect(onChange).toHaveBeenLastCalledWith({ ...workshop, logo: "data:image/png;base64,iVBORw==" });
    expect(input).toHaveValue("");
  });

  it("refuses a file that is named and typed as PNG but does not decode", async () => {
    vi.mocked(decodesAsImage).mockResolvedValueOnce(false);
    const user = userEvent.setup();
    const onChange = vi.fn();
    render(<WorkshopForm initial={{ ...workshop, logo: null }} canSave onSave={async () => undefined} onChange={onChange} />);
    await user.upload(screen.getByLabelText("Selecionar logo"), new File(["não é imagem"], "logo.png", { type: "image/png" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Não foi possível ler a imagem.");
    expect(onChange).not.toHaveBeenCalled();
    expect(screen.queryByRole("img", { name: "Logo da oficina" })).toBeNull();
  });

  it("saves a removed logo as null, then hides the success line when a field changes", async () => {
    const user = userEvent.setup();
    const onSave = vi.fn(async () => undefined);
    render(<WorkshopForm initial={workshop} canSave onSave={onSave} />);
    await user.click(screen.getByRole("button", { name: "Remover logo" }));
    await user.click(screen.getByRole("button", { name: "Salvar configurações" }));
    expect(onSave).toHaveBeenCalledWith({ ...workshop, logo: null });
    expect(await screen.findByText("Configurações salvas no banco local.")).toBeTruthy();
    await user.type(screen.getByRole("textbox", { name: "Telefone com DDD" }), "1");
    expect(screen.queryByText("Configurações salvas no banco local.")).toBeNull();
  });

  it("keeps what was typed while the save ran, unsaved", async () => {
    const user = userEvent.setup();
    let finish: () => void = () => {};
    const onSave = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    const onDirty = vi.fn();
    render(<WorkshopForm initial={workshop} canSave onSave={onSave} onDirty={onDirty} />);
    const phone = screen.getByRole("textbox", { name: "Telefone com DDD" });
    await user.type(phone, " (11) 3333-4444 ");
    await user.click(screen.getByRole("button", { name: "Salvar configurações" }));
    expect(onSave).toHaveBeenCalledWith({ ...workshop, phone: "(11) 3333-4444" });
    await user.type(screen.getByRole("textbox", { name: "E-mail de contato" }), "oficina@exemplo.com");
    finish();
    await waitFor(() => expect(screen.getByRole("button", { name: "Salvar configurações" })).toBeEnabled());
    expect(screen.getByRole("textbox", { name: "E-mail de contato" })).toHaveValue("oficina@exemplo.com");
    expect(screen.queryByText("Configurações salvas no banco local.")).toBeNull();
    expect(onDirty).toHaveBeenLastCalledWith(true);
  });

  it("is clean again when an edit is typed back to the saved value", async () => {
    const user = userEvent.setup();
    const onDirty = vi.fn();
    render(<WorkshopForm initial={workshop} canSave onSave={vi.fn(async () => undefined)} onDirty={onDirty} />);
    const name = screen.getByRole("textbox", { name: "Nome da oficina" });
    await user.type(name, "X");
    expect(onDirty).toHaveBeenLastCalledWith(true);
    await user.type(name, "{Backspace}");
    expect(onDirty).toHaveBeenLastCalledWith(false);
    await user.type(name, "Y");
    await user.click(screen.getByRole("button", { name: "Salvar configurações" }));
    await waitFor(() => expect(onDirty).toHaveBeenLastCalledWith(false));
    // The saved value is the new baseline: typing back to the old one is an edit now.
    await user.type(name, "{Backspace}");
    expect(onDirty).toHaveBeenLastCalledWith(true);
  });

  it("refuses a logo outside the Base64 alphabet on the page and sends nothing", async () => {
    const user = userEvent.setup();
    const onSave = vi.fn(async () => undefined);
    render(<WorkshopForm initial={{ ...workshop, logo: "data:image/png;base64,iVBOR*w0KGgo=" }} canSave onSave={onSave} />);
    await user.click(screen.getByRole("button", { name: "Salvar configurações" }));
    expect(screen.getByRole("alert")).toHaveTextContent("Logo inválido.");
    expect(onSave).not.toHaveBeenCalled();
  });

  it("shows the core's sentence unchanged and keeps what was typed", async () => {
    const user = userEvent.setup();
    const onSave = vi.fn(() => Promise.reject("Use logo PNG, JPEG ou WebP de até 2 MB."));
    render(<WorkshopForm initial={workshop} canSave onSave={onSave} />);
    await user.type(screen.getByRole("textbox", { name: "E-mail de contato" }), "OFICINA@EXEMPLO.COM");
    await user.click(screen.getByRole("button", { name: "Salvar configurações" }));
    expect(onSave).toHaveBeenCalledWith({ ...workshop, email: "oficina@exemplo.com" });
    expect(await screen.findByRole("alert")).toHaveTextContent("Use logo PNG, JPEG ou WebP de até 2 MB.");
    expect(screen.getByRole("textbox", { name: "E-mail de contato" })).toHaveValue("OFICINA@EXEMPLO.COM");
  });

  it("does nothing while saving is not possible", async () => {
    const user = userEvent.setup();
    const onSave = vi.fn(async () => undefined);
    render(<WorkshopForm initial={workshop} canSave={false} onSave={onSave} />);
    await user.type(screen.getByRole("textbox", { name: "Nome da oficina" }), "{Enter}");
    await waitFor(() => expect(onSave).not.toHaveBeenCalled());
  });
});
