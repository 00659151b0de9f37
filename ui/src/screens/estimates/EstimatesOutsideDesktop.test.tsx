// Outside the desktop application the estimates screen says where the estimates are.
import { render, screen } from "@testing-library/react";
import { expect, it } from "vitest";
import { Estimates } from "./Estimates";

it("shows its module's sentence in a plain browser", async () => {
  const noop = () => {};
  render(
    <Estimates query="" onClearQuery={noop} onDirty={noop} onBusy={noop} open={noop} workspace={null} canSave={false}
      preferences={null} initialRevisionId={null} />,
  );
  expect(await screen.findByText("Abra o aplicativo desktop para acessar os orçamentos.")).toBeInTheDocument();
});
