// Brand, model, year and colour of the vehicle form, offered from the vehicle catalogue and the
// names registered vehicles already carry. New names join the catalogue without leaving the
// form; a brand change that would strand the model asks first. The fields sit in the form's
// two-column grid; the notes and boxes span it.
import { useEffect, useMemo, useRef, useState } from "react";
import { Button, ErrorBox, Field, SearchSelect, type SelectOption, FormattedInput } from "../../kit";
import { typedNumber } from "../../lib/decimal";
import { errorText } from "../../lib/errors";
import { registryApi } from "./api";
import { catalogKey } from "./catalogKey";
import {
  brandNames,
  colorNames,
  emptyCatalog,
  isHistoricalYear,
  modelNames,
  storedName,
  yearChoices,
  type CatalogKind,
  type NamedVehicle,
  type VehicleCatalog,
} from "./catalogOptions";
import "./registers.css";

export interface CatalogValue {
  brand: string;
  model: string;
  year: number | null;
  color: string;
}

export interface VehicleCatalogFieldsProps {
  value: CatalogValue;
  vehicles: readonly NamedVehicle[];
  onChange: (patch: Partial<CatalogValue>) => void;
  errors?: Partial<Record<keyof CatalogValue, string>>;
  /** True while an addition to the catalogue runs. */
  onBusy?: (busy: boolean) => void;
  /** The whole form is read-only (an archived record, a pending confirmation). */
  disabled?: boolean;
}

const historical = "historical";
const entryMissing = "A opção não pôde ser consultada. Tente novamente.";

const addition: Record<CatalogKind, { label: string; limit: number }> = {
  brand: { label: "Novo fabricante", limit: 60 },
  model: { label: "Novo modelo", limit: 80 },
  color: { label: "Nova cor", limit: 40 },
};

const asOptions = (names: readonly string[]): SelectOption[] => names.map((name) => ({ value: name, label: name }));

