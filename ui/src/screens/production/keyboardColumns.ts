// Keyboard dragging on the board: an arrow key carries the card to the centre of the next
// column that accepts it, instead of nudging it a few pixels.
import { KeyboardCode, type KeyboardCoordinateGetter } from "@dnd-kit/core";

const forwardKeys: readonly string[] = [KeyboardCode.Right, KeyboardCode.Down];
const backwardKeys: readonly string[] = [KeyboardCode.Left, KeyboardCode.Up];

export const nextColumnCoordinates: KeyboardCoordinateGetter = (event, { currentCoordinates, context }) => {
  const forward = forwardKeys.includes(event.code);
  if (!forward && !backwardKeys.includes(event.code)) return undefined;
  event.preventDefault();
  const dragged = context.collisionRect;
  if (!dragged) return undefined;
  const centre = dragged.left + dragged.width / 2;
  let best: { x: number; top: number } | null = null;
  for (const container of context.droppableContainers.getEnabled()) {
    const rect = context.droppableRects.get(container.id);
    if (!rect) continue;
    const x = rect.left + rect.width / 2;
    const ahead = forward ? x > centre + 1 : x < centre - 1;
    if (ahead && (best === null || Math.abs(x - centre) < Math.abs(best.x - centre))) best = { x, top: rect.top };
  }
  if (!best) return undefined;
  return { x: currentCoordinates.x + best.x - centre, y: currentCoordinates.y + best.top + 48 - dragged.top };
};
