// The order-finance module: payment keys and authorizations refused before anything is sent.
import { describe, expect, it, vi } from "vitest";
import { buildAuthorization, buildPaymentFields } from "./orderFinance";

vi.stubEnv("TZ", "America/Sao_Paulo");

const now = new Date("2026-03-10T14:30:40-03:00");

describe("buildPaymentFields", () => {
  it("answers the four payment keys with the zone's offset and the reference trimmed", () => {
    const reference = ` ${"r".repeat(160)} `;
    expect(buildPaymentFields("2026-03-10T14:30", "pix", reference, "", now)).toEqual({
      entry_date: "2026-03-10",
      occurred_at: "2026-03-10T14:30:00-03:00",
      payment_method: "pix",
      payment_reference: "r".repeat(160),
    });
  });

  it.each([
    ["2026-03-10T14:31", "pix", "", "Pagamento não pode ter data/hora futura."],
    ["2026-03-10T14:30", "", "", "Selecione a forma de pagamento."],
    ["2026-03-10T14:30", "boleto", "", "Selecione a forma de pagamento."],
    ["2026-03-10T14:30", "pix", "r".repeat(161), "Referência deve ter até 160 caracteres."],
    ["2026-02-30T10:00", "pix", "", "Horário inválido ou inexistente no fuso deste computador."],
  ])("refuses %s by %s", (local, method, reference, sentence) => {
    expect(() => buildPaymentFields(local, method, reference, "", now)).toThrow(sentence);
  });
});

describe("buildPaymentFields in a zone with clock changes", () => {
  it("refuses a skipped hour, asks the offset of a repeated one and takes the chosen offset", () => {
    vi.stubEnv("TZ", "America/New_York");
    const build = buildPaymentFields;
    const later = new Date("2026-12-01T12:00:00Z");
    expect(() => build("2026-03-08T02:30", "cash", "", "", later)).toThrow(
      "Horário inválido ou inexistente no fuso deste computador.",
    );
    expect(() => build("2026-11-01T01:30", "cash", "", "", later)).toThrow(
      "Horário repetido por mudança de fuso. Escolha explicitamente o offset.",
    );
    expect(build("2026-11-01T01:30", "cash", "", "2026-11-01T01:30:00-05:00", later).occurred_at).toBe(
      "2026-11-01T01:30:00-05:00",
    );
    vi.stubEnv("TZ", "America/Sao_Paulo");
  });
});

describe("buildAuthorization", () => {
  const fields = {
    amount: "1234,50",
    representative: "  Maria Lima ",
    channel: "whatsapp",
    occurredLocal: "2026-03-10T09:15",
    reference: " conversa 12 ",
    notes: " Aprovou o serviço extra ",
  };

  it("answers the record with its strings trimmed", () => {
    expect(buildAuthorization(fields)).toEqual({
      amount_cents: 123450,
      representative: "Maria Lima",
      channel: "whatsapp",
      occurred_at: "2026-03-10T09:15:00-03:00",
      reference: "conversa 12",
      notes: "Aprovou o serviço extra",
    });
  });

  it.each([
    [{ amount: "0" }, "Informe valor positivo, com até duas casas decimais e dentro do limite."],
    [{ amount: "10,005" }, "Informe número positivo com até 2 casas, sem separador de milhar."],
    [{ representative: "M" }, "Informe quem autorizou (2 a 120 caracteres)."],
    [{ notes: "ok" }, "Descreva a autorização (3 a 2000 caracteres)."],
    [{ channel: "fax" }, "Meio de autorização inválido."],
  ])("refuses %o", (change, sentence) => {
    expect(() => buildAuthorization({ ...fields, ...change })).toThrow(sentence);
  });
});
