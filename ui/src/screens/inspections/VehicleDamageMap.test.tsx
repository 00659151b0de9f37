// The body-panel map's states: keyboard focus names the panel and dashes its line but keeps its
// fill; the pointer lightens the fill; the selection wins over the pointer.
import { fireEvent, render, screen } from "@testing-library/react";
import { expect, it } from "vitest";
import { VehicleDamageMap } from "./VehicleDamageMap";

const fillOf = (button: HTMLElement) => button.querySelector("path")!.getAttribute("fill");

it("keeps the fill under keyboard focus and lets the selection win over the pointer", () => {
  const view = render(<VehicleDamageMap damages={[]} selected={null} onSelect={() => {}} />);
  const hood = screen.getByRole("button", { name: "Capô, 0 avarias registradas" });
  fireEvent.focus(hood);
  expect(fillOf(hood)).toBe("#f5f6f8");
  expect(hood.querySelector("path")).toHaveAttribute("stroke-dasharray", "4 2");
  expect(screen.getByText("Capô · 0 avaria(s) registrada(s)")).toBeInTheDocument();
  fireEvent.pointerEnter(hood);
  expect(fillOf(hood)).toBe("#e2edff");
  view.rerender(<VehicleDamageMap damages={[]} selected="Hood" onSelect={() => {}} />);
  expect(fillOf(hood)).toBe("#d5e4ff");
});
