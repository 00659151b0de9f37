import { describe, expect, it } from "vitest";
import {
  busyNotice,
  decideNavigation,
  leaveQuestionStayLabel,
  leaveQuestionTitle,
  restorePendingNotice,
} from "./navigationGuard";

describe("decideNavigation", () => {
  const cases = [
    { flags: { restorePending: true, busy: true, dirty: true }, expected: { kind: "refuse", notice: restorePendingNotice } },
    { flags: { restorePending: false, busy: true, dirty: true }, expected: { kind: "refuse", notice: busyNotice } },
    { flags: { restorePending: false, busy: false, dirty: true }, expected: { kind: "ask" } },
    { flags: { restorePending: false, busy: false, dirty: false }, expected: { kind: "proceed" } },
  ] as const;
  it.each(cases)("tests a prepared restore, then busy, then dirty: %j", ({ flags, expected }) => {
    expect(decideNavigation("inspections", "finance", flags)).toEqual(expected);
  });

  it("ignores the view already shown before any test", () => {
    expect(decideNavigation("finance", "finance", { restorePending: true, busy: true, dirty: true })).toEqual({ kind: "ignore" });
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
