import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it } from "vitest";
import { FormattedInput, readFormatted, showFormatted, type FormattedKind } from "./FormattedInput";

describe("readFormatted", () => {
  it.each<[FormattedKind, string, string]>([
    ["date", "14/12/2026", "2026-12-14"],
    ["date", "4/1/2026", "2026-01-04"],
    ["date", " 29/02/2024 ", "2024-02-29"],
    ["date", "29/02/2025", ""],
    ["date", "12/31/2026", ""],
    ["date", "2026-12-14", "2026-12-14"],
    ["date", "14/12/26", ""],
    ["date", "14/12/2026x", ""],
    ["datetime", "14/12/2026 09:05", "2026-12-14T09:05"],
    ["datetime", "14/12/2026 9:05", "2026-12-14T09:05"],
    ["datetime", "2026-12-14T09:05", "2026-12-14T09:05"],
    ["datetime", "14/12/2026 24:00", ""],
    ["datetime", "14/12/2026", ""],
    ["integer", "12.345 km", "12345"],
    ["decimal", "2,125", "2,125"],
    ["decimal", "1.5", "1,5"],
    ["decimal", "1,2,3", "1,23"],
  ])("%s %j reads %j", (kind, text, value) => {
    expect(readFormatted(kind, text)).toBe(value);
  });

  it.each<[FormattedKind, string, string]>([
    ["date", "2026-12-14", "14/12/2026"],
    ["datetime", "2026-12-14T09:05", "14/12/2026 09:05"],
    ["decimal", "1.5", "1,5"],
    ["date", "", ""],
  ])("%s %j shows %j", (kind, value, text) => {
    expect(showFormatted(kind, value)).toBe(text);
  });
});

function Harness({ initial, kind }: { initial: string; kind: FormattedKind }) {
  const [value, setValue] = useState(initial);
  return (
    <>
      <label>
        Data
        <FormattedInput kind={kind} value={value} onChange={setValue} />
      </label>
      <output>{value}</output>
      <button type="button" onClick={() => setValue("2027-01-02")}>
        Outra
      </button>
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
    expect(screen.getByRole("status")).toHaveTextContent(/^$/);
    await user.type(field, "27");
    expect(screen.getByRole("status")).toHaveTextContent("2027-03-05");
    await user.click(screen.getByRole("button", { name: "Outra" }));
    expect(field).toHaveValue("02/01/2027");
  });

  it("says a date is not valid once the field is left, in Portuguese", async () => {
    const user = userEvent.setup();
    render(<Harness initial="" kind="date" />);
    const field = screen.getByRole("textbox", { name: "Data" });
    await user.type(field, "31/02/2026");
    expect(screen.queryByRole("alert")).toBeNull();
    await user.tab();
    expect(screen.getByRole("alert")).toHaveTextContent("Informe uma data válida.");
    expect(field).toHaveAttribute("aria-invalid", "true");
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
