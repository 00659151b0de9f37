import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it } from "vitest";
import { typedNumber } from "../lib/decimal";
import { FormattedInput, readFormatted, showFormatted, type FormattedKind } from "./FormattedInput";

describe("readFormatted", () => {
  // A form's field hands over the typed value in stored order, judged by the form's own rules;
  // a standalone filter takes only a real day.
  it.each<[FormattedKind, string, string, string]>([
    ["date", "14/12/2026", "2026-12-14", "2026-12-14"],
    ["date", "4/1/2026", "2026-01-04", "2026-01-04"],
    ["date", " 29/02/2024 ", "2024-02-29", "2024-02-29"],
    ["date", "29/02/2025", "2025-02-29", ""],
    ["date", "31/02/2026", "2026-02-31", ""],
    ["date", "12/31/2026", "2026-31-12", ""],
    ["date", "2026-12-14", "2026-12-14", "2026-12-14"],
    ["date", "14/12/26", "14/12/26", ""],
    ["date", "14/12/2026x", "14/12/2026x", ""],
    ["date", "", "", ""],
    ["datetime", "14/12/2026 09:05", "2026-12-14T09:05", "2026-12-14T09:05"],
    ["datetime", "14/12/2026 9:05", "2026-12-14T09:05", "2026-12-14T09:05"],
    ["datetime", "2026-12-14T09:05", "2026-12-14T09:05", "2026-12-14T09:05"],
    ["datetime", "31/02/2026 10:00", "2026-02-31T10:00", ""],
    ["datetime", "14/12/2026 24:00", "2026-12-14T24:00", ""],
    ["datetime", "14/12/2026", "14/12/2026", ""],
    ["datetime", "14/12/2026 09:05 x", "14/12/2026 09:05 x", ""],
    ["integer", "10000000", "10000000", "10000000"],
    ["integer", "12,5", "12,5", "12,5"],
    ["integer", "-3", "-3", "-3"],
    ["integer", "12.345 km", "12.345 km", "12.345 km"],
    ["decimal", "1.5", "1.5", "1.5"],
    ["decimal", "1,2,3", "1,2,3", "1,2,3"],
  ])("%s %j reads %j in a form, %j standalone", (kind, text, value, standalone) => {
    expect(readFormatted(kind, text)).toBe(value);
    expect(readFormatted(kind, text, true)).toBe(standalone);
  });

  it.each<[FormattedKind, string, string]>([
    ["date", "2026-12-14", "14/12/2026"],
    ["date", "2026-02-31", "2026-02-31"],
    ["datetime", "2026-12-14T09:05", "14/12/2026 09:05"],
    ["decimal", "1.5", "1,5"],
    ["date", "", ""],
  ])("%s %j shows %j", (kind, value, text) => {
    expect(showFormatted(kind, value)).toBe(text);
  });
});

function Harness({ initial, kind, standalone = false }: { initial: string; kind: FormattedKind; standalone?: boolean }) {
  const [value, setValue] = useState(initial);
  return (
    <>
      <label>
        Data
        <FormattedInput kind={kind} standalone={standalone} value={value} onChange={setValue} />
      </label>
      <output>{value}</output>
      <button type="button" onClick={() => setValue("2027-01-02")}>
        Outra
      </button>
    </>
  );
}

/** A screen that keeps the number, as the inspection keeps its mileage: it hands back String(n). */
function NumberHarness() {
  const [mileage, setMileage] = useState<number | null>(null);
  return (
    <>
      <label>
        Quilometragem
        <FormattedInput kind="integer" value={String(mileage ?? "")} onChange={(typed) => setMileage(typedNumber(typed))} />
      </label>
      <output>{String(mileage)}</output>
    </>
  );
}

describe("FormattedInput", () => {
  it("shows the value as dd/mm/aaaa, hands the screen the ISO day, and keeps partial typing", async () => {
    const user = userEvent.setup();
    render(<Harness initial="2026-12-14" kind="date" />);
    const field = screen.getByRole("textbox", { name: "Data" });
    expect(field).toHaveValue("14/12/2026");
    expect(field).toHaveAttribute("placeholder", "dd/mm/aaaa");
    await user.clear(field);
    await user.type(field, "05/03/20");
    expect(field).toHaveValue("05/03/20");
    expect(screen.getByRole("status")).toHaveTextContent("05/03/20");
    await user.type(field, "27");
    expect(screen.getByRole("status")).toHaveTextContent("2027-03-05");
    await user.click(screen.getByRole("button", { name: "Outra" }));
    expect(field).toHaveValue("02/01/2027");
  });

  it.each([
    ["10000000", "10000000"],
    ["12,5", "12.5"],
    ["-3", "-3"],
    // Typing "-0" on the way hands back 0 from a screen that keeps the number: the same value.
    ["-05", "-5"],
    ["-0,5", "-0.5"],
    ["12.345 km", "NaN"],
    ["", "null"],
  ])("keeps %j exactly as typed in a number field; the screen keeps %s", async (typed, kept) => {
    const user = userEvent.setup();
    render(<NumberHarness />);
    const field = screen.getByRole("textbox", { name: "Quilometragem" });
    if (typed) await user.type(field, typed);
    await user.tab();
    expect(field).toHaveValue(typed);
    expect(screen.getByRole("status")).toHaveTextContent(kept);
  });

  it("leaves a form's date as typed and says nothing itself: the form's rule answers", async () => {
    const user = userEvent.setup();
    render(<Harness initial="" kind="datetime" />);
    const field = screen.getByRole("textbox", { name: "Data" });
    await user.type(field, "31/02/2026 10:00");
    await user.tab();
    expect(field).toHaveValue("31/02/2026 10:00");
    expect(screen.getByRole("status")).toHaveTextContent("2026-02-31T10:00");
    expect(screen.queryByRole("alert")).toBeNull();
    expect(field).not.toHaveAttribute("aria-invalid");
  });

  it("says a standalone date is not valid once the field is left, in Portuguese", async () => {
    const user = userEvent.setup();
    render(<Harness initial="" kind="date" standalone />);
    const field = screen.getByRole("textbox", { name: "Data" });
    await user.type(field, "31/02/2026");
    expect(screen.queryByRole("alert")).toBeNull();
    await user.tab();
    expect(screen.getByRole("alert")).toHaveTextContent("Informe uma data válida.");
    expect(field).toHaveAttribute("aria-invalid", "true");
    expect(screen.getByRole("status")).toHaveTextContent(/^$/);
  });

  it("writes a typed ISO date-time the Brazilian way when the field is left", async () => {
    const user = userEvent.setup();
    render(<Harness initial="" kind="datetime" />);
    const field = screen.getByRole("textbox", { name: "Data" });
    await user.type(field, "2026-12-14T09:05");
    await user.tab();
    expect(field).toHaveValue("14/12/2026 09:05");
    expect(screen.getByRole("status")).toHaveTextContent("2026-12-14T09:05");
  });
});
