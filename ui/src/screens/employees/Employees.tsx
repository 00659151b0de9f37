// "Funcionários": the workshop's team, filtered by status and the global search, with the
// employee dialog for creating, editing, archiving and restoring.
import { Plus, UsersRound } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { Button, EmptyState, ErrorBox, SuccessBox, TableScroll, Words } from "../../kit";
import { errorText } from "../../lib/errors";
import { normalizeSearch } from "../../lib/text";
import { registryApi } from "../registers/api";
import type { ScreenProps } from "../../shell/screenContract";
import { EmployeeForm } from "./EmployeeForm";
import { blankEmployee, employeeValue, type Employee, type EmployeeValue } from "./employeeRules";
import { localDateTime } from "./localDateTime";
import "./employees.css";

export { EmployeeForm } from "./EmployeeForm";

export type EmployeesProps = Pick<ScreenProps, "query" | "canSave" | "open">;

type Status = "active" | "archived";

const updatedNotice = "Cadastro do funcionário atualizado no banco local.";

/** The name and role joined and folded contain the folded query as one piece. */
export function employeeMatches(employee: Employee, query: string): boolean {
  const wanted = normalizeSearch(query.trim());
  return wanted === "" || normalizeSearch(`${employee.name} ${employee.role}`).includes(wanted);
}

export function Employees({ query, canSave, open: openRecord }: EmployeesProps) {
  // The list the page kept is shown at once and replaced by the core's answer.
  const [list, setList] = useState<Employee[]>(() => registryApi.keptEmployees<Employee[]>() ?? []);
  const [loaded, setLoaded] = useState(() => registryApi.keptEmployees() !== undefined);
  const [error, setError] = useState("");
  const [success, setSuccess] = useState("");
  const [status, setStatus] = useState<Status>("active");
  const [form, setForm] = useState<{ initial: EmployeeValue; archived: boolean } | null>(null);

  useEffect(() => {
    if (!canSave) return;
    let current = true;
    registryApi.employees<Employee[]>(true).then(
      (answer) => {
        if (!current) return;
        setList(answer);
        setLoaded(true);
        setError("");
      },
      (failure) => {
        if (current) setError(errorText(failure));
      },
    );
    return () => {
      current = false;
    };
  }, [canSave]);

  /** After a save or an archive toggle: the list as the core now holds it, then the notice. */
  const reload = useCallback(async () => {
    setList(await registryApi.employees<Employee[]>());
    setLoaded(true);
    setSuccess(updatedNotice);
  }, []);

  const active = list.filter((employee) => !employee.archived_at).length;
  const rows = list
    .filter((employee) => (status === "active") === !employee.archived_at)
    .filter((employee) => employeeMatches(employee, query));

  const open = (initial: EmployeeValue, archived: boolean) => {
    setSuccess("");
    setForm({ initial, archived });
  };

  return (
    <div className="employees-module">
      {error ? <ErrorBox>{error}</ErrorBox> : null}
      {success ? <SuccessBox>{success}</SuccessBox> : null}
      <section className="card">
        <div className="inspection-toolbar card-title">
          <div>
            <h2>Equipe da oficina</h2>
            <p className="card-subtitle">
              {loaded
                ? `${active} ativo(s) · ${list.length - active} arquivado(s)`
                : "Aguardando consulta local"}
            </p>
          </div>
          <Button type="button" disabled={!canSave} onClick={() => open(blankEmployee, false)}>
            <Plus size={16} aria-hidden="true" />
            Novo funcionário
          </Button>
        </div>
        <div className="employee-filter-row">
          <label className="employee-filter">
            <span>Exibir funcionários</span>
            <select value={status} onChange={(event) => setStatus(event.target.value as Status)}>
              <option value="active">Ativos</option>
              <option value="archived">Arquivados</option>
            </select>
          </label>
        </div>
        {loaded && rows.length === 0 ? (
          <EmptyState
            icon={UsersRound}
            title="Nenhum funcionário encontrado"
            description="Cadastre a equipe ou ajuste a pesquisa e o filtro."
          />
        ) : (
          <TableScroll label="Funcionários">
            <thead>
              <tr>
                <th>Nome</th>
                <th>Função</th>
                <th>Contato</th>
                <th>Status</th>
                <th>Atualizado em</th>
                <th className="table-action">
                  <span className="sr-only">Ação</span>
                </th>
              </tr>
            </thead>
            <tbody>
              {rows.map((employee) => (
                <tr key={employee.id}>
                  <td>
                    <strong>
                      <Words>{employee.name}</Words>
                    </strong>
                  </td>
                  <td>
                    <Words>{employee.role || "Não informada"}</Words>
                  </td>
                  <td>
                    <span>
                      <Words>{employee.phone || "Sem telefone"}</Words>
                    </span>
                    <small>
                      <Words>{employee.email || "Sem e-mail"}</Words>
                    </small>
                  </td>
                  <td>
                    <span className={employee.archived_at ? "status-pill archived" : "status-pill"}>
                      {employee.archived_at ? "Arquivado" : "Ativo"}
                    </span>
                  </td>
                  <td>{localDateTime(employee.updated_at)}</td>
                  <td className="table-action">
                    <Button
                      type="button"
                      variant="ghost"
                      size="sm"
                      aria-label={`Abrir funcionário ${employee.name}`}
                      onClick={() => open(employeeValue(employee), Boolean(employee.archived_at))}
                    >
                      Abrir
                    </Button>
                  </td>
                </tr>
              ))}
            </tbody>
          </TableScroll>
        )}
      </section>
      {form ? (
        <EmployeeForm
          key={form.initial.id ?? "new"}
          initial={form.initial}
          archived={form.archived}
          onClose={() => setForm(null)}
          onSaved={reload}
          onOpenInspection={(id) => openRecord({ kind: "inspection", id })}
        />
      ) : null}
    </div>
  );
}
