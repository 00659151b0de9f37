// The board's filter row: the column shown in a narrow window, the task board's column scheme and
// grouping, the responsible, specialty and due filters, the closed "Mais filtros", the closed
// cards and "Limpar filtros".
import type { ReactNode } from "react";
import { Button, FormattedInput } from "../../kit";
import type { BoardFilter, FilterPatch } from "./boardFilter";
import {
  blockLabels,
  orderStatusLabels,
  priorityLabels,
  specialtyLabel,
  stageLabels,
  taskStatusLabels,
} from "./boardModel";
import type { Employee } from "./MoveDialog";

export interface BoardFiltersProps {
  filter: BoardFilter;
  employees: readonly Employee[];
  specialties: readonly string[];
  /** The narrow window's one column: the choices and the one shown; null in a wide window. */
  compact: { columns: { key: string; label: string }[]; shown: string } | null;
  grouped: boolean;
  onControl: (patch: FilterPatch) => void;
  onGrouped: (grouped: boolean) => void;
  onCompactColumn: (key: string) => void;
  onClear: () => void;
}

type Option = readonly [value: string, label: string];

function Choice({ label, value, options, onChange }: { label: string; value: string; options: readonly Option[]; onChange: (value: string) => void }) {
  return (
    <label className="inventory-field">
      <span>{label}</span>
      <select value={value} onChange={(event) => onChange(event.target.value)}>
        {options.map(([code, text]) => (
          <option key={code} value={code}>
            {text}
          </option>
        ))}
      </select>
    </label>
  );
}

const entries = (table: Readonly<Record<string, string>>): Option[] => Object.entries(table);

function DateChoice({ label, value, onChange }: { label: string; value: string; onChange: (value: string) => void }): ReactNode {
  return (
    <label className="inventory-field">
      <span>{label}</span>
      <FormattedInput kind="date" standalone value={value} onChange={(typed) => onChange(typed)} />
    </label>
  );
}

export function BoardFilters(props: BoardFiltersProps) {
  const { filter, onControl } = props;
  const tasks = filter.view === "tasks";
  const people: Option[] = [
    ["", "Todos"],
    ["unassigned", "Sem responsável"],
    ...props.employees.map((employee): Option => [employee.id, employee.archived_at ? `${employee.name} (arquivado)` : employee.name]),
  ];
  const statuses: Option[] = [
    ["", "Todas"],
    ...(tasks ? [["active", "Todas em aberto"] as const] : []),
    ...entries(tasks ? taskStatusLabels : orderStatusLabels),
  ];
  return (
    <div className="inventory-filters production-filters">
      {props.compact ? (
        <Choice
          label="Coluna visível"
          value={props.compact.shown}
          options={props.compact.columns.map(({ key, label }): Option => [key, label])}
          onChange={props.onCompactColumn}
        />
      ) : null}
      {tasks ? (
        <>
          <Choice
            label="Colunas"
            value={filter.columns}
            options={[
              ["status", "Situação"],
              ["stage", "Etapa técnica"],
            ]}
            onChange={(columns) => onControl({ columns: columns as BoardFilter["columns"] })}
          />
          <Choice
            label="Agrupamento"
            value={props.grouped ? "specialty" : "none"}
            options={[
              ["specialty", "Especialidade"],
              ["none", "Sem agrupamento"],
            ]}
            onChange={(value) => props.onGrouped(value === "specialty")}
          />
        </>
      ) : null}
      <Choice label="Responsável da OS" value={filter.order_employee} options={people} onChange={(order_employee) => onControl({ order_employee })} />
      <Choice label="Responsável da tarefa" value={filter.task_employee} options={people} onChange={(task_employee) => onControl({ task_employee })} />
      <Choice
        label="Especialidade"
        value={filter.specialty}
        options={[["", "Todas"], ...props.specialties.map((code): Option => [code, specialtyLabel(code)])]}
        onChange={(specialty) => onControl({ specialty })}
      />
      <Choice
        label="Prazos"
        value={filter.due}
        options={[
          ["", "Todos"],
          ["overdue", "Atrasados"],
          ["today", "Vencem hoje"],
          ["none", "Sem prazo"],
        ]}
        onChange={(due) => onControl({ due })}
      />
      <details className="production-more">
        <summary>Mais filtros</summary>
        <div className="production-more-fields">
          <Choice label="Prioridade" value={filter.priority} options={[["", "Todas"], ...entries(priorityLabels)]} onChange={(priority) => onControl({ priority })} />
          <Choice
            label="Bloqueio"
            value={filter.blocked}
            options={[["", "Todos"], ["any", "Qualquer impedimento"], ...entries(blockLabels)]}
            onChange={(blocked) => onControl({ blocked })}
          />
          <Choice label="Etapa" value={filter.stage} options={[["", "Todas"], ...entries(stageLabels)]} onChange={(stage) => onControl({ stage })} />
          <Choice label="Situação" value={filter.status} options={statuses} onChange={(status) => onControl({ status })} />
          <DateChoice label="Abertura de" value={filter.from} onChange={(from) => onControl({ from })} />
          <DateChoice label="Até" value={filter.until} onChange={(until) => onControl({ until })} />
        </div>
      </details>
      <label className="production-check">
        <input type="checkbox" checked={filter.include_terminal} onChange={(event) => onControl({ include_terminal: event.target.checked })} />
        Incluir encerradas
      </label>
      <Button type="button" variant="outline" size="sm" onClick={props.onClear}>
        Limpar filtros
      </Button>
    </div>
  );
}
