// What a navigation asked for by the user may do while work is in progress. The order matters:
// a running operation must end before anything else, and only then are unsaved edits questioned.
//
// A prepared restore, as the maintenance panel reports it, pins the page to the settings view
// (every data command is refused until it is applied or cancelled), so the order is
// restore → busy → dirty. The settings view also stops saving while it is set.
import type { ViewId } from "./views";

export interface GuardFlags {
  restorePending: boolean;
  busy: boolean;
  dirty: boolean;
}

export type NavigationDecision =
  | { kind: "ignore" }
  | { kind: "refuse"; notice: string }
  | { kind: "ask" }
  | { kind: "proceed" };

export const restorePendingNotice = "Restauração preparada. Cancele ou feche e reabra antes de navegar.";
export const busyNotice = "Aguarde a operação terminar antes de navegar.";
export const guardReportFailedNotice =
  "Proteção de saída indisponível. Salve e aguarde as operações antes de fechar.";

export function decideNavigation(current: ViewId, target: ViewId, flags: GuardFlags): NavigationDecision {
  if (target === current) return { kind: "ignore" };
  if (flags.restorePending) return { kind: "refuse", notice: restorePendingNotice };
  if (flags.busy) return { kind: "refuse", notice: busyNotice };
  if (flags.dirty) return { kind: "ask" };
  return { kind: "proceed" };
}

/** Title of the leave question, by the view being left (none: a form closing over the view). */
export function leaveQuestionTitle(view: ViewId | null): string {
  switch (view) {
    case "service_orders":
      return "Sair da ordem de serviço?";
    case "estimates":
      return "Sair do orçamento?";
    case "inspections":
      return "Sair da vistoria?";
    default:
      return "Sair do formulário?";
  }
}

/** The button that keeps the user on the view being left. */
export function leaveQuestionStayLabel(view: ViewId | null): string {
  switch (view) {
    case "service_orders":
      return "Continuar na OS";
    case "estimates":
      return "Continuar no orçamento";
    case "inspections":
      return "Continuar na vistoria";
    default:
      return "Continuar edição";
  }
}

export const leaveQuestionDescription =
  "Há alterações não salvas ou uma operação em andamento. Aguarde o salvamento antes de sair. Para descartar somente a edição local, confirme abaixo.";
export const leaveQuestionDiscardLabel = "Descartar edição e sair";
