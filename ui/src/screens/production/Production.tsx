// "Produção": the board of service orders, or of their tasks by status or technical stage, with
// its filters and per-column paging; cards move by drag and drop (pointer or keyboard), by their
// move menu and by the task buttons, each operation confirmed in a dialog.
import {
  DndContext,
  DragOverlay,
  KeyboardSensor,
  MeasuringStrategy,
  PointerSensor,
  useSensor,
  useSensors,
  type Announcements,
  type DragEndEvent,
  type DragStartEvent,
} from "@dnd-kit/core";
import { ListTodo, RefreshCw } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { Button, EmptyState, ErrorBox, useRefusal } from "../../kit";
import { todayCivil } from "../../lib/dates";
import { errorText } from "../../lib/errors";
import { labelOf } from "../../lib/labels";
import { usePausedText } from "../../lib/usePausedText";
import { useEditedSinceOpen } from "../../lib/unsavedEdits";
import type { ScreenProps } from "../../shell/screenContract";
import { useReportedState } from "../agenda/useReportedState";
import { registryApi } from "../registers/api";
import { productionApi } from "./api";
import { BoardCardView, BoardOperating, DraggedCard, gripSelector, type BoardCardProps } from "./BoardCardView";
import { BoardColumn } from "./BoardColumn";
import { BoardFilters } from "./BoardFilters";
import { defaultFilter, startingFilter, withControl, withView, type BoardFilter, type FilterPatch } from "./boardFilter";
import {
  allowedTargets,
  columnPaging,
  compactColumn,
  keepDrawnCards,
  moveAction,
  pageBack,
  pageForward,
  schemeLabels,
  schemeOf,
  visibleColumns,
  type BoardAnswer,
  type BoardCard,
} from "./boardModel";
import { nextColumnCoordinates } from "./keyboardColumns";
import { MoveDialog, type Employee } from "./MoveDialog";
import {
  cardOrderId,
  cardVersion,
  failureKind,
  initialFields,
  orderChangedNotice,
  prepareEnvelope,
  type DialogFields,
  type Operation,
  type OperationAction,
  type OrderRecord,
  type ProductionEnvelope,
} from "./moves";
import "./production.css";
import { countOf } from "../../lib/text";

export interface ProductionProps extends ScreenProps {
  initialFilter: unknown;
}

/** How often the screen looks whether the local day changed. */
export const dayCheckInterval = 30_000;

const confirmedMessage = "Movimentação confirmada no SQLite e no histórico da OS.";
const instructions =
  "Pressione Espaço ou Enter para mover. Use as setas para escolher destino e Escape para cancelar. Também é possível usar Mover para.";
const announcements: Announcements = {
  onDragStart: () => "Movimentação iniciada.",
  onDragOver: () => "Escolha uma coluna permitida.",
  // `over` is set only on a column that accepts the card: anything else starts nothing.
  onDragEnd: ({ over }) => (over ? "Destino escolhido. Confirme a operação no formulário." : "Movimentação cancelada."),
  onDragCancel: () => "Movimentação cancelada.",
};

// Kept as one object each: the drag context derives its state from them, and a new object on
// every render would draw every card's grip again.
const accessibility = { screenReaderInstructions: { draggable: instructions }, announcements };
const measuring = { droppable: { strategy: MeasuringStrategy.Always } };
const pointerOptions = { activationConstraint: { distance: 8 } };
const keyboardOptions = { coordinateGetter: nextColumnCoordinates };

function useNarrowWindow(): boolean {
  const query = "(max-width: 1100px)";
  const [narrow, setNarrow] = useState(() => typeof window.matchMedia === "function" && window.matchMedia(query).matches);
  useEffect(() => {
    if (typeof window.matchMedia !== "function") return;
    const media = window.matchMedia(query);
    const update = () => setNarrow(media.matches);
    media.addEventListener("change", update);
    return () => media.removeEventListener("change", update);
  }, []);
  return narrow;
}

