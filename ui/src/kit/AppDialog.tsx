// The modal dialog of the page. Controlled: open exactly while `open` is true. A busy dialog
// cannot be closed; a press outside the panel never closes it (a stray click must not throw
// away a half-filled form), and every other way out of a dialog holding typed values (Escape,
// its close button, its `DialogCancel`) asks the shell's leave question first.
import * as Dialog from "@radix-ui/react-dialog";
import { X } from "lucide-react";
import { useLayoutEffect, useRef, type ReactNode } from "react";
import { useConfirmLeave } from "../shell/leaveGuard";
import { Button, type ButtonProps } from "./Button";

export interface AppDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: ReactNode;
  description?: ReactNode;
  children?: ReactNode;
  busy?: boolean;
  eyebrow?: ReactNode;
  closeLabel?: string;
  /** The dialog holds typed values that closing would throw away. */
  dirty?: boolean;
}

/**
 * The first control a user fills in: a new dialog starts there, not on its close button. A picker
 * opens its list when focused, which would cover the form, so a plain field before it is chosen
 * first; a dialog whose only fields are pickers starts on the first picker.
 */
const fieldSelector = ["input", "select", "textarea"].map((tag) => `${tag}:not([disabled]):not([type="hidden"]):not([type="file"])`).join(", ");

function firstField(panel: Element): HTMLElement | null {
  const fields = [...panel.querySelectorAll<HTMLElement>(fieldSelector)];
  return fields.find((field) => field.getAttribute("role") !== "combobox") ?? fields[0] ?? null;
}

/** An Escape pressed in an open picker closes only the picker. */
function belongsToOpenPicker(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest('[role="combobox"][aria-expanded="true"]') !== null;
}

export function AppDialog({
  open,
  onOpenChange,
  title,
  description,
  children,
  busy = false,
  eyebrow = "CADASTROS DA OFICINA",
  closeLabel = "Fechar cadastro",
  dirty = false,
}: AppDialogProps) {
  const confirmLeave = useConfirmLeave();
  // The control that opened the dialog gets the focus back when it closes, even when the dialog
  // is removed with its caller instead of being closed (Radix would otherwise fall back to the page).
  const opener = useRef<HTMLElement | null>(null);
  const wasOpen = useRef(false);
  if (open && !wasOpen.current) {
    const active = document.activeElement;
    opener.current = active instanceof HTMLElement && active !== document.body ? active : null;
  }
  wasOpen.current = open;
  /** Gives the opener the focus back, unless something else took it meanwhile. */
  const returnFocus = () => {
    const back = opener.current;
    const active = document.activeElement;
    if (back?.isConnected && (active === null || active === document.body)) back.focus();
  };
  // A dialog removed while open (a form closing itself after a save) hands the focus back in the
  // same task: Radix does it a timer later, after the page has drawn, and a key pressed meanwhile
  // (Return on "Novo cliente" again) would land on nothing, the letters after it on the opener.
  useLayoutEffect(() => {
    if (!open) return;
    return () => queueMicrotask(returnFocus);
  }, [open]);
  return (
    <Dialog.Root
      open={open}
      onOpenChange={(next) => {
        if (busy) return;
        if (next) onOpenChange(true);
        else confirmLeave(dirty, () => onOpenChange(false));
      }}
    >
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content
          className="dialog-content"
          {...(description === undefined ? { "aria-describedby": undefined } : {})}
          onEscapeKeyDown={(event) => {
            if (busy || belongsToOpenPicker(event.target)) event.preventDefault();
          }}
          onInteractOutside={(event) => event.preventDefault()}
          onOpenAutoFocus={(event) => {
            const field = event.currentTarget instanceof Element ? firstField(event.currentTarget) : null;
            if (field) {
              event.preventDefault();
              field.focus();
            }
          }}
          onCloseAutoFocus={(event) => {
            // Never from a field that took the focus since, such as the next dialog's.
            if (opener.current?.isConnected) {
              event.preventDefault();
              returnFocus();
            }
          }}
        >
          <div className="dialog-heading">
            <div>
              <p className="eyebrow">{eyebrow}</p>
              <Dialog.Title>{title}</Dialog.Title>
              {description !== undefined && <Dialog.Description>{description}</Dialog.Description>}
            </div>
            <Dialog.Close asChild>
              <Button type="button" variant="ghost" size="icon" aria-label={closeLabel} disabled={busy}>
                <X size={20} aria-hidden="true" />
              </Button>
            </Dialog.Close>
          </div>
          {children}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

/** The dialog's "Cancelar" / "Voltar": closes it the way Escape does, asking first when typed values would be lost. */
export function DialogCancel({ variant = "outline", type = "button", ...props }: ButtonProps) {
  return (
    <Dialog.Close asChild>
      <Button type={type} variant={variant} {...props} />
    </Dialog.Close>
  );
}
