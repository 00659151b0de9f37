// Chooses in the kit's searchable picker as a user does: types part of the option's text in the
// box, then clicks the option in the list.
import { screen, within } from "@testing-library/react";
import type { UserEvent } from "@testing-library/user-event";

export async function pick(user: UserEvent, picker: HTMLElement, option: string, typed = option) {
  await user.click(picker);
  await user.keyboard(typed);
  const list = document.getElementById(picker.getAttribute("aria-controls") ?? "");
  await user.click(within(list ?? document.body).getByRole("option", { name: option }));
}

/** The texts of every option a picker offers, in order, with the list open. */
export function offered(picker: HTMLElement): string[] {
  const list = document.getElementById(picker.getAttribute("aria-controls") ?? "");
  return within(list ?? screen.getByRole("listbox")).getAllByRole("option").map((option) => option.textContent ?? "");
}
