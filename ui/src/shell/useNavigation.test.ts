import { describe, expect, it } from "vitest";
import { busyNotice } from "./navigationGuard";
import { initialNavigation, navigationReducer, type NavigationState } from "./useNavigation";

const working: NavigationState = {
  ...initialNavigation,
  view: "inspections",
  viewChosen: true,
  search: "abc",
  notice: "Cadastro salvo no banco local.",
  showArchived: true,
  targets: { ...initialNavigation.targets, initialTitleId: "t1", reportPreset: { kind: "stock" } },
};

describe("navigationReducer", () => {
  it("opens a record at once even with unsaved edits and a running operation, keeping the notice", () => {
    const next = navigationReducer({ ...working, dirty: true, busy: true }, { type: "open", target: { kind: "service_order", id: "o1" } });
    expect(next).toMatchObject({ view: "service_orders", search: "", notice: working.notice, showArchived: true, pendingView: null });
    expect(next.targets).toMatchObject({ initialOrderId: "o1", initialTitleId: "t1" });
  });

  it("guards a navigation: refuses while busy, asks while dirty, else resets what a switch resets", () => {
    expect(navigationReducer({ ...working, busy: true, dirty: true }, { type: "navigate", target: "finance", fromSidebar: true })).toEqual({
      ...working,
      busy: true,
      dirty: true,
      notice: busyNotice,
      noticeCount: working.noticeCount + 1,
    });
    expect(navigationReducer({ ...working, dirty: true }, { type: "navigate", target: "finance", fromSidebar: false }).pendingView).toBe(
      "finance",
    );
    const moved = navigationReducer(working, { type: "navigate", target: "finance", fromSidebar: false });
    expect(moved).toMatchObject({ view: "finance", search: "", notice: "", showArchived: false });
    expect(moved.targets).toMatchObject({ initialTitleId: null, reportPreset: { kind: "stock" } });
  });

  it("drops the report preset only for the sidebar's entry", () => {
    const byLink = navigationReducer(working, { type: "navigate", target: "reports", fromSidebar: false });
    const bySidebar = navigationReducer(working, { type: "navigate", target: "reports", fromSidebar: true });
    expect([byLink.targets.reportPreset, bySidebar.targets.reportPreset]).toEqual([{ kind: "stock" }, null]);
  });

  it("hands a dashboard's preset to the view it opens, but not past a refusal", () => {
    const handed = { reportPreset: { kind: "cash", from: "2026-03-02", until: "2026-03-02" } };
    const moved = navigationReducer(working, { type: "navigate", target: "reports", fromSidebar: false, handed });
    expect(moved).toMatchObject({ view: "reports", targets: handed });
    const refused = navigationReducer({ ...working, busy: true }, { type: "navigate", target: "reports", fromSidebar: false, handed });
    expect(refused.targets).toEqual(working.targets);
  });

  it("discards the edits for the asked view, keeping the targets and the notice, but not while busy", () => {
    const asked = { ...working, dirty: true, pendingView: "finance" as const };
    expect(navigationReducer({ ...asked, busy: true }, { type: "discard" })).toEqual({ ...asked, busy: true });
    expect(navigationReducer(asked, { type: "discard" })).toEqual({
      ...working,
      view: "finance",
      search: "",
      showArchived: false,
      dirty: false,
      pendingView: null,
    });
  });

  it("applies the preferred home view only while no view was chosen since start", () => {
    expect(navigationReducer(initialNavigation, { type: "home", view: "finance" }).view).toBe("finance");
    const chosen = navigationReducer(initialNavigation, { type: "navigate", target: "customers", fromSidebar: true });
    expect(navigationReducer(chosen, { type: "home", view: "finance" }).view).toBe("customers");
    // Back on the first view is a choice too.
    const back = navigationReducer(chosen, { type: "navigate", target: "overview", fromSidebar: true });
    expect(navigationReducer(back, { type: "home", view: "finance" }).view).toBe("overview");
    const opened = navigationReducer(initialNavigation, { type: "open", target: { kind: "vehicle", id: "v1" } });
    expect(navigationReducer(opened, { type: "home", view: "finance" }).view).toBe("vehicles");
  });

  it("keeps the search within 200 code points", () => {
    const next = navigationReducer(working, { type: "search", text: "🚗".repeat(250) });
    expect([...next.search]).toHaveLength(200);
  });
});
