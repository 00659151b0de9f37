// The chosen shortcuts in their order: dragged by the handle (mouse, touch or keyboard) or moved
// one place with the up and down buttons.
import { DndContext, KeyboardSensor, PointerSensor, closestCenter, useSensor, useSensors, type DragEndEvent } from "@dnd-kit/core";
import { SortableContext, sortableKeyboardCoordinates, useSortable, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { ArrowDown, ArrowUp, GripVertical } from "lucide-react";
import { Button } from "../../kit";
import { viewLabel } from "./builtinCatalog";

interface ShortcutListProps {
  shortcuts: readonly string[];
  disabled: boolean;
  onMove: (from: number, to: number) => void;
}

export function ShortcutList({ shortcuts, disabled, onMove }: ShortcutListProps) {
  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: 4 } }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );

  function dragEnd({ active, over }: DragEndEvent) {
    if (!over || active.id === over.id) return;
    onMove(shortcuts.indexOf(String(active.id)), shortcuts.indexOf(String(over.id)));
  }

  if (shortcuts.length === 0) return null;
  return (
    <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={dragEnd}>
      <SortableContext items={[...shortcuts]} strategy={verticalListSortingStrategy} disabled={disabled}>
        <ol className="grid gap-2" aria-label="Atalhos escolhidos, em ordem">
          {shortcuts.map((view, index) => (
            <ShortcutItem
              key={view}
              view={view}
              first={index === 0}
              last={index === shortcuts.length - 1}
              disabled={disabled}
              onUp={() => onMove(index, index - 1)}
              onDown={() => onMove(index, index + 1)}
            />
          ))}
        </ol>
      </SortableContext>
    </DndContext>
  );
}

interface ShortcutItemProps {
  view: string;
  first: boolean;
  last: boolean;
  disabled: boolean;
  onUp: () => void;
  onDown: () => void;
}

function ShortcutItem({ view, first, last, disabled, onUp, onDown }: ShortcutItemProps) {
  const { attributes, listeners, setNodeRef, setActivatorNodeRef, transform, transition, isDragging } = useSortable({ id: view });
  const label = viewLabel(view);
  return (
    <li
      ref={setNodeRef}
      style={{ transform: transform ? `translate3d(${transform.x}px, ${transform.y}px, 0)` : undefined, transition }}
      className={`flex items-center gap-2 rounded-lg border border-[var(--border)] bg-white px-2 py-1.5 text-[13px] ${isDragging ? "shadow-md" : ""}`}
    >
      <button
        type="button"
        ref={setActivatorNodeRef}
        className="cursor-grab p-1 text-[var(--color-muted)]"
        aria-label={`Arrastar atalho ${label}`}
        disabled={disabled}
        {...attributes}
        {...listeners}
      >
        <GripVertical size={15} aria-hidden="true" />
      </button>
      <span className="flex-1">{label}</span>
      <Button type="button" variant="ghost" size="icon" aria-label={`Subir atalho ${label}`} title={`Subir atalho ${label}`} disabled={disabled || first} onClick={onUp}>
        <ArrowUp size={15} aria-hidden="true" />
      </Button>
      <Button type="button" variant="ghost" size="icon" aria-label={`Descer atalho ${label}`} title={`Descer atalho ${label}`} disabled={disabled || last} onClick={onDown}>
        <ArrowDown size={15} aria-hidden="true" />
      </Button>
    </li>
  );
}
