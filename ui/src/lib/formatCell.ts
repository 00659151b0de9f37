// The text of one report cell, by the column's type: money, quantity, dates, instants, or the
// name of a label-catalogue dictionary.
import { formatMoney, formatQuantity, type Scaled } from "./decimal";
import { formatCivilDate, formatZonedTimestamp, isCivilDate } from "./dates";
import { isCatalogName, labelCatalog, labelOf } from "./labels";

export type CellValue = Scaled | boolean | null | undefined;

export function formatCell(value: CellValue, type: string): string {
  if (value === null || value === undefined || value === "") return "—";
  switch (type) {
    case "money":
      return formatMoney(value as Scaled);
    case "quantity":
      return formatQuantity(value as Scaled);
  }
  const text = String(value);
  switch (type) {
    case "date":
      return formatCivilDate(text);
    case "civil_datetime": {
      const day = text.slice(0, 10);
      const shown = isCivilDate(day) ? formatCivilDate(day) : day;
      return `${shown} ${text.slice(11)}`;
    }
    case "timestamp":
      return formatZonedTimestamp(text);
  }
  return isCatalogName(type) ? labelOf(labelCatalog[type], text) : text;
}
