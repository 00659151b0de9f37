import { describe, expect, it } from "vitest";
import { busyNotice, decideNavigation, leaveQuestionStayLabel, leaveQuestionTitle } from "./navigationGuard";

describe("decideNavigation", () => {
  const cases = [
    { flags: { busy: true, dirty: true }, expected: { kind: "refuse", notice: busyNotice } },
    { flags: { busy: false, dirty: true }, expected: { kind: "ask" } },
    { flags: { busy: false, dirty: false }, expected: { kind: "proceed" } },
  ] as const;
  it.each(cases)("tests busy, then dirty: %j", ({ flags, expected }) => {
    expect(decideNavigation("inspections", "finance", flags)).toEqual(expected);
  });

  it("ignores the view already shown before any test", () => {
    expect(decideNavigation("finance", "finance", { busy: true, dirty: true })).toEqual({ kind: "ignore" });
  });

  it("asks by the view being left", () => {
    expect([leaveQuestionTitle("service_orders"), leaveQuestionStayLabel("service_orders")]).toEqual([
      "Sair da ordem de serviço?",
      "Continuar na OS",
    ]);
    expect([leaveQuestionTitle("estimates"), leaveQuestionStayLabel("estimates")]).toEqual([
      "Sair do orçamento?",
      "Continuar no orçamento",
    ]);
    expect([leaveQuestionTitle("inspections"), leaveQuestionStayLabel("inspections")]).toEqual([
      "Sair da vistoria?",
      "Continuar na vistoria",
    ]);
    expect([leaveQuestionTitle("settings"), leaveQuestionStayLabel("settings")]).toEqual([
      "Sair do formulário?",
      "Continuar edição",
    ]);
  });
});
