// The inspections explicitly linked to one employee, newest number first.
import { useEffect, useState } from "react";
import { Button, ErrorBox } from "../../kit";
import { errorText } from "../../lib/errors";
import { labelCatalog, labelOf } from "../../lib/labels";
import { registryApi } from "../registers/api";
import { localDateTime } from "./localDateTime";

interface InspectionSummary {
  id: string;
  number: number;
  plate: string;
  status: string;
  responsible: string;
  created_at: string;
}

interface EmployeeInspectionsProps {
  employeeId: string;
  disabled: boolean;
  /** Shows the "Abrir vistoria" buttons. */
  onOpen?: (inspectionId: string) => void;
}

export function EmployeeInspections({ employeeId, disabled, onOpen }: EmployeeInspectionsProps) {
  const [rows, setRows] = useState<InspectionSummary[] | null>(null);
  const [error, setError] = useState("");

  useEffect(() => {
    // An answer that arrives after the form closed changes nothing.
    let current = true;
    registryApi.employeeInspections<InspectionSummary[]>(employeeId).then(
      (answer) => {
        if (current) setRows(answer);
      },
      (failure) => {
        if (current) setError(errorText(failure));
      },
    );
    return () => {
      current = false;
    };
  }, [employeeId]);

  return (
    <section className="employee-history" aria-labelledby="employee-history-title">
      <h3 id="employee-history-title">Participação em vistorias</h3>
      <p>Somente vínculos explícitos ao cadastro; nomes legados iguais não são associados automaticamente.</p>
      {error ? <ErrorBox>{error}</ErrorBox> : null}
      {rows === null && !error ? <p role="status">Consultando histórico local…</p> : null}
      {rows?.length === 0 ? <p>Nenhuma vistoria vinculada.</p> : null}
      {rows?.map((row) => (
        <div className="employee-inspection" key={row.id}>
          <div>
            <strong>
              #{String(row.number).padStart(6, "0")} · {row.plate}
            </strong>
            <p>
              {labelOf(labelCatalog.inspection_status, row.status)} · {row.responsible || "Sem responsável"} ·{" "}
              {localDateTime(row.created_at)}
            </p>
          </div>
          {onOpen ? (
            <Button type="button" variant="outline" size="sm" disabled={disabled} onClick={() => onOpen(row.id)}>
              Abrir vistoria
            </Button>
          ) : null}
        </div>
      ))}
    </section>
  );
}
