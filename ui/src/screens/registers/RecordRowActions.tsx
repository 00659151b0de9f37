// The buttons that end a customer or vehicle row (its action cell): the record's history and
// its dialog.
import { ChevronRight } from "lucide-react";
import { Button, contentTrack } from "../../kit";

/** The action column's track: both buttons side by side (their labels, padding and icon, 136 px),
 *  with two pixels for the engines' text widths. */
export const recordActionsTrack = contentTrack(138);

interface RecordRowActionsProps {
  /** Read out for "Histórico", naming the record. */
  historyLabel: string;
  /** Read out for "Abrir", naming the record. */
  openLabel: string;
  onHistory: () => void;
  onOpen: () => void;
}

export function RecordRowActions({ historyLabel, openLabel, onHistory, onOpen }: RecordRowActionsProps) {
  return (
    <>
      <Button type="button" variant="ghost" size="sm" aria-label={historyLabel} onClick={onHistory}>
        Histórico
      </Button>
      <Button type="button" variant="ghost" size="sm" aria-label={openLabel} onClick={onOpen}>
        Abrir
        <ChevronRight size={14} aria-hidden="true" />
      </Button>
    </>
  );
}
