// In a traced desktop run, the control holding the keyboard focus goes to the console once the
// frame that shows it is drawn ("velno-focus: " and the control's name), so that the desktop
// tests reach a control by what it is, one key at a time, instead of counting keys from a start
// the page may not have drawn yet. A control's name is what a screen reader would call it: its
// aria-label, the text of its label, its placeholder or its own text; "(página)" when no control
// holds the focus.

/** The text of `node` without what is hidden from screen readers (a required field's mark). */
function spokenText(node: Node): string {
  if (node.nodeType === Node.TEXT_NODE) return node.textContent ?? "";
  if (node instanceof Element && node.getAttribute("aria-hidden") === "true") return "";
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
        console.log(`velno-focus: ${focusName(document.activeElement)}`);
      }),
    );
  };
  // Captured focus and blur events: also those of the window taking the focus back.
  document.addEventListener("focus", report, true);
  document.addEventListener("blur", report, true);
}
