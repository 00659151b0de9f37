// The "Checklist" tab: the inspection's template items grouped by category, each with its state
// and an optional note.
import { LabelOptions } from "../../kit";
import type { TemplateItem } from "../personalization/builtinCatalog";
import { checklistStateLabels, type ChecklistAnswer } from "./inspectionModel";

export interface ChecklistTabProps {
  items: readonly TemplateItem[];
  answers: readonly ChecklistAnswer[];
  disabled: boolean;
  onChange: (answers: ChecklistAnswer[]) => void;
}

/** Categories in order of first appearance, items in template order. */
export function groupByCategory(items: readonly TemplateItem[]): Array<[string, TemplateItem[]]> {
  const groups = new Map<string, TemplateItem[]>();
  for (const item of items) groups.set(item.category, [...(groups.get(item.category) ?? []), item]);
  return [...groups];
}

export function ChecklistTab({ items, answers, disabled, onChange }: ChecklistTabProps) {
  const answerOf = (key: string): ChecklistAnswer =>
    answers.find((answer) => answer.item_key === key) ?? { item_key: key, state: "unchecked", notes: "" };
  const change = (key: string, patch: Partial<ChecklistAnswer>) => {
    const known = answers.some((answer) => answer.item_key === key);
    onChange(
      known
        ? answers.map((answer) => (answer.item_key === key ? { ...answer, ...patch } : answer))
        : [...answers, { ...answerOf(key), ...patch }],
    );
  };

  return (
    <div className="inspection-checklist">
      <p className="notice">Todos os itens começam como Não verificado. Marque apenas o que foi conferido.</p>
      {groupByCategory(items).map(([category, group]) => (
        <section key={category} className="checklist-group" aria-label={category}>
          <h3>{category}</h3>
          {group.map((item) => {
            const answer = answerOf(item.key);
            return (
              <div className="checklist-row" key={item.key}>
                <span className="checklist-label">{item.label}</span>
                <select
                  aria-label={item.label}
                  value={answer.state}
                  disabled={disabled}
                  onChange={(event) => change(item.key, { state: event.target.value })}
                >
                  <LabelOptions labels={checklistStateLabels} />
                </select>
                <input
                  aria-label={`Observação: ${item.label}`}
                  placeholder="Observação opcional"
                  maxLength={500}
                  value={answer.notes}
                  disabled={disabled}
                  onChange={(event) => change(item.key, { notes: event.target.value })}
                />
              </div>
            );
          })}
        </section>
      ))}
    </div>
  );
}
