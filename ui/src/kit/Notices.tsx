// Notice lines: information and waiting (status), failures (alert), confirmations (status).
import { CheckCircle2, LoaderCircle } from "lucide-react";
import { useEffect, useRef, type ReactNode } from "react";
import { Button } from "./Button";
import { cn } from "./cn";

interface NoticeProps {
  children: ReactNode;
  icon?: ReactNode;
  actions?: ReactNode;
  className?: string;
}

export function Notice({ children, icon, actions, className }: NoticeProps) {
  return (
    <div className={cn("notice", className)} role="status">
      {icon}
      <span className="notice-text">{children}</span>
      {actions}
    </div>
  );
}

/**
 * `connection` is the shell's workspace error: message and button pushed to opposite ends.
 * `reveal` scrolls a failure into view when it appears, for boxes that can appear off screen.
 */
export function ErrorBox({
  children,
  icon,
  actions,
  className,
  connection = false,
  reveal = false,
}: NoticeProps & { connection?: boolean; reveal?: boolean }) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (reveal) box.current?.scrollIntoView?.({ block: "nearest" });
  }, [reveal, children]);
  return (
    <div ref={box} className={cn("error-box", connection && "connection-error", className)} role="alert">
      {icon}
      <div className="notice-text">{children}</div>
      {actions}
    </div>
  );
}

/**
 * The notice of a finished action (a PDF saved, a record registered): it scrolls into view when
 * it appears or its text changes, since the action may have been started far down the page.
 */
export function SuccessBox({
  children,
  onDismiss,
  className,
  reveal = true,
}: {
  children: ReactNode;
  onDismiss?: () => void;
  className?: string;
  reveal?: boolean;
}) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (reveal) box.current?.scrollIntoView?.({ block: "nearest" });
  }, [reveal, children]);
  return (
    <div ref={box} className={cn("success-box", className)} role="status">
      <CheckCircle2 size={17} aria-hidden="true" />
      <span className="notice-text">{children}</span>
      {onDismiss ? (
        <Button type="button" variant="ghost" size="sm" onClick={onDismiss}>
          Dispensar aviso
        </Button>
      ) : null}
    </div>
  );
}

/** The turning loader icon, one turn a second. */
export function Loader({ size = 17 }: { size?: number }) {
  return <LoaderCircle className="spin" size={size} aria-hidden="true" />;
}