function findCard(answer: BoardAnswer | null, id: string): BoardCard | null {
  for (const cards of Object.values(answer?.columns ?? {})) {
    const card = cards.find((candidate) => candidate.id === id);
    if (card) return card;
  }
  return null;
}

export function Production({ query, onClearQuery, onDirty, onBusy, open, initialFilter }: ProductionProps) {
  const [filter, setFilter] = useState<BoardFilter>(() => startingFilter(initialFilter, todayCivil()));
  // Typing in the shell's search box reloads the board once the keys pause.
  const searchText = usePausedText(query);
  const [answer, setAnswer] = useState<BoardAnswer | null>(null);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState("");
  const [message, setMessage] = useState("");
  const [employees, setEmployees] = useState<Employee[]>([]);
  const [grouped, setGrouped] = useState(true);
  const [rememberedColumn, setRememberedColumn] = useState("in_progress");
  const [busy, setBusy] = useState(false);
  const [operation, setOperation] = useState<Operation | null>(null);
  const [fields, setFields] = useState<DialogFields | null>(null);
  const [actor, setActor] = useState("");
  const [retry, setRetry] = useState(false);
  const [dragged, setDragged] = useState<BoardCard | null>(null);
  const [focusCard, setFocusCard] = useState<string | null>(null);
  const loadCount = useRef(0);
  const mounted = useRef(true);
  const latestRequest = useRef<BoardFilter | null>(null);
  const busyRef = useRef(false);
  const inFlight = useRef(false);
  const envelope = useRef<ProductionEnvelope | null>(null);
  const narrow = useNarrowWindow();
  const refusal = useRefusal();

  const dialogOpen = operation !== null;
  const operating = busy || dialogOpen;
  useReportedState(dialogOpen, busy, onDirty, onBusy);
  const typed = useEditedSinceOpen(operation ? fields : null);

  const markBusy = (value: boolean) => {
    busyRef.current = value;
    setBusy(value);
  };

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  useEffect(() => {
    const timer = window.setInterval(() => {
      const today = todayCivil();
      setFilter((current) => (current.today === today ? current : { ...current, today }));
    }, dayCheckInterval);
    return () => window.clearInterval(timer);
  }, []);

  useEffect(() => {
    registryApi.employees<Employee[]>().then(
      (list) => {
        if (mounted.current) setEmployees(list);
      },
      (failure) => {
        if (mounted.current) setError(errorText(failure));
      },
    );
  }, []);

  /** Loads the board for `request`; resolves once its answer is applied or superseded. */
  const load = useCallback((request: BoardFilter): Promise<void> => {
    const count = ++loadCount.current;
    setLoading(true);
    const current = () => count === loadCount.current && mounted.current;
    return productionApi.load<BoardAnswer>({ ...request, today: todayCivil() }).then(
      (loaded) => {
        if (!current()) return;
        setAnswer((drawn) => keepDrawnCards(drawn, loaded));
        setError("");
        setLoading(false);
      },
      (failure) => {
        if (!current()) return;
        setAnswer(null);
        setError(errorText(failure));
        setLoading(false);
      },
    );
  }, []);

  const request = useMemo(() => ({ ...filter, query: searchText }), [filter, searchText]);
  useEffect(() => {
    latestRequest.current = request;
    void load(request);
  }, [request, load]);
  const reload = useCallback(() => load(latestRequest.current ?? request), [load, request]);

  // The grip of the card an operation came from gets the focus back once the board shows it,
  // on the next frame: after the closing dialog has handed the focus back to where it was.
  useEffect(() => {
    if (focusCard === null || loading || dialogOpen) return;
    const frame = window.requestAnimationFrame(() => {
      document.querySelector<HTMLElement>(gripSelector(focusCard))?.focus();
      setFocusCard(null);
    });
    return () => window.cancelAnimationFrame(frame);
  }, [focusCard, loading, dialogOpen]);

  const scheme = schemeOf(filter);
  const visible = visibleColumns(filter);
  const counts = answer?.counts ?? {};
  const shownColumn = compactColumn(rememberedColumn, visible, counts);
  const columns = narrow ? [shownColumn] : visible;

  const control = (patch: FilterPatch) => {
    setFilter((current) => withControl(current, patch));
    setMessage("");
  };

  const startOperation = async (card: BoardCard, action: OperationAction, target: string | null) => {
    if (busyRef.current || operation) return;
    markBusy(true);
    setError("");
    try {
      const record = await productionApi.order<OrderRecord>(cardOrderId(card));
      if (!mounted.current) return;
      if (record.version !== cardVersion(card)) {
        await reload();
        setError(orderChangedNotice);
        return;
      }
      envelope.current = null;
      setRetry(false);
      setFields(initialFields(card, record));
      setOperation({ card, action, target, scheme, record });
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      markBusy(false);
    }
  };

  const cardOperation = (card: BoardCard, action: OperationAction | "move", target: string | null) =>
    void startOperation(card, action === "move" ? moveAction(card, scheme) : action, target);

  const closeDialog = () => {
    if (busyRef.current || !operation) return;
    refusal.clear();
    envelope.current = null;
    setRetry(false);
    setError("");
    setFocusCard(operation.card.id);
    setOperation(null);
  };

  const confirm = async () => {
    if (!operation || !fields || inFlight.current) return;
    inFlight.current = true;
    setError("");
    refusal.clear();
    markBusy(true);
    try {
      envelope.current ??= prepareEnvelope(operation, fields, actor);
      await productionApi.change(envelope.current);
      envelope.current = null;
      setRetry(false);
      setMessage(confirmedMessage);
      setFocusCard(operation.card.id);
      setOperation(null);
      await reload();
    } catch (failure) {
      // A missing actor is answered beside its field, in the dialog only.
      if (refusal.take(failure)) return;
      const text = errorText(failure);
      setError(text);
      if (envelope.current) {
        const kind = failureKind(failure, text);
        setRetry(kind === "unanswered");
        if (kind !== "unanswered") envelope.current = null;
        if (kind === "changed") {
          setOperation(null);
          await reload();
          setError(text);
        }
      }
    } finally {
      inFlight.current = false;
      markBusy(false);
    }
  };

  const sensors = useSensors(useSensor(PointerSensor, pointerOptions), useSensor(KeyboardSensor, keyboardOptions));
  const draggedTargets = dragged && !operating ? allowedTargets(dragged, scheme) : [];

  const onDragStart = ({ active }: DragStartEvent) => setDragged(findCard(answer, String(active.id)));
  const onDragEnd = ({ active, over }: DragEndEvent) => {
    setDragged(null);
    const card = findCard(answer, String(active.id));
    if (!card || !over || operating) return;
    const target = String(over.id);
    if (allowedTargets(card, scheme).includes(target)) void startOperation(card, moveAction(card, scheme), target);
  };

  // Stable for the memoised cards; each call runs the latest closure.
  const latestOperation = useRef(cardOperation);
  latestOperation.current = cardOperation;
  const onOperation = useCallback<BoardCardProps["onOperation"]>((...args) => latestOperation.current(...args), []);
  const latestOpen = useRef(open);
  latestOpen.current = open;
  const onOpenOrder = useCallback((id: string) => latestOpen.current({ kind: "service_order", id }), []);
  const renderCard = (card: BoardCard) => (
    <BoardCardView
      key={card.id}
      card={card}
      scheme={scheme}
      today={filter.today}
      onOpenOrder={onOpenOrder}
      onOperation={onOperation}
    />
  );

  const labels = schemeLabels(scheme);
  const statusLine =
    message ||
    (loading
      ? "Consultando SQLite…"
      : answer
        ? filter.view === "orders"
          ? `${answer.total} OS no filtro · ${countOf(answer.available.orders, "disponível", "disponíveis")}`
          : `${countOf(answer.total, "tarefa", "tarefas")} no filtro · ${countOf(answer.available.tasks, "disponível", "disponíveis")}`
        : "Produção indisponível.");
  const emptyTitle =
    answer?.available.orders === 0
      ? "Nenhuma OS cadastrada"
      : filter.view === "tasks" && answer?.available.tasks === 0
        ? "As OS ainda não possuem tarefas"
        : "Nenhum resultado para os filtros";

  return (
    <section className="production-module" aria-label="Produção">
      <div className="production-toolbar">
        <div role="tablist" aria-label="Quadros de produção" className="production-tabs">
          {(
            [
              ["orders", "Quadro de OS"],
              ["tasks", "Tarefas e etapas"],
            ] as const
          ).map(([view, label]) => (
            <button
              key={view}
              type="button"
              role="tab"
              aria-selected={filter.view === view}
              className="production-tab"
              disabled={operating}
              onClick={() => setFilter((current) => withView(current, view))}
            >
              {label}
            </button>
          ))}
        </div>
        <Button type="button" variant="outline" size="sm" disabled={busy} onClick={() => void reload()}>
          <RefreshCw size={14} aria-hidden="true" />
          Atualizar
        </Button>
      </div>

      <BoardFilters
        filter={filter}
        employees={employees}
        specialties={answer?.available.specialties ?? []}
        compact={narrow ? { columns: visible.map((key) => ({ key, label: `${labelOf(labels, key)} (${counts[key] ?? 0})` })), shown: shownColumn } : null}
        grouped={grouped}
        onControl={control}
        onGrouped={setGrouped}
        onCompactColumn={setRememberedColumn}
        onClear={() => {
          setFilter(defaultFilter(todayCivil()));
          onClearQuery();
        }}
      />

      {error ? <ErrorBox>{error}</ErrorBox> : null}
      <p className="production-status" role="status" aria-live="polite">
        {statusLine}
      </p>
      {answer && answer.total === 0 ? (
        <EmptyState icon={ListTodo} title={emptyTitle} description="Cadastre e organize os serviços pela ficha de OS." />
      ) : null}

      {/* Kept mounted while a load runs, only hidden: a reload after a move then draws again
          just the cards that changed instead of building the whole board anew. */}
      {answer ? (
        <DndContext
          sensors={sensors}
          accessibility={accessibility}
          measuring={measuring}
          onDragStart={onDragStart}
          onDragEnd={onDragEnd}
          onDragCancel={() => setDragged(null)}
        >
          <BoardOperating.Provider value={operating}>
            <div
              className={narrow ? "production-board production-board-compact" : "production-board"}
              aria-label="Quadro de produção"
              role="region"
              hidden={loading}
            >
              {columns.map((key) => {
                const cards = answer.columns[key] ?? [];
                const count = counts[key] ?? 0;
                return (
                  <BoardColumn
                    key={key}
                    columnKey={key}
                    label={labelOf(labels, key)}
                    count={count}
                    cards={cards}
                    lanes={filter.view === "tasks" && grouped}
                    accepts={draggedTargets.includes(key)}
                    paging={columnPaging(filter, key, count, cards.length)}
                    pagingDisabled={busy}
                    renderCard={renderCard}
                    onPreviousPage={(offset) => setFilter((current) => pageBack(current, key, offset))}
                    onNextPage={() => {
                      if (filter.limit_per_column < 1000) setMessage("");
                      setFilter((current) => pageForward(current, key));
                    }}
                  />
                );
              })}
            </div>
          </BoardOperating.Provider>
          <DragOverlay dropAnimation={null}>{dragged ? <DraggedCard card={dragged} /> : null}</DragOverlay>
        </DndContext>
      ) : null}

      {operation && fields ? (
        <MoveDialog
          operation={operation}
          fields={fields}
          actor={actor}
          employees={employees}
          busy={busy}
          retry={retry}
          error={error}
          refusal={refusal}
          onFields={(patch) => setFields((current) => (current ? { ...current, ...patch } : current))}
          onActor={setActor}
          onConfirm={() => void confirm()}
          onClose={closeDialog}
          dirty={typed}
        />
      ) : null}
    </section>
  );
}
