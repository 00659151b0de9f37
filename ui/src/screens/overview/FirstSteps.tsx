// "Primeiros passos": the three things a new workshop does first, checked off as they are done.
import { Check, ChevronRight } from "lucide-react";
import { cn } from "../../kit";
import { activeCustomers, activeVehicles, defaultWorkshopName, type Workspace } from "../registers/workspace";

interface FirstStepsProps {
  workspace: Workspace | null;
  ready: boolean;
  onSettings: () => void;
  onNewCustomer: () => void;
  onNewVehicle: () => void;
}

export function FirstSteps({ workspace, ready, onSettings, onNewCustomer, onNewVehicle }: FirstStepsProps) {
  const hasCustomer = activeCustomers(workspace).length > 0;
  const steps = [
    {
      title: "Configure sua oficina",
      text: "Nome, contato e identidade",
      done: workspace !== null && workspace.workshop.name !== defaultWorkshopName,
      disabled: false,
      onClick: onSettings,
    },
    {
      title: "Cadastre um cliente",
      text: "Comece sua base de contatos",
      done: hasCustomer,
      disabled: !ready,
      onClick: onNewCustomer,
    },
    {
      title: "Adicione um veículo",
      text: "Vincule ao seu proprietário",
      done: activeVehicles(workspace).length > 0,
      disabled: !ready || !hasCustomer,
      onClick: onNewVehicle,
    },
  ];
  return (
    <section className="card first-steps" aria-labelledby="first-steps-title">
      <div className="card-title">
        <div>
          <h2 id="first-steps-title">Primeiros passos</h2>
          <p className="card-subtitle">Prepare sua oficina para começar.</p>
        </div>
      </div>
      <ol className="step-list">
        {steps.map((step, index) => (
          <li key={step.title}>
            <button
              type="button"
              className={cn("step-item", step.done && "done")}
              disabled={step.disabled}
              onClick={step.onClick}
            >
              <span className="step-mark" aria-hidden="true">
                {step.done ? <Check size={15} /> : `0${index + 1}`}
              </span>
              <span className="step-text">
                <strong>{step.title}</strong>
                <small>{step.text}</small>
              </span>
              <ChevronRight className="step-chevron" size={15} aria-hidden="true" />
            </button>
          </li>
        ))}
      </ol>
    </section>
  );
}
