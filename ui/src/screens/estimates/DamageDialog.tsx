// "Aproveitar avarias no orçamento": the linked inspection's damages as check boxes; the chosen
// ones become priceless item lines, each remembering its damage.
import { useState } from "react";
import { AppDialog, Button } from "../../kit";
import { repairDescription } from "../inspections/vehiclePanels";
import type { ItemForm } from "./estimateForm";
import { canImportDamages, importDamages, usedDamageIds, type DamageLike } from "./estimateModel";

export interface DamageDialogProps {
  damages: DamageLike[];
  items: ItemForm[];
  busy: boolean;
  onItems: (items: ItemForm[]) => void;
  onClose: () => void;
}

export function DamageDialog({ damages, items, busy, onItems, onClose }: DamageDialogProps) {
  const [selected, setSelected] = useState<ReadonlySet<string>>(() => new Set());
  const used = usedDamageIds(items);
  const toggle = (id: string, on: boolean) => {
    const next = new Set(selected);
    if (on) next.add(id);
    else next.delete(id);
    setSelected(next);
  };
  return (
    <AppDialog
      open
      onOpenChange={(open) => (open ? undefined : onClose())}
      title="Aproveitar avarias no orçamento"
      description="Selecione as descrições. Nenhum preço é sugerido e nenhuma pintura é presumida."
      busy={busy}
    >
      <ul className="estimates-damage-choices">
        {damages.map((damage) => {
          const taken = used.has(damage.id);
          return (
            <li key={damage.id}>
              <label>
                <input
                  type="checkbox"
                  checked={taken || selected.has(damage.id)}
                  disabled={taken}
                  onChange={(event) => toggle(damage.id, event.target.checked)}
                />
                {repairDescription(damage)}
                {taken ? " · já aproveitada" : ""}
              </label>
            </li>
          );
        })}
      </ul>
      <div className="form-footer">
        <Button type="button" variant="outline" onClick={onClose}>
          Voltar
        </Button>
        <Button
          type="button"
          disabled={busy || !canImportDamages(items, selected)}
          onClick={() => {
            onItems(importDamages(items, damages, selected));
            onClose();
          }}
        >
          Adicionar descrições selecionadas
        </Button>
      </div>
    </AppDialog>
  );
}
