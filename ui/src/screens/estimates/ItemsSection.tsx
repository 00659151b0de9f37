// "Itens da proposta": the item lines of the form, their add, suggestion, move and remove
// controls, and each line's total from the page totals.
import { ArrowDown, ArrowUp, Plus, Trash2 } from "lucide-react";
import { Button, Notice, RefusalMessage, type Refusal } from "../../kit";
import { formatCurrency } from "../../lib/decimal";
import { estimateUnitLabels, serviceCategoryLabels } from "../../lib/labels";
import { itemCategories, itemField, itemUnits, newItemForm, type ItemForm } from "./estimateForm";
import { appendItems, moveItem, type ServiceSuggestion } from "./estimateModel";
import { maxItems, type EstimateTotals } from "./estimateTotals";

export interface ItemsSectionProps {
  items: ItemForm[];
  totals: EstimateTotals | null;
  frozen: boolean;
  busy: boolean;
  suggestions: ServiceSuggestion[];
  refusal: Refusal;
  onItems: (items: ItemForm[]) => void;
}

export function ItemsSection({ items, totals, frozen, busy, suggestions, refusal, onItems }: ItemsSectionProps) {
  const locked = busy || frozen;
  const full = items.length >= maxItems;
  const change = (index: number, patch: Partial<ItemForm>) =>
    onItems(items.map((item, at) => (at === index ? { ...item, ...patch } : item)));
  const suggest = (id: string) => {
    const suggestion = suggestions.find((entry) => entry.id === id);
    if (suggestion) onItems(appendItems(items, [newItemForm(suggestion)]));
  };

  return (
    <section className="card estimates-section" aria-labelledby="estimate-items-title">
      <div className="section-heading">
        <h2 id="estimate-items-title">Itens da proposta</h2>
        {frozen ? null : (
          <div className="estimates-item-tools">
            <label className="sr-only" htmlFor="estimate-suggestions">
              Sugestões de serviços (sem preço)
            </label>
            <select
              id="estimate-suggestions"
              value=""
              disabled={busy || full}
              onChange={(event) => suggest(event.target.value)}
            >
              <option value="">Adicionar sugestão local…</option>
              {suggestions.map((suggestion) => (
                <option key={suggestion.id} value={suggestion.id}>
                  {suggestion.description}
                </option>
              ))}
            </select>
            <Button type="button" variant="outline" size="sm" disabled={busy || full} onClick={() => onItems(appendItems(items, [newItemForm()]))}>
              <Plus size={14} aria-hidden="true" />
              Adicionar item
            </Button>
          </div>
        )}
      </div>
      <div className="estimates-section-body">
        {items.length === 0 ? <Notice>Adicione serviços, peças ou materiais. Nenhum preço é preenchido automaticamente.</Notice> : null}
        {items.length > 0 ? (
          <div className="table-scroll estimates-items">
            <table aria-label="Itens da proposta">
              <colgroup>
                <col style={{ width: "37%" }} />
                <col style={{ width: "16%" }} />
                <col style={{ width: "19%" }} />
                <col style={{ width: "16%" }} />
                <col style={{ width: "12%" }} />
              </colgroup>
              <thead>
                <tr>
                  <th>Categoria / descrição</th>
                  <th>Quantidade / unidade</th>
                  <th>Venda unitária</th>
                  <th>Total</th>
                  <th>Ações</th>
                </tr>
              </thead>
              <tbody>
                {items.map((item, index) => {
                  const position = index + 1;
                  const line = totals?.lines[index];
                  return (
                    <tr key={index}>
                      <td>
                        <div className="estimates-cell">
                          <select
                            aria-label={`Categoria do item ${position}`}
                            value={item.category}
                            disabled={locked}
                            onChange={(event) => change(index, { category: event.target.value })}
                          >
                            {itemCategories.map((code) => (
                              <option key={code} value={code}>
                                {serviceCategoryLabels[code]}
                              </option>
                            ))}
                          </select>
                          {item.category === "custom" ? (
                            <input
                              aria-label={`Categoria personalizada do item ${position}`}
                              value={item.category_label}
                              maxLength={80}
                              disabled={locked}
                              onChange={(event) => change(index, { category_label: event.target.value })}
                            />
                          ) : null}
                          {item.source_damage_id && !frozen ? (
                            <Button
                              type="button"
                              variant="ghost"
                              size="sm"
                              disabled={busy}
                              onClick={() => change(index, { source_damage_id: null })}
                            >
                              Desvincular avaria de origem do item {position}
                            </Button>
                          ) : null}
                          <textarea
                            aria-label={`Descrição do item ${position}`}
                            rows={2}
                            maxLength={500}
                            value={item.description}
                            disabled={locked}
                            onChange={(event) => change(index, { description: event.target.value })}
                          />
                          <input
                            aria-label={`Observação do item ${position}`}
                            placeholder="Observação ao cliente / justificativa da unidade"
                            maxLength={1000}
                            value={item.notes}
                            disabled={locked}
                            onChange={(event) => change(index, { notes: event.target.value })}
                          />
                        </div>
                      </td>
                      <td>
                        <div className="estimates-cell">
                          <input
                            aria-label={`Quantidade do item ${position}`}
                            inputMode="decimal"
                            value={item.quantity_text}
                            disabled={locked}
                            {...refusal.control(itemField(index, "quantity_text"))}
                            onChange={(event) => change(index, { quantity_text: event.target.value })}
                          />
                          <RefusalMessage refusal={refusal} field={itemField(index, "quantity_text")} />
                          <select
                            aria-label={`Unidade do item ${position}`}
                            value={item.unit}
                            disabled={locked}
                            onChange={(event) => change(index, { unit: event.target.value })}
                          >
                            {itemUnits.map((code) => (
                              <option key={code} value={code}>
                                {estimateUnitLabels[code]}
                              </option>
                            ))}
                          </select>
                        </div>
                      </td>
                      <td>
                        <div className="estimates-cell">
                          <input
                            aria-label={`Venda unitária do item ${position}`}
                            inputMode="decimal"
                            placeholder="0,00"
                            value={item.price_text}
                            disabled={locked}
                            {...refusal.control(itemField(index, "price_text"))}
                            onChange={(event) => change(index, { price_text: event.target.value })}
                          />
                          <RefusalMessage refusal={refusal} field={itemField(index, "price_text")} />
                          <small className="estimates-note">Custo unitário interno</small>
                          <input
                            aria-label={`Custo unitário interno do item ${position}`}
                            inputMode="decimal"
                            placeholder="Não informado"
                            value={item.cost_text}
                            disabled={locked}
                            {...refusal.control(itemField(index, "cost_text"))}
                            onChange={(event) => change(index, { cost_text: event.target.value })}
                          />
                          <RefusalMessage refusal={refusal} field={itemField(index, "cost_text")} />
                        </div>
                      </td>
                      <td className="estimates-line-total">{line === undefined ? "—" : formatCurrency(line)}</td>
                      <td>
                        {frozen ? null : (
                          <div className="estimates-item-actions">
                            <Button
                              type="button"
                              variant="ghost"
                              size="icon"
                              aria-label={`Mover item ${position} para cima`}
                              disabled={busy || index === 0}
                              onClick={() => onItems(moveItem(items, index, -1))}
                            >
                              <ArrowUp size={15} aria-hidden="true" />
                            </Button>
                            <Button
                              type="button"
                              variant="ghost"
                              size="icon"
                              aria-label={`Mover item ${position} para baixo`}
                              disabled={busy || index === items.length - 1}
                              onClick={() => onItems(moveItem(items, index, 1))}
                            >
                              <ArrowDown size={15} aria-hidden="true" />
                            </Button>
                            <Button
                              type="button"
                              variant="ghost"
                              size="icon"
                              aria-label={`Remover item ${position}`}
                              disabled={busy}
                              onClick={() => onItems(items.filter((_, at) => at !== index))}
                            >
                              <Trash2 size={15} aria-hidden="true" />
                            </Button>
                          </div>
                        )}
                      </td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          </div>
        ) : null}
        <p className="estimates-note">
          Até 200 itens. Quantidade com até 3 casas; dinheiro com até 2 casas. Use vírgula decimal, sem separador de milhar.
        </p>
      </div>
    </section>
  );
}
