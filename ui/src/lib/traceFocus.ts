// In a traced desktop run, each control the keyboard focus reaches goes to the console as its
// kind and the name a user reads for it ("velno-focus: select | Cliente"), so that a desktop
// script moves with Tab until it stands on the control it wants, as a person looks at the screen,
// instead of counting keys through a layout that changes.

/** The text of `node` a label shows, without what is hidden from its name (a required mark) and
 * without the entries of a list it wraps. */
function visibleText(node: Element): string {
  const copy = node.cloneNode(true) as Element;
  copy.querySelectorAll("[aria-hidden='true'], select").forEach((hidden) => hidden.remove());
  return (copy.textContent ?? "").replace(/\s+/g, " ").trim();
}

/** The control's name: its own label, its field's label, else its text. */
export function controlName(element: Element): string {
  const own = element.getAttribute("aria-label");
  if (own) return own.trim();
  const labelled = element.getAttribute("aria-labelledby");
  const byId = labelled ? labelled.split(/\s+/).map((id) => document.getElementById(id)) : [];
  if (byId.length > 0 && byId.every(Boolean)) return byId.map((node) => visibleText(node as Element)).join(" ");
  const labels = (element as HTMLInputElement).labels;
  if (labels && labels.length > 0) return visibleText(labels[0] as Element);
  return visibleText(element) || (element.getAttribute("placeholder") ?? "");
}

/** The control's kind: a native list, the kit's picker, a radio button, else its tag. */
export function controlKind(element: Element): string {
  const role = element.getAttribute("role");
  if (role) return role;
  if (element instanceof HTMLInputElement) return element.type === "radio" ? "radio" : "input";
  return element.tagName.toLowerCase();
}

export function traceFocus(target: Document = document): void {
  target.addEventListener("focusin", (event) => {
    if (event.target instanceof Element) console.log(`velno-focus: ${controlKind(event.target)} | ${controlName(event.target)}`);
  });
}
