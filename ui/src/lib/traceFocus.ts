// In a traced desktop run, the control holding the keyboard focus goes to the console once the
// frame that shows it is drawn, as its kind and the name a person reads for it ("velno-focus:
// combobox | Cliente"), so that a desktop script moves with Tab until it stands on the control it
// wants, instead of counting keys from a start the page may not have drawn yet. The name is what
// a screen reader would call the control: its aria-label, the text of its label, its placeholder
// or its own text; "page | (página)" when no control holds the focus.

/** The text of `node` without what is hidden from screen readers (a required field's mark) and
 * without the entries of a list it wraps. */
function spokenText(node: Node): string {
  if (node.nodeType === Node.TEXT_NODE) return node.textContent ?? "";
  if (node instanceof Element && (node.getAttribute("aria-hidden") === "true" || node.tagName === "SELECT")) return "";
  return Array.from(node.childNodes, spokenText).join(" ");
}

export function focusName(element: Element | null): string {
  if (!(element instanceof HTMLElement) || element === document.body) return "(página)";
  const labelledBy = element.getAttribute("aria-labelledby");
  const label = "labels" in element ? (element.labels as NodeListOf<HTMLLabelElement> | null)?.[0] : undefined;
  const name =
    element.getAttribute("aria-label") ??
    (labelledBy ? document.getElementById(labelledBy) : null)?.textContent ??
    (label ? spokenText(label) : null) ??
    element.getAttribute("placeholder") ??
    spokenText(element);
  return name.replace(/\s+/g, " ").trim();
}

/** The control's kind: its role (the kit's picker is a combobox), a radio button, else its tag. */
export function focusKind(element: Element | null): string {
  if (!(element instanceof HTMLElement) || element === document.body) return "page";
  const role = element.getAttribute("role");
  if (role) return role;
  if (element instanceof HTMLInputElement) return element.type === "radio" ? "radio" : "input";
  return element.tagName.toLowerCase();
}

export function traceFocus(): void {
  let pending = false;
  const report = () => {
    if (pending) return;
    pending = true;
    // The frame after the focus moved: whatever the move made the page draw (a field that appears
    // and takes the focus) is drawn by then, and the line names where the focus ended.
    requestAnimationFrame(() =>
      setTimeout(() => {
        pending = false;
        const focused = document.activeElement;
        console.log(`velno-focus: ${focusKind(focused)} | ${focusName(focused)}`);
      }),
    );
  };
  document.addEventListener("focusin", report);
  document.addEventListener("focusout", report);
}
