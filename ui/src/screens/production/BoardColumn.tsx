// One column of the board: its heading with the filter's count, its page of cards (in
// specialty lanes on the grouped task board), its paging buttons; a drop target of moves.
import { useDroppable } from "@dnd-kit/core";
import type { ReactNode } from "react";
import { Button, cn } from "../../kit";
import { specialtyLabel, specialtyLanes, type BoardCard, type ColumnPaging, type TaskCard } from "./boardModel";

export interface BoardColumnProps {
  columnKey: string;
  label: string;
  count: number;
  cards: readonly BoardCard[];
  /** Task cards split by specialty. */
  lanes: boolean;
  /** Accepts the card being dragged. */
  accepts: boolean;
  paging: ColumnPaging;
  pagingDisabled: boolean;
  renderCard: (card: BoardCard) => ReactNode;
  onPreviousPage: (offset: number) => void;
  onNextPage: () => void;
}

export function BoardColumn(props: BoardColumnProps) {
  const { columnKey, label, count, cards, paging } = props;
  const { setNodeRef, isOver } = useDroppable({ id: columnKey, disabled: !props.accepts });
  const heading = `${label} · ${count}`;
  return (
    <section ref={setNodeRef} className={cn("board-column", isOver && props.accepts && "board-column-target")} aria-label={heading}>
      <h3 className="board-column-heading">{heading}</h3>
      <div className="board-column-cards">
        {props.lanes
          ? specialtyLanes(cards as TaskCard[]).map((lane) => (
              <div key={lane.specialty} className="board-lane">
                <h4 className="board-lane-heading">{specialtyLabel(lane.specialty)}</h4>
                {lane.cards.map(props.renderCard)}
              </div>
            ))
          : cards.map(props.renderCard)}
      </div>
      {paging.previousOffset !== null ? (
        <Button type="button" variant="outline" size="sm" onClick={() => props.onPreviousPage(paging.previousOffset!)}>
          Página anterior
        </Button>
      ) : null}
      {paging.forwardLabel !== null ? (
        <Button type="button" variant="outline" size="sm" disabled={props.pagingDisabled} onClick={props.onNextPage}>
          {paging.forwardLabel}
        </Button>
      ) : null}
    </section>
  );
}