export function VehicleCatalogFields({ value, vehicles, onChange, errors = {}, onBusy, disabled = false }: VehicleCatalogFieldsProps) {
  const [catalog, setCatalog] = useState<VehicleCatalog>(emptyCatalog);
  const [loaded, setLoaded] = useState(false);
  const [loadRound, setLoadRound] = useState(0);
  const [error, setError] = useState("");
  const [adding, setAdding] = useState(false);
  const [creating, setCreating] = useState<CatalogKind | null>(null);
  const [newName, setNewName] = useState("");
  const [pendingBrand, setPendingBrand] = useState<string | null>(null);
  const [historicalMode, setHistoricalMode] = useState(() => isHistoricalYear(value.year));
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  useEffect(() => {
    let current = true;
    registryApi.catalog<VehicleCatalog>().then(
      (answer) => {
        if (!current) return;
        setCatalog(answer);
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
  }, [loadRound]);

  const brands = useMemo(() => asOptions(brandNames(catalog, vehicles)), [catalog, vehicles]);
  const models = useMemo(() => asOptions(modelNames(catalog, vehicles, value.brand)), [catalog, vehicles, value.brand]);
  const colors = useMemo(
    () => [{ value: "", label: "Não informada" }, ...asOptions(colorNames(catalog, vehicles))],
    [catalog, vehicles],
  );
  const years = useMemo(() => yearChoices(), []);

  /** Sets the brand, unless the current model does not belong to it: then it asks first. */
  function chooseBrand(chosen: string, source: VehicleCatalog = catalog) {
    const modelKey = catalogKey(value.model);
    const stranded =
      value.model.trim() !== "" &&
      catalogKey(chosen) !== catalogKey(value.brand) &&
      !modelNames(source, vehicles, chosen).some((name) => catalogKey(name) === modelKey);
    if (stranded) setPendingBrand(chosen);
    else onChange({ brand: chosen });
  }

  function openAddition(kind: CatalogKind) {
    setCreating(kind);
    setNewName("");
    setError("");
  }

  async function addToCatalog() {
    if (creating === null || adding || newName.trim() === "") return;
    const kind = creating;
    const typed = newName;
    const brand = value.brand;
    setAdding(true);
    onBusy?.(true);
    setError("");
    try {
      const answer = await registryApi.addCatalog<VehicleCatalog>(kind, typed, kind === "model" ? brand : null);
      if (!mounted.current) return;
      setCatalog(answer);
      const name = storedName(answer, kind, typed, brand);
      if (name === undefined) throw new Error(entryMissing);
      if (kind === "brand") chooseBrand(name, answer);
      else onChange(kind === "model" ? { model: name } : { color: name });
      setCreating(null);
      setNewName("");
    } catch (failure) {
      if (mounted.current) setError(errorText(failure));
    } finally {
      if (mounted.current) setAdding(false);
      onBusy?.(false);
    }
  }

  const waiting = pendingBrand !== null;
  const yearValue = historicalMode ? historical : value.year === null ? "" : String(value.year);

  return (
    <>
      <Field label="Marca" required error={errors.brand}>
        {(id) => (
          <SearchSelect
            id={id}
            label="Marca"
            value={value.brand}
            options={brands}
            onChange={(chosen) => chooseBrand(chosen)}
            placeholder="Selecione um fabricante"
            onCreate={() => openAddition("brand")}
            createLabel="Outro fabricante / adicionar"
            disabled={disabled || adding || waiting}
            invalid={Boolean(errors.brand)}
          />
        )}
      </Field>
      <Field label="Modelo" required error={errors.model}>
        {(id) => (
          <SearchSelect
            id={id}
            label="Modelo"
            value={value.model}
            options={models}
            onChange={(chosen) => onChange({ model: chosen })}
            placeholder={value.brand === "" ? "Selecione primeiro a marca" : "Selecione um modelo"}
            onCreate={() => openAddition("model")}
            createLabel="Outro modelo / adicionar"
            disabled={disabled || value.brand === "" || adding || waiting}
            invalid={Boolean(errors.model)}
          />
        )}
      </Field>
      <Field label="Ano (opcional)" error={historicalMode ? undefined : errors.year}>
        {(id) => (
          <select
            id={id}
            value={yearValue}
            disabled={disabled}
            aria-invalid={(!historicalMode && Boolean(errors.year)) || undefined}
            onChange={(event) => {
              const chosen = event.target.value;
              if (chosen === historical) {
                setHistoricalMode(true);
                return;
              }
              setHistoricalMode(false);
              onChange({ year: chosen === "" ? null : Number(chosen) });
            }}
          >
            <option value="">Não informado</option>
            {years.map((year) => (
              <option key={year} value={year}>
                {year}
              </option>
            ))}
            <option value={historical}>Ano histórico / fora do intervalo</option>
          </select>
        )}
      </Field>
      <Field label="Cor" error={errors.color}>
        {(id) => (
          <SearchSelect
            id={id}
            label="Cor"
            value={value.color}
            options={colors}
            onChange={(chosen) => onChange({ color: chosen })}
            placeholder="Selecione uma cor"
            onCreate={() => openAddition("color")}
            createLabel="Outra cor / adicionar"
            disabled={disabled || adding}
            invalid={Boolean(errors.color)}
          />
        )}
      </Field>
      {historicalMode && (
        <Field label="Ano histórico (1900 a 2100)" error={errors.year}>
          {(id) => (
            <FormattedInput
              kind="integer"
              id={id}
              disabled={disabled}
              aria-invalid={Boolean(errors.year) || undefined}
              value={String(value.year ?? "")}
              onChange={(typed) => onChange({ year: typedNumber(typed) })}
            />
          )}
        </Field>
      )}
      {creating !== null && (
        <div className="catalog-custom">
          <Field label={addition[creating].label}>
            {(id) => (
              <input
                id={id}
                autoFocus
                maxLength={addition[creating].limit}
                value={newName}
                disabled={adding}
                onChange={(event) => setNewName(event.target.value)}
                onKeyDown={(event) => {
                  // Enter adds the name; it must not submit the vehicle form around it.
                  if (event.key === "Enter") {
                    event.preventDefault();
                    void addToCatalog();
                  }
                }}
              />
            )}
          </Field>
          <Button type="button" onClick={() => void addToCatalog()} disabled={adding || newName.trim() === ""}>
            Adicionar ao catálogo
          </Button>
          <Button type="button" variant="outline" onClick={() => setCreating(null)} disabled={adding}>
            Cancelar inclusão
          </Button>
        </div>
      )}
      {pendingBrand !== null && (
        <div className="brand-confirm" role="group" aria-label="Confirmar alteração de fabricante">
          <p>
            {`O modelo “${value.model}” não está associado a ${pendingBrand}. Deseja trocar a marca e limpar o modelo? O cadastro só será alterado ao salvar.`}
          </p>
          <Button type="button" variant="outline" onClick={() => setPendingBrand(null)}>
            Manter marca e modelo
          </Button>
          <Button
            type="button"
            onClick={() => {
              onChange({ brand: pendingBrand, model: "" });
              setPendingBrand(null);
            }}
          >
            Trocar marca e limpar modelo
          </Button>
        </div>
      )}
      {error !== "" && (
        <ErrorBox
          className="catalog-error"
          actions={
            loaded ? undefined : (
              <Button type="button" variant="outline" size="sm" onClick={() => setLoadRound((round) => round + 1)}>
                Recarregar catálogo
              </Button>
            )
          }
        >
          {error}
        </ErrorBox>
      )}
      {loaded ? (
        <p className="catalog-note">
          Catálogo inicial expansível. Valores históricos e personalizados são mantidos até você escolher uma correção.
        </p>
      ) : error === "" ? (
        <p className="catalog-note" role="status">
          Carregando catálogo local…
        </p>
      ) : null}
    </>
  );
}
