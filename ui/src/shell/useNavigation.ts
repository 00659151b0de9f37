// The shell's navigation state: the view, the start targets, the global search, the notice line
// and the guard flags, changed only through the actions below so every switch of view resets
// the same things in the same way.
import { useMemo, useReducer } from "react";
import { decideNavigation } from "./navigationGuard";
import type { OpenTarget } from "./screenContract";
import { initialStartTargets, openingFor, targetsAfterNavigation, type StartTargets } from "./startTargets";
import { searchMaxLength, type ViewId } from "./views";

export interface NavigationState {
  view: ViewId;
  targets: StartTargets;
  search: string;
  notice: string;
  /** Counts the notices given: each one, a repeated refusal too, is brought into view anew. */
  noticeCount: number;
  /** The customer and vehicle registers list archived records instead of active ones. */
  showArchived: boolean;
  /** The view asked for while the screen was dirty; its presence opens the leave question. */
  pendingView: ViewId | null;
  dirty: boolean;
  busy: boolean;
  /** The maintenance panel prepared a restore: no view may be left until it is cancelled. */
  restorePending: boolean;
  /** The user moved to another view since start: the preferred home view, read later, no longer
   *  replaces the one chosen. */
  viewChosen: boolean;
}

export type NavigationAction =
  | { type: "navigate"; target: ViewId; fromSidebar: boolean; handed?: Partial<StartTargets> }
  | { type: "open"; target: OpenTarget }
  | { type: "stay" }
  | { type: "discard" }
  | { type: "home"; view: ViewId }
  | { type: "enter" }
  | { type: "search"; text: string }
  | { type: "notice"; text: string }
  | { type: "showArchived"; value: boolean }
  | { type: "initialOrderOpened" }
  | { type: "dirty"; value: boolean }
  | { type: "busy"; value: boolean }
  | { type: "restorePending"; value: boolean };

export const initialNavigation: NavigationState = {
  view: "overview",
  targets: initialStartTargets,
  search: "",
  notice: "",
  noticeCount: 0,
  showArchived: false,
  pendingView: null,
  dirty: false,
  busy: false,
  restorePending: false,
  viewChosen: false,
};

/** At most `searchMaxLength` code points, whatever the box's own limit let through. */
function boundedSearch(text: string): string {
  const points = [...text];
  return points.length > searchMaxLength ? points.slice(0, searchMaxLength).join("") : text;
}

export function navigationReducer(state: NavigationState, action: NavigationAction): NavigationState {
  // On a large workshop the personalization arrives seconds after the window shows: a view
  // opened meanwhile stays.
  if (action.type === "home") return state.viewChosen ? state : { ...state, view: action.view };
  const next = nextNavigation(state, action);
  return next.view !== state.view && !next.viewChosen ? { ...next, viewChosen: true } : next;
}

function nextNavigation(state: NavigationState, action: Exclude<NavigationAction, { type: "home" }>): NavigationState {
  switch (action.type) {
    case "navigate": {
      const { target } = action;
      let { targets } = state;
      // The sidebar's entry opens the reports without the preset a dashboard link left behind.
      if (action.fromSidebar && target === "reports" && state.view !== "reports" && !state.busy && !state.dirty) {
        targets = { ...targets, reportPreset: null };
      }
      const decision = decideNavigation(state.view, target, state);
      // What the navigation hands its view waits with it for the leave question, never past a refusal.
      const handed = { ...targets, ...action.handed };
      switch (decision.kind) {
        case "ignore":
          return state;
        case "refuse":
          return { ...state, targets, notice: decision.notice, noticeCount: state.noticeCount + 1 };
        case "ask":
          return { ...state, targets: handed, pendingView: target };
        case "proceed":
          return {
            ...state,
            view: target,
            targets: targetsAfterNavigation(handed, target),
            showArchived: false,
            notice: "",
            search: "",
          };
      }
      break;
    }
    case "open": {
      // Openings switch at once, without the guard: the screens call them from their own controls.
      const opening = openingFor(state.targets, action.target);
      return { ...state, view: opening.view, targets: opening.targets, search: opening.search };
    }
    case "stay":
      return { ...state, pendingView: null };
    case "discard":
      // Leaving unmounts the screen, which drops its edits; the start targets and the notice stay.
      if (state.busy || state.pendingView === null) return state;
      return { ...state, view: state.pendingView, search: "", showArchived: false, dirty: false, pendingView: null };
    case "enter":
      return { ...state, view: "overview", search: "" };
    case "search":
      return { ...state, search: boundedSearch(action.text) };
    case "notice":
      return { ...state, notice: action.text, noticeCount: state.noticeCount + (action.text ? 1 : 0) };
    case "showArchived":
      return { ...state, showArchived: action.value };
    case "initialOrderOpened":
      return { ...state, targets: { ...state.targets, initialOrderId: null } };
    case "dirty":
      return { ...state, dirty: action.value };
    case "busy":
      return { ...state, busy: action.value };
    case "restorePending":
      return { ...state, restorePending: action.value };
  }
}

/** The navigation state with stable callbacks for each action. */
export function useNavigation() {
  const [state, dispatch] = useReducer(navigationReducer, initialNavigation);
  const actions = useMemo(
    () => ({
      /** A navigation the user asked for (metric cards, shortcuts, steps, links): the guard decides. */
      navigate: (target: ViewId) => dispatch({ type: "navigate", target, fromSidebar: false }),
      /** A guarded navigation that hands the view its start targets (a report preset, a board filter). */
      navigateWith: (target: ViewId, handed: Partial<StartTargets>) =>
        dispatch({ type: "navigate", target, fromSidebar: false, handed }),
      navigateFromSidebar: (target: ViewId) => dispatch({ type: "navigate", target, fromSidebar: true }),
      /** Moves to the record's view; the caller has already opened whatever covers it. */
      open: (target: OpenTarget) => dispatch({ type: "open", target }),
      stay: () => dispatch({ type: "stay" }),
      discard: () => dispatch({ type: "discard" }),
      /** The preferred home view, applied once after start-up unless a view was chosen before. */
      home: (view: ViewId) => dispatch({ type: "home", view }),
      /** Leaving the personalization wizard for the application. */
      enter: () => dispatch({ type: "enter" }),
      setSearch: (text: string) => dispatch({ type: "search", text }),
      clearSearch: () => dispatch({ type: "search", text: "" }),
      setNotice: (text: string) => dispatch({ type: "notice", text }),
      clearNotice: () => dispatch({ type: "notice", text: "" }),
      setShowArchived: (value: boolean) => dispatch({ type: "showArchived", value }),
      initialOrderOpened: () => dispatch({ type: "initialOrderOpened" }),
      setDirty: (value: boolean) => dispatch({ type: "dirty", value }),
      setBusy: (value: boolean) => dispatch({ type: "busy", value }),
      setRestorePending: (value: boolean) => dispatch({ type: "restorePending", value }),
    }),
    [],
  );
  return { state, ...actions };
}
