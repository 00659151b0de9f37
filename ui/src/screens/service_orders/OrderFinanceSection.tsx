// The order's finance place in the overview tab. Finance is not part of this version yet, so it
// says so plainly; the props are what the finance panel will take when it arrives.
import type { OrderDocument, Employee } from "./orderDocument";

export interface OrderFinanceSectionProps {
  /** The open order document (its `finance` member is the finance summary). */
  order: OrderDocument;
  employees: readonly Employee[];
  /** Replaces the screen's order with a fresh document after a charge. */
  onSaved: (order: OrderDocument) => void;
  onDirty: (dirty: boolean) => void;
  onBusy: (busy: boolean) => void;
  /** Opens the finance view on a title id. */
  onOpenFinance?: (titleId: string) => void;
}

export function OrderFinanceSection(_props: OrderFinanceSectionProps) {
  return (
    <section className="card so-section" aria-label="Financeiro da OS">
      <div className="card-title">
        <h2>Financeiro da OS</h2>
      </div>
      <p className="so-body muted">
        O financeiro ainda não está disponível nesta versão. A cobrança e os recebimentos desta OS não podem ser
        consultados nem registrados aqui.
      </p>
    </section>
  );
}
